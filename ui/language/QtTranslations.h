#pragma once

#include <QString>
#include <QTranslator>
#include <memory>
#include <string>

namespace quorix {

// Qt's own texts (the message boxes' standard buttons, the file dialogs) in
// the operator's language: the translation files Qt ships (Debian:
// qt6-translations-l10n) for the language chosen with the language engine.
// A language Qt has no file for leaves Qt's own texts in English.
class QtTranslations {
  public:
    // The folder holding Qt's "qtbase_<code>.qm" files: Qt's own by default.
    explicit QtTranslations(QString folder = {});
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Replaces the installed translation by the one of `lngName` (a language
    // file's name, "Deutsch"); false when Qt has none for it.
    bool Install(const std::string& lngName);

    // The locale code Qt's files are named with for a language name
    // ("Deutsch" -> "de"); empty for a name it does not know.
    static QString LocaleCode(const std::string& lngName);

  private:
    void remove();

    QString folder_;
    std::unique_ptr<QTranslator> installed_;
};

}  // namespace quorix
