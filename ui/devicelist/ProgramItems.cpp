#include "ui/devicelist/ProgramItems.h"
#include "ui/runtime/ModalWait.h"

#include <QAction>
#include <QApplication>
#include <QUrl>
#include <filesystem>
#include <optional>

#include "engine/datamodule/TD.h"
#include "engine/settings/HelpOpener.h"
#include "engine/settings/TranslatedTexts.h"
#include "engine/settings/Translator.h"
#include "foundation/AutostartLinks.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/widgets/DesktopOpener.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix {

std::string ProgramItems::programFile() const {
    return programFile_.empty() ? QCoreApplication::applicationFilePath().toStdString() : programFile_;
}

ProgramItems::ProgramItems(TFrmMainBig& window) : w_(window) {}

ProgramItems::~ProgramItems() = default;

bool ProgramItems::openUrl(const QUrl& url) {
    if (openUrl_) return openUrl_(url);
    if (!opener_)
        opener_ = std::make_unique<DesktopOpener>(
            w_.Boxes(), []() -> const tTranslator* { return DExists() ? &D().Translator() : nullptr; });
    return opener_->Open(url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString());
}

void ProgramItems::Autostart(std::optional<bool> desktop) {
    DeviceListMenu& m = w_.Menu();
    if (desktop) {
        QAction* clicked = *desktop ? m.MItDesktop : m.MItMinimiert;
        QAction* other = *desktop ? m.MItMinimiert : m.MItDesktop;
        // The click has toggled the item already (it is checkable).
        if (clicked->isChecked()) other->setChecked(false);
    }
    const bool on = m.MItMinimiert->isChecked() || m.MItDesktop->isChecked();
    m.MItAutostart->setChecked(on);
    const std::string program = programFile();
    const std::string base = std::filesystem::path(program).stem().string();
    const std::string name = on ? base : base + " Init";
    // The new entry first, the old one only once it is there: an entry that
    // cannot be written leaves the one that was, never neither.
    FileFailure why;
    if (CreateAutostartLink(program, name, on ? (m.MItMinimiert->isChecked() ? "AT" : "A") : "I", &why)) {
        DeleteAutostartLink(on ? base + " Init" : base);
        return;
    }
    // The marks must not promise a start at login that no entry makes.
    showAutostartOnDisk(base);
    // Opening the submenu only brings the entries in line: the operator
    // chose nothing there, and a box would sit over the open menu.
    if (!desktop) return;
    const std::string path = AutostartLinkFile(name);
    const std::string text = DExists() ? D().SaveFailureText(path, why) : saveFailureText(path, why);
    if (MessageBoxes* boxes = w_.Boxes())
        boxes->ShowMsgDlg(text);
    else
        ShowMsgDlg(&w_, text);
}

std::string ProgramItems::saveFailureText(const std::string& path, const FileFailure& why) const {
    // Without the data module (it could not be made) the language engine
    // still speaks the operator's language; without that, the source texts.
    const tIdentityTranslator source;
    std::optional<tLanguageTranslator> language;
    if (TMultiLang* multiLang = w_.MultiLang()) language.emplace(multiLang->Engine());
    const tTranslator& translator = language ? static_cast<const tTranslator&>(*language) : source;
    tTranslatedTexts texts;
    texts.Translate(translator);
    // Language block: _
    return translator.Translate("~Datei nicht gespeichert!", "_") + "\n" + path + "\n" +
           texts.FileFailureText(why);
}

void ProgramItems::showAutostartOnDisk(const std::string& base) {
    std::string args;
    const bool exists = AutostartLinkExists(base, args);
    DeviceListMenu& m = w_.Menu();
    m.MItAutostart->setChecked(exists);
    m.MItMinimiert->setChecked(exists && args == "AT");
    m.MItDesktop->setChecked(exists && args != "AT");
}

void ProgramItems::ReadAutostart() {
    // Entries of the standard edition go: the two would start each other's
    // program at login.
    DeleteAutostartLink("QuorixStd Init");
    DeleteAutostartLink("QuorixStd");
    const std::string base = std::filesystem::path(programFile()).stem().string();
    std::string args;
    if (!AutostartLinkExists(base, args)) return;
    DeviceListMenu& m = w_.Menu();
    m.MItAutostart->setChecked(true);
    DeleteAutostartLink(base + " Init");
    m.MItMinimiert->setChecked(args == "AT");
    m.MItDesktop->setChecked(args != "AT");
}

void ProgramItems::Language() {
    if (w_.Rebuild().refuses(DeviceSetRebuild::Work::OpenDialog)) return;
    TMultiLang* multiLang = w_.MultiLang();
    if (!multiLang) return;
    if (w_.WithWatchWaiting([multiLang] { return ExecModal(*multiLang); }) != QDialog::Accepted) return;
    if (DExists()) D().Translate();
    ReadmeCaption();
    // The main window redraws what is not a widget text of its own.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<TFrmQuorixMain*>(top)) main->Translate();
    w_.RefreshValidRows();
}

void ProgramItems::ReadmeCaption() {
    // Before a language is chosen the item keeps its German name.
    TMultiLang* multiLang = w_.MultiLang();
    if (!multiLang || multiLang->LngName().empty()) return;
    const QString name = QString::fromStdString(multiLang->LngName()).toUpper();
    w_.Menu().MItLiesmich->setText(name == QLatin1String("DEUTSCH") ? QStringLiteral("liesmich.txt")
                                                                    : QStringLiteral("readme.txt"));
}

void ProgramItems::Readme() {
    // The item's caption is the file name ("&" only marks its key).
    const std::string name = w_.Menu().MItLiesmich->text().remove(QLatin1Char('&')).toStdString();
    const std::filesystem::path& programDir = w_.ProgramDir();
    std::filesystem::path file = programDir / name;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) file = programDir / "Setup" / name;
    if (!std::filesystem::exists(file, ec)) {
        // Named as the program folder's file: that is where it belongs.
        FrmDiag().AddLog("Readme not found: " + (programDir / name).string());
        const tIdentityTranslator sourceTexts;
        const std::string text =
            NotOpenedText(DExists() ? D().Translator() : static_cast<const tTranslator&>(sourceTexts),
                          (programDir / name).string(), tNotOpened::FileMissing);
        if (MessageBoxes* boxes = w_.Boxes())
            boxes->ShowMsgDlg(text);
        else
            ShowMsgDlg(&w_, text);
        return;
    }
    openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void ProgramItems::WebPage() {
    openUrl(QUrl(QString::fromLatin1(TFrmMainBig::kWebAddress)));
}

void ProgramItems::Diagnosis() {
    if (!diagWindow_) return;
    diagWindow_->show();
    diagWindow_->raise();
}

}  // namespace quorix
