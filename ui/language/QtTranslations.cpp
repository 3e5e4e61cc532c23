/*
 * Maps a language file's name to Qt's locale code through a fixed table and installs the matching
 * qtbase translation file into the running application. Install first removes whatever translation
 * this object installed, so at most one of its translators is in place at a time, and the
 * destructor removes it as well. The object owns the installed QTranslator, which must outlive its
 * installation, so it keeps it in a unique_ptr until removal.
 */
#include "ui/language/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <array>
#include <utility>

#include "foundation/language/LanguageFile.h"

namespace quorix {
namespace {

// The language files are named by the language in that language.
constexpr std::array<std::pair<std::string_view, const char*>, 14> kCodes{{
    {"deutsch", "de"},
    {"english", "en"},
    {"français", "fr"},
    {"francais", "fr"},
    {"italiano", "it"},
    {"español", "es"},
    {"espanol", "es"},
    {"nederlands", "nl"},
    {"polski", "pl"},
    {"dansk", "da"},
    {"svenska", "sv"},
    {"português", "pt"},
    {"magyar", "hu"},
    {"türkçe", "tr"},
}};

}  // namespace

QtTranslations::QtTranslations(QString folder)
    : folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder)) {}

QtTranslations::~QtTranslations() {
    remove();
}

QString QtTranslations::LocaleCode(const std::string& lngName) {
    // Found as the language files' names are: without regard to case.
    const std::string folded = tLanguageFile::FoldCase(tLanguageFile::Trim(lngName));
    for (const auto& [name, code] : kCodes)
        if (folded == name) return QString::fromLatin1(code);
    return {};
}

bool QtTranslations::Install(const std::string& lngName) {
    // Removing first means an unknown language or a failed load leaves no translation installed,
    // so Qt's texts fall back to English rather than keeping the previous language.
    remove();
    const QString code = LocaleCode(lngName);
    if (code.isEmpty()) return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + code, folder_)) return false;
    // Without a QCoreApplication nothing can be installed; the loaded translator is then destroyed
    // when it leaves scope, and installed_ stays empty.
    if (QCoreApplication::instance() == nullptr || !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed_ = std::move(translator);
    return true;
}

// Keeps the removal and the release in one place, so the destructor and Install both undo an
// installation the same way, also after the application object is gone.
void QtTranslations::remove() {
    if (!installed_) return;
    if (QCoreApplication::instance() != nullptr) QCoreApplication::removeTranslator(installed_.get());
    installed_.reset();
}

}  // namespace quorix
