/*
 * Implements the language dialog, which also forwards the windows' translation calls to the shared
 * tLanguageEngine. DoInit fills the combo box from the engine's language list, lets the engine
 * initialise, installs Qt's own texts and translates the dialog. Pressing OK runs TranslateAll
 * with the chosen name: the engine's language is set and saved, then this dialog, the named
 * top-level windows and the items of TranslateCallList are translated, and the engine's change
 * file is saved last.
 */
#include "ui/language/TMultiLang.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStyle>

#include "foundation/language/LanguageEngine.h"
#include "ui/language/FormTranslation.h"
#include "ui_TMultiLang.h"

namespace quorix {

TMultiLang::TMultiLang(tLanguageEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine), ui_(std::make_unique<Ui::TMultiLang>()) {
    ui_->setupUi(this);
    // The object name is the block the form walk looks this dialog's texts up in.
    setObjectName(QStringLiteral("MultiLang"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    CBx = ui_->CBx;
    BtnOk = ui_->BtnOk;
    FileCancel = ui_->FileCancel;
    // Picture buttons: their captions carry no accelerator.
    BtnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    FileCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // The language is changed before accept(), so it is already in effect once the dialog returns
    // Accepted.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        TranslateAll(CBx->currentText().toStdString());
        accept();
    });
    connect(FileCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TMultiLang::~TMultiLang() = default;

const std::string& TMultiLang::LngName() const {
    return engine_.LngName;
}

void TMultiLang::DoInit() {
    CBx->clear();
    // The list is cleared and rebuilt on each call, so running DoInit again does not duplicate
    // entries.
    for (const std::string& name : engine_.LanguageNames()) CBx->addItem(QString::fromStdString(name));
    engine_.Init();
    // Qt's texts and the dialog follow LngName as engine_.Init() leaves it, so Init must run
    // first.
    qt_.Install(engine_.LngName);
    TranslateForm(*this);
}

void TMultiLang::ReadIniLanguage() {
    engine_.ReadIniLanguage();
}

void TMultiLang::WriteIniLanguage() {
    engine_.WriteIniLanguage();
}

void TMultiLang::TranslateForm(QWidget& form) {
    ::quorix::TranslateForm(engine_, form);
}

std::string TMultiLang::TranslateEntry(int publicId, std::string_view blockName, std::string_view entry,
                                       bool hotKey) {
    return engine_.TranslateEntry(publicId, blockName, entry, hotKey);
}

bool TMultiLang::OpenLngFile(int publicId) {
    return engine_.OpenLngFile(publicId);
}

std::string TMultiLang::Translate(std::string_view blockName, std::string_view entry, bool hotKey) {
    return engine_.Translate(blockName, entry, hotKey);
}

void TMultiLang::CloseLngFile() {
    engine_.CloseLngFile();
}

std::string TMultiLang::DeutschEntry(int publicId, std::string_view blockName, std::string_view entry,
                                     bool hotKey) {
    return engine_.DeutschEntry(publicId, blockName, entry, hotKey);
}

std::string TMultiLang::EncodeEntry(int publicId, std::string_view blockName, std::string_view entry) {
    return engine_.EncodeEntry(publicId, blockName, entry);
}

void TMultiLang::TranslateAll(const std::string& newLngName) {
    // The name is stored and written to the INI before any window is walked, so every translation
    // below uses the new language.
    engine_.LngName = newLngName;
    engine_.WriteIniLanguage();
    qt_.Install(engine_.LngName);
    TranslateForm(*this);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The program's forms: not this dialog, not popups and tool tips
        // (they belong to a form) and nothing unnamed.
        if (w == this || w->objectName().isEmpty()) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        TranslateForm(*w);
    }
    // Items may add or remove items while they run: walk a copy.
    const std::vector<tTranslateItem> items = TranslateCallList;
    for (const tTranslateItem& item : items) {
        if (item.Kind == tTranslateItemKind::tiFrm) {
            // A form item whose QPointer has been cleared because the widget was destroyed is
            // skipped.
            if (item.Frm) TranslateForm(*item.Frm);
        } else if (item.Call) {
            item.Call();
        }
    }
    // What the windows show now is recorded; the copy on disk follows.
    engine_.SaveChangeFile();
}

void TMultiLang::AddForm(QWidget& form) {
    // Items are appended without a check, so adding the same form twice translates it twice per
    // language change.
    TranslateCallList.push_back({tTranslateItemKind::tiFrm, &form, {}});
}

void TMultiLang::AddCall(std::function<void()> call) {
    TranslateCallList.push_back({tTranslateItemKind::tiCall, nullptr, std::move(call)});
}

void TMultiLang::DeleteForm(const QWidget& form) {
    for (auto it = TranslateCallList.begin(); it != TranslateCallList.end(); ++it) {
        // Compares object names, not pointers, so another widget with the same name matches; items
        // whose form is gone are passed over.
        if (it->Kind == tTranslateItemKind::tiFrm && it->Frm && it->Frm->objectName() == form.objectName()) {
            TranslateCallList.erase(it);
            return;
        }
    }
}

void TMultiLang::AssignCbx(QComboBox& cbx) const {
    cbx.clear();
    for (int i = 0; i < CBx->count(); ++i) cbx.addItem(CBx->itemText(i));
    SlctCbx(cbx);
}

void TMultiLang::SlctCbx(QComboBox& cbx) const {
    // An exact, case-sensitive match: "deutsch" does not select "Deutsch", and without a match the
    // current index stays as it was.
    const int index =
        cbx.findText(QString::fromStdString(engine_.LngName), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) cbx.setCurrentIndex(index);
}

void TMultiLang::showEvent(QShowEvent* event) {
    // Selecting before the base showEvent lets the dialog open on the engine's current language,
    // which may have changed since it was last shown.
    SlctCbx(*CBx);
    QDialog::showEvent(event);
}

}  // namespace quorix
