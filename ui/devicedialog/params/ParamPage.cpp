/*
 * The base widget of a parameter tab sheet, with helpers its pages share. It marks wrong edits red
 * and records that in a "Marked" property, and it configures and fills TNumEdits from a parameter
 * format. It moves lock check boxes to and from the SperrBytes text of ctx_.Params and reads or
 * sets radio groups by index. Pages report edits through Changed, which BindEdit hooks to
 * textEdited and optionally to editingFinished. FinishFrame ends a refresh: it calls GetData only
 * while the shared state still wants an initial read, then tells the state the refresh is done.
 */
#include "ui/devicedialog/params/ParamPage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPalette>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "engine/valuetext/DeviceValueText.h"
#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/ParamValueText.h"
#include "ui/widgets/ControlClones.h"
#include "ui/widgets/TNumEdit.h"

namespace quorix {

namespace {
// A check box without a Tag is no lock box.
int LockTag(const QCheckBox& box) {
    // Tag is read only when the property exists; otherwise -1 makes the lock loops skip the box.
    return box.property(ctlprop::kTag).isValid() ? Tag(box) : -1;
}
}  // namespace

ParamPage::ParamPage(ParamTab tab, ParamPageContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), tab_(tab) {
    // The forms carry the dialog's name so that their texts are translated in
    // the dialog's language block; the page itself is the tab sheet.
    setObjectName(QString::fromUtf8(TabSheetName(tab).data(), static_cast<int>(TabSheetName(tab).size())));
}

void ParamPage::Mark(QWidget& edit, bool wrong) {
    if (wrong) {
        QPalette p = edit.palette();
        p.setColor(QPalette::Base, QColor(Qt::red));
        edit.setPalette(p);
    } else {
        // The window colour: the palette the edit inherits.
        edit.setPalette(QPalette());
    }
    // IsMarked reads this property, not the palette, so a colour set elsewhere does not count as a
    // mark.
    edit.setProperty("Marked", wrong);
}

QString ParamPage::Translate(const char* source) const {
    if (ctx_.TranslateText) return QString::fromStdString(ctx_.TranslateText(source));
    // Without a translator, a leading '~' is stripped, so "~0% Innenmessung" shows as "0%
    // Innenmessung".
    return QString::fromUtf8(source[0] == '~' ? source + 1 : source);
}

bool ParamPage::IsMarked(const QWidget& edit) {
    return edit.property("Marked").toBool();
}

void ParamPage::MarkTab(QTabWidget& tabs, int index, bool wrong) {
    // An invalid colour is the style's own.
    tabs.tabBar()->setTabTextColor(index, wrong ? QColor(Qt::red) : QColor());
}

bool ParamPage::IsTabMarked(const QTabWidget& tabs, int index) {
    // Only the exact red set by MarkTab counts; the invalid colour of an unmarked tab never
    // matches.
    return tabs.tabBar()->tabTextColor(index) == QColor(Qt::red);
}

void ParamPage::FinishFrame(bool runsGetData) {
    // GetData runs before RefreshDone, so it still sees InitialAdvancedRefresh as it was during
    // this refresh.
    if (runsGetData && ctx_.State.InitialAdvancedRefresh && ctx_.GetData) ctx_.GetData();
    ctx_.State.RefreshDone();
}

void ParamPage::SetupEdit(TNumEdit& edit, const rFormat& format) const {
    // Each setup field is optional; one left empty keeps the edit's earlier setting.
    const tNumEditSetup s = FormatNumEdit(Dev(), format);
    // Range first, so that a value shown next is clamped to the new one.
    if (s.Max) edit.setMax(*s.Max);
    if (s.Min) edit.setMin(*s.Min);
    if (s.Digits) edit.setDigits(*s.Digits);
    if (s.Decimals) edit.setDecimals(*s.Decimals);
    if (s.PositiveMask) edit.Masks().setPositiveMask(*s.PositiveMask);
    if (s.NegativeMask) edit.Masks().setNegativeMask(*s.NegativeMask);
    if (s.ZeroMask) edit.Masks().setZeroMask(*s.ZeroMask);
}

void ParamPage::ShowValue(TNumEdit& edit, const std::string& text, const rFormat& format) const {
    SetupEdit(edit, format);
    // Setup comes first so that the value is shown with the new range, digits and masks.
    edit.setValue(ParamValueShown(Dev(), text, format));
}

std::string ParamPage::ReadValue(const TNumEdit& edit, const rFormat& format, bool trim) const {
    return ParamValueFromEdit(Dev(), edit.text().toStdString(), format, trim);
}

void ParamPage::ShowFormatted(TNumEdit& edit, const std::string& text, const rFormat& format) const {
    edit.setText(QString::fromStdString(ParamValueDisplay(Dev(), text, format)));
}

bool ParamPage::Inch() const {
    return Dev().ValueFormat.Get().ValUnit == vuInch;
}

void ParamPage::RefreshLocks(QWidget& container, bool hiddenToo) const {
    // Only direct children are searched, so boxes inside a nested group need their own call with
    // that group as the container.
    for (QCheckBox* box : container.findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        const int tag = LockTag(*box);
        // Hidden boxes are skipped unless hiddenToo is set, so their bits keep the value the text
        // already holds.
        if (tag < 0 || (!hiddenToo && box->isHidden())) continue;
        box->setChecked(IsLockBitSet(ctx_.Params.SperrBytes, tag));
    }
}

void ParamPage::ReadLocks(QWidget& container, bool hiddenToo, std::string& sperrBytes) const {
    for (QCheckBox* box : container.findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        const int tag = LockTag(*box);
        if (tag < 0 || (!hiddenToo && box->isHidden())) continue;
        SetLockBit(sperrBytes, tag, box->isChecked());
    }
    sperrBytes = ParamText(sperrBytes);
}

void ParamPage::ResetBoxes(QWidget& container) {
    for (QCheckBox* box : container.findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly)) {
        // Signals are blocked so that unchecking fires no per-box handlers; Changed(true) then
        // runs once for the whole container.
        const QSignalBlocker block(box);
        box->setChecked(false);
    }
    Changed(true);
}

int ParamPage::RadioIndex(const QGroupBox& group) {
    const auto buttons = group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    // The index follows the order findChildren returns the buttons in; -1 when none is checked.
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return i;
    return -1;
}

void ParamPage::SetRadioIndex(QGroupBox& group, int index) {
    const auto buttons = group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i) {
        // Auto-exclusivity is turned off around setChecked so that an index of -1 or out of range
        // can uncheck every button, which an exclusive button would not allow.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(i == index);
        buttons[i]->setAutoExclusive(true);
    }
}

void ParamPage::BindEdit(TNumEdit& edit, bool onExit) {
    // Each keystroke reports Changed(false); with onExit, leaving the edit also reports
    // Changed(true).
    connect(&edit, &QLineEdit::textEdited, this, [this] { Changed(false); });
    if (onExit) connect(&edit, &QLineEdit::editingFinished, this, [this] { Changed(true); });
}

}  // namespace quorix
