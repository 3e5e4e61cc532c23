#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/language/QtTranslations.h"

class QComboBox;
class QPushButton;

namespace Ui {
class TMultiLang;
}

namespace quorix {

class tLanguageEngine;

enum class tTranslateItemKind { tiFrm, tiCall };

// Something to translate after a language change besides the open forms:
// a form, or a procedure that sets texts of its own.
struct tTranslateItem {
    tTranslateItemKind Kind = tTranslateItemKind::tiFrm;
    QPointer<QWidget> Frm;
    std::function<void()> Call;
};

// The language engine as the windows use it, and at the same time the small
// dialog in which the operator picks the language. One per program, made
// before the main window and given to it; the engine's files and rules are
// in tLanguageEngine.
class TMultiLang final : public QDialog {
  public:
    explicit TMultiLang(tLanguageEngine& engine, QWidget* parent = nullptr);
    ~TMultiLang() override;

    tLanguageEngine& Engine() { return engine_; }
    const std::string& LngName() const;

    // The language list from the program folder, the language from the
    // program INI, Qt's own texts in it, the dialog translated. Once the
    // data folder is known.
    void DoInit();
    void ReadIniLanguage();
    void WriteIniLanguage();

    // A form and its widgets; the form keeps its source texts when the
    // language file is missing or cannot be read.
    void TranslateForm(QWidget& form);
    std::string TranslateEntry(int publicId, std::string_view blockName, std::string_view entry, bool hotKey);
    bool OpenLngFile(int publicId);
    std::string Translate(std::string_view blockName, std::string_view entry, bool hotKey);
    void CloseLngFile();
    std::string DeutschEntry(int publicId, std::string_view blockName, std::string_view entry, bool hotKey);
    std::string EncodeEntry(int publicId, std::string_view blockName, std::string_view entry);

    // The new language, saved, Qt's own texts in it, then this dialog,
    // every open form of the program and each item of TranslateCallList
    // translated into it; the change file is written.
    void TranslateAll(const std::string& newLngName);
    void AddForm(QWidget& form);
    void AddCall(std::function<void()> call);
    // Removes the first item whose form has the same name.
    void DeleteForm(const QWidget& form);

    // Copies the language list into another combo box and selects LngName.
    void AssignCbx(QComboBox& cbx) const;
    // Selects the item whose text is LngName exactly; nothing else changes.
    void SlctCbx(QComboBox& cbx) const;

    std::vector<tTranslateItem> TranslateCallList;

    QComboBox* CBx;
    QPushButton* BtnOk;
    QPushButton* FileCancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    tLanguageEngine& engine_;
    std::unique_ptr<Ui::TMultiLang> ui_;
    QtTranslations qt_;
};

}  // namespace quorix
