/*
 * Keeps the tab's spreadsheet-position controls in step with the device's cycle records. Load
 * stores the context, sets the radio choices, builds one tab per cycle and fills the edits from
 * the shown cycle. The tab, success-box and radio handlers read the shown cycle back (GetXlsCycle)
 * before showing another one (SetXlsCycle). VisXlsCycle names the cycle the edits hold. The six
 * position edits take letters or digits depending on the column/row choice and the program
 * setting, and are normalized on leaving and on each switch.
 */
#include "ui/devicedialog/sections/SpreadsheetCycles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>

#include "engine/datamodule/TD.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/outputs/ExcelColumns.h"
#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/sections/CharValidator.h"
#include "ui/devicedialog/sections/ExcelCycles.h"
#include "ui/devicedialog/sections/ExcelPositions.h"
#include "ui_TargetTab.h"

namespace quorix {

namespace {

// Texts the part sets while the tab is open.
// Language block: FrmEditDevice
constexpr const char* kTxtSpalte = "~Spalte";
constexpr const char* kTxtZeile = "~Zeile";
constexpr const char* kTxtStartzeile = "~Startzeile";
constexpr const char* kTxtStartspalte = "~Startspalte";
constexpr const char* kTxtEndzeile = "~Endzeile";
constexpr const char* kTxtEndSpalte = "~EndSpalte";
constexpr const char* kTxtEndZeile = "~EndZeile";
constexpr const char* kTxtZusatzdaten = "~Zusatzdaten";

// Looks the source text up in the translator's FrmEditDevice block.
QString translated(const char* source) {
    return QString::fromStdString(D().Translator().Translate(source, "FrmEditDevice"));
}

// Upper-cases through QString so that non-ASCII letters change too; used to compare sheet names
// without regard to case.
std::string upper(std::string s) {
    return QString::fromStdString(s).toUpper().toStdString();
}

}  // namespace

// The order of positionEdits_ is also the order of the texts array in RBtXlsColRowClick; each
// edit's "tag" property tells the helpers which position it holds.
SpreadsheetCycles::SpreadsheetCycles(Ui::TargetTab& ui, QWidget& tab) : ui_(ui) {
    positionEdits_ = {ui_.EdtXlsZielColRow,    ui_.EdtXlsZielStartRowCol, ui_.EdtXlsZielEndRowCol,
                      ui_.EdtXlsZielEndColRow, ui_.EdtXlsZielActColRow,   ui_.EdtXlsZielActRowCol};
    for (QLineEdit* e : positionEdits_) {
        const int tag = e->property("tag").toInt();
        // The validator asks colMode() and colInNum() on every key, so a switch of the radio
        // buttons applies without new validators; the edit owns the validator.
        e->setValidator(new CharValidator(
            [this, tag](char32_t c) { return PositionKeyAccepted(c, tag, colMode(), colInNum()); }, e));
        // On leaving an edit, its text is normalized for the current mode.
        QObject::connect(e, &QLineEdit::editingFinished, &tab, [this, e] { EdtXlsNumExit(*e); });
    }
    // Only this edit's value feeds the additional-data hint, so the hint is re-evaluated on every
    // change.
    QObject::connect(ui_.EdtXlsZielColRow, &QLineEdit::textChanged, &tab, [this] { CtrlZusatzDaten(); });
    // Digits only, at most two: the current cycle is shown 1-based.
    ui_.EdtXlsZielActCycle->setValidator(CharValidator::Digits(ui_.EdtXlsZielActCycle));
    ui_.EdtXlsZielActCycle->setMaxLength(2);
    for (QRadioButton* r : {ui_.RBtXlsColRow, ui_.RBtXlsRowCol, ui_.RBtXlsZusatzColRow,
                            ui_.RBtXlsZusatzRowCol, ui_.RBtKeybdCol, ui_.RBtKeybdRow})
        QObject::connect(r, &QRadioButton::clicked, &tab, [this] { RBtXlsColRowClick(); });
    QObject::connect(ui_.TabCtrlXlsCycle, &QTabBar::currentChanged, &tab,
                     [this](int index) { TabCtrlXlsCycleChange(index); });
    QObject::connect(ui_.CBxXlsZielSuccess, &QComboBox::currentIndexChanged, &tab,
                     [this] { CBxXlsZielSuccessChange(); });
}

// True when positions are read column first (RBtXlsColRow checked); the labels, limits and
// conversions all follow it.
bool SpreadsheetCycles::colMode() const {
    return ui_.RBtXlsColRow->isChecked();
}

// Read from the program settings on each call, not cached.
bool SpreadsheetCycles::colInNum() const {
    return D().Settings.MwXlsColInNum;
}

// ctx_ is set first because SetXlsCycle returns early without it. The radio buttons are set before
// the texts and positions because those read colMode().
void SpreadsheetCycles::Load(EditDeviceContext& ctx) {
    ctx_ = &ctx;
    const tDevice& device = *ctx.Device;
    (device.MwXlsZielColRowSlct ? ui_.RBtXlsColRow : ui_.RBtXlsRowCol)->setChecked(true);
    (device.MwXlsZielZusatzColRowSlct ? ui_.RBtXlsZusatzColRow : ui_.RBtXlsZusatzRowCol)->setChecked(true);
    SetXlsCycleTexts();
    const int tabs = CycleTabCount(device.MwXlsZielCycleCnt);
    setCycleTabs(tabs);
    const int shown = ShownCycleTab(device.MwXlsZielActCycle, tabs);
    {
        // With the signal blocked, the change handler cannot store the edits' old contents into a
        // cycle before they are filled.
        const QSignalBlocker block(ui_.TabCtrlXlsCycle);
        ui_.TabCtrlXlsCycle->setCurrentIndex(shown);
    }
    // Fills the edits from the shown cycle and makes it VisXlsCycle.
    SetXlsCycle(shown);
    // Example: MwXlsZielActCycle 0 shows "1"; a value at or past kMaxXlsCycles shows
    // kMaxXlsCycles.
    ui_.EdtXlsZielActCycle->setText(
        QString::number(std::clamp(device.MwXlsZielActCycle, 0, kMaxXlsCycles - 1) + 1));
    ui_.EdtXlsZielActColRow->setText(
        QString::fromStdString(PositionText(device.MwXlsZielActColRow, 0, colMode(), colInNum())));
    ui_.EdtXlsZielActRowCol->setText(
        QString::fromStdString(PositionText(device.MwXlsZielActRowCol, 1, colMode(), colInNum())));
}

// The shown cycle is saved before MwXlsZielActCycle changes, so GetXlsCycle's sheet check compares
// against the cycle that was current at Load.
void SpreadsheetCycles::Store(tDevice& device) {
    device.MwXlsZielColRowSlct = ui_.RBtXlsColRow->isChecked();
    device.MwXlsZielZusatzColRowSlct = ui_.RBtXlsZusatzColRow->isChecked();
    GetXlsCycle(VisXlsCycle);
    device.MwXlsZielActCycle =
        ActCycleFromText(ui_.EdtXlsZielActCycle->text().toStdString(), device.MwXlsZielActCycle);
    device.MwXlsZielActColRow = ColRowToInt(ui_.EdtXlsZielActColRow->text().toStdString());
    device.MwXlsZielActRowCol = ColRowToInt(ui_.EdtXlsZielActRowCol->text().toStdString());
}

void SpreadsheetCycles::SetXlsCycleTexts() {
    // In column mode the first position is a column and start/end are rows; in row mode the roles
    // swap.
    const bool col = colMode();
    ui_.LblXlsZielColRow->setText(translated(col ? kTxtSpalte : kTxtZeile));
    ui_.LblXlsZielStartRowCol->setText(translated(col ? kTxtStartzeile : kTxtStartspalte));
    ui_.LblXlsZielEndRowCol->setText(translated(col ? kTxtEndzeile : kTxtEndSpalte));
    ui_.LblXlsZielEndColRow->setText(translated(col ? kTxtEndSpalte : kTxtEndZeile));
    ui_.LblXlsZielActColRow->setText(translated(col ? kTxtSpalte : kTxtZeile));
    ui_.LblXlsZielActRowCol->setText(translated(col ? kTxtZeile : kTxtSpalte));
}

void SpreadsheetCycles::updatePositionLimits() {
    for (QLineEdit* e : positionEdits_) {
        // Each edit's limit comes from its tag and the mode: letters get kMaxColumnLetters, digits
        // get kMaxPositionDigits.
        const bool letters = PositionTakesLetters(e->property("tag").toInt(), colMode(), colInNum());
        e->setMaxLength(letters ? kMaxColumnLetters : kMaxPositionDigits);
    }
}

void SpreadsheetCycles::SetXlsCycle(int cycle) {
    // Nothing can be shown before Load has set the context.
    if (ctx_ == nullptr) return;
    // An index past the last cycle shows the last one, and a negative one shows the first.
    cycle = std::clamp(cycle, 0, kMaxXlsCycles - 1);
    VisXlsCycle = cycle;
    const rMwXlsZielCycle& r = ctx_->Device->MwXlsZielCycle[static_cast<std::size_t>(cycle)];
    const bool col = colMode();
    const bool num = colInNum();
    // fillingCycle_ keeps CBxXlsZielSuccessChange from running while the success box is set below;
    // otherwise it would read the half-filled edits back.
    fillingCycle_ = true;
    // The limits are set before the texts because QLineEdit::setText cuts a text to the current
    // maximum length.
    updatePositionLimits();
    ui_.EdtXlsZieltable->setText(QString::fromStdString(r.Table));
    ui_.EdtXlsZielColRow->setText(QString::fromStdString(IntToColRowStr(col, r.ColRow, num)));
    ui_.EdtXlsZielEndColRow->setText(QString::fromStdString(IntToColRowStr(col, r.EndColRow, num)));
    ui_.EdtXlsZielStartRowCol->setText(QString::fromStdString(IntToRowColStr(col, r.StartRowCol, num)));
    ui_.EdtXlsZielEndRowCol->setText(QString::fromStdString(IntToRowColStr(col, r.EndRowCol, num)));
    // The stored success value is clamped to the items of the box.
    ui_.CBxXlsZielSuccess->setCurrentIndex(
        std::clamp(static_cast<int>(r.Success), 0, ui_.CBxXlsZielSuccess->count() - 1));
    // The end column/row panel is shown only for zsNextRowCol.
    ui_.PnlXlsZielEndColRow->setVisible(r.Success == zsNextRowCol);
    fillingCycle_ = false;
}

void SpreadsheetCycles::GetXlsCycle(int cycle) {
    // Before Load, or for an index out of range, nothing is stored.
    if (ctx_ == nullptr || cycle < 0 || cycle >= kMaxXlsCycles) return;
    tDevice& device = *ctx_->Device;
    rMwXlsZielCycle& r = device.MwXlsZielCycle[static_cast<std::size_t>(cycle)];
    const std::string table = ui_.EdtXlsZieltable->text().toStdString();
    // Another sheet for the cycle being filled: the measurement starts over.
    if (cycle == device.MwXlsZielActCycle && upper(table) != upper(r.Table)) ResetZyklus(device);
    r.Table = table;
    r.ColRow = ColRowToInt(ui_.EdtXlsZielColRow->text().toStdString());
    r.StartRowCol = ColRowToInt(ui_.EdtXlsZielStartRowCol->text().toStdString());
    r.EndRowCol = ColRowToInt(ui_.EdtXlsZielEndRowCol->text().toStdString());
    r.EndColRow = ColRowToInt(ui_.EdtXlsZielEndColRow->text().toStdString());
    // When the box has no selection (index -1), the first success value is stored.
    r.Success = static_cast<tMwXlsZielSuccess>(std::max(ui_.CBxXlsZielSuccess->currentIndex(), 0));
}

void SpreadsheetCycles::CtrlZusatzDaten() {
    // The hint is built from the number of additional data, the typed column/row as a number, both
    // mode choices and the translated caption.
    const ZusatzHint h = ZusatzDatenHint(
        D().Settings.CntZusatzDaten(), ColRowToInt(ui_.EdtXlsZielColRow->text().toStdString()), colMode(),
        ui_.RBtXlsZusatzColRow->isChecked(), colInNum(), translated(kTxtZusatzdaten).toStdString());
    ui_.PnlZusatzdatenColRow->setVisible(h.panelVisible);
    ui_.LblXlsZusatzColRow->setVisible(h.hintVisible);
    ui_.LblXlsZusatzColRow->setText(QString::fromStdString(h.caption));
}

void SpreadsheetCycles::TabCtrlXlsCycleChange(int tab) {
    // Ignored before Load, while the dialog initializes, and for index -1 (no tab).
    if (ctx_ == nullptr || ctx_->Init || tab < 0) return;
    // The shown cycle is saved before the new one replaces the edits.
    GetXlsCycle(VisXlsCycle);
    SetXlsCycle(tab);
    CtrlZusatzDaten();
}

void SpreadsheetCycles::setCycleTabs(int count) {
    QTabBar& tabs = *ui_.TabCtrlXlsCycle;
    const QSignalBlocker block(tabs);
    while (tabs.count() > count) tabs.removeTab(tabs.count() - 1);
    while (tabs.count() < count) tabs.addTab(QString::number(tabs.count() + 1));
    // One cycle needs no tabs; the cycle fields then stand alone in a frame.
    tabs.setVisible(count >= 2);
    // Tabs added while the dialog is not shown yet leave the layout with the
    // empty bar's height (an empty strip): the bar asks for its height.
    tabs.setMinimumHeight(count >= 2 ? tabs.sizeHint().height() : 0);
    // The layout is asked again so that the new minimum height takes effect.
    tabs.updateGeometry();
    ui_.PnlXlsCycle->setFrameShape(count >= 2 ? QFrame::NoFrame : QFrame::Box);
}

void SpreadsheetCycles::CBxXlsZielSuccessChange() {
    // A change made by SetXlsCycle itself, or one made during init, is no choice of the operator.
    if (ctx_ == nullptr || ctx_->Init || fillingCycle_) return;
    // Store and show again: the new success value is taken into the cycle and the end panel
    // follows it.
    GetXlsCycle(VisXlsCycle);
    SetXlsCycle(VisXlsCycle);
    const auto chosen = static_cast<tMwXlsZielSuccess>(std::max(ui_.CBxXlsZielSuccess->currentIndex(), 0));
    // ChangeCycleSuccess decides, from the current tab count, the shown cycle and the choice,
    // which success value stands and how many tabs there are.
    const CycleSuccessChange c = ChangeCycleSuccess(ui_.TabCtrlXlsCycle->count(), VisXlsCycle, chosen);
    // When the choice was replaced, the replacement is stored and shown.
    if (c.success != chosen) {
        ctx_->Device->MwXlsZielCycle[static_cast<std::size_t>(VisXlsCycle)].Success = c.success;
        SetXlsCycle(VisXlsCycle);
    }
    setCycleTabs(c.tabCount);
    // The cycle count goes into the device at once, not only at Store.
    ctx_->Device->MwXlsZielCycleCnt = c.tabCount;
}

void SpreadsheetCycles::RBtXlsColRowClick() {
    // The labels follow the new mode first.
    SetXlsCycleTexts();
    // Each edit is read before its length limit changes: a row of seven
    // digits must not be cut to the three letters of a column first.
    std::array<std::string, 6> texts;
    // The texts are normalized for the new mode while the old limits still hold.
    for (std::size_t i = 0; i < positionEdits_.size(); ++i) {
        QLineEdit& e = *positionEdits_[i];
        texts[i] =
            NormalizedPosition(e.text().toStdString(), e.property("tag").toInt(), colMode(), colInNum());
    }
    // The new limits are set before the texts are written back.
    updatePositionLimits();
    for (std::size_t i = 0; i < positionEdits_.size(); ++i)
        positionEdits_[i]->setText(QString::fromStdString(texts[i]));
    // The column/row edit may now mean the other axis, so the hint is checked again.
    CtrlZusatzDaten();
}

void SpreadsheetCycles::EdtXlsNumExit(QLineEdit& edit) {
    const int tag = edit.property("tag").toInt();
    // The text is rewritten only when normalizing changed it.
    const std::string text = NormalizedPosition(edit.text().toStdString(), tag, colMode(), colInNum());
    if (edit.text().toStdString() != text) edit.setText(QString::fromStdString(text));
}

}  // namespace quorix
