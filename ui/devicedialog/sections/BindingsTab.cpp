/*
 * Connects the form's widgets to tBindingsModel, which holds the rules. The constructor finds each
 * row's controls by object name and sends each operator choice to typeChanged, keyChosen or
 * switchChosen. Those call the model and then CheckBedienFunctions, which redraws every row and
 * request panel from the model. InitData must run first: it sets ctx_, builds the model from the
 * device and the data module's device list, and fills the fields. The header's calls
 * (DeviceTypeChanged, TargetChanged, ShowDeviceClass, SetRequestMode) change the model's caps or
 * target and redraw. GetData writes the model and the fields back to the device.
 */
#include "ui/devicedialog/sections/BindingsTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "ui/widgets/ControlEnabling.h"
#include "ui_BindingsTab.h"

namespace quorix {
namespace {

// The object names of each row's controls, in tBedien order.
struct RowDef {
    const char* panel;
    const char* title;
    const char* type;
    const char* taste;
    const char* sw;
    const char* label;
};

// Row r of this table serves tBedien row r, so the order must follow the enum. Each name is looked
// up exactly as written, so its spelling and case must match the form's object names.
constexpr RowDef kRows[kBedienCount] = {
    {"PnlAnforder", "LblAnforder", "CBxAnforderType", "CBxAnforderTasteKeyb", "CBxAnforderSwitch",
     "LblAnforderungKeinSchalter"},
    {"PnlAnforderTimer", "LblStartStop", "CBxStartStopType", "CBxStartStopTasteKeyb", "CBxStartStopSwitch",
     "LblStartStopkeinSchalter"},
    {"PnlNullen", "LblNullen", "CBxNullenType", "CBxNullenTasteKeyb", "CBxNullenSwitch",
     "LblNullenKeinSchalter"},
    {"PnlNullenAna", "LblNullenAna", "CBxNullenAnaType", "CBxNullenAnaTasteKeyb", "CBxNullenAnaSwitch",
     "LblNullenAnaKeinSchalter"},
    {"PnlPreset", "LblPreset", "CBxPresetType", "CBxPresetTasteKeyb", "CBxPresetSwitch",
     "LblPresetKeinSchalter"},
    {"PnlAbsolut", "LblAbsolut", "CBxAbsolutType", "CBxAbsolutTasteKeyb", "CBxAbsolutSwitch",
     "LblAbsolutKeinSchalter"},
    {"PnlSkip", "LblSkip", "CBxSkipType", "CBxSkipTasteKeyb", "CbxSkipSwitch", "LblSkipKeinSchalter"},
    {"PnlMeister", "LblMeister", "CBxMeisterType", "CBxMeisterTasteKeyb", "CBxmeisterSwitch",
     "LblMeisterKeinSchalter"},
    {"PnlResetExtrem", "LblResetExtrem", "CBxResetExtremType", "CBxResetExtremTasteKeyb",
     "CBxResetExtremSwitch", "LblResetExtremKeinSchalter"},
    {"PnlStart", "LblStart", "CBxStartType", "CBxStartTasteKeyb", "CBxStartSwitch", "LblStartKeinSchalter"},
    {"PnlStop", "LblStop", "CBxStoptype", "CBxStopTasteKeyb", "CBxStopSwitch", "LblStopKeinSchalter"},
    {"PnlPause", "LblPause", "CBxPauseType", "CBxPauseTasteKeyb", "CBxPauseSwitch", "LblPauseKeinSchalter"},
    {"PnlMaxMin", "LblMaxMin", "CBxMaxMinType", "CBxMaxMinTasteKeyb", "CBxMaxMinSwitch",
     "LblMaxMinKeinSchalter"},
};

// Searches all descendants of form for a widget of type W with this object name. The assertion
// checks only in debug builds, so in a release build a name that matches nothing returns null.
template <typename W>
W* child(QWidget& form, const char* name) {
    auto* w = form.findChild<W*>(QString::fromLatin1(name));
    Q_ASSERT(w != nullptr);
    return w;
}

// Drops one leading '~' from a translated text, for example "~Taste schon belegt" becomes "Taste
// schon belegt". A second '~' or a '~' further in stays.
QString strip(const QString& t) {
    return t.startsWith(QLatin1Char('~')) ? t.mid(1) : t;
}

}  // namespace

BindingsTab::BindingsTab(TD& d, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::BindingsTab>()), d_(d) {
    ui_->setupUi(this);
    // The form file names its root after the dialog whose language block
    // its texts are in (the dialog translates its tabs and panels with itself); the
    // widget itself is the settings tab's panel.
    setObjectName(QStringLiteral("PnlEinstellungen"));
    // Each lambda captures its own row b by value, so a signal always reaches the model with the
    // row that sent it.
    for (int r = 0; r < kBedienCount; ++r) {
        const auto b = static_cast<tBedien>(r);
        const RowDef& def = kRows[r];
        RowControls& c = rows_[static_cast<std::size_t>(r)];
        c.Panel = child<QFrame>(*this, def.panel);
        c.Title = child<QLabel>(*this, def.title);
        c.Type = child<QComboBox>(*this, def.type);
        c.Taste = child<QComboBox>(*this, def.taste);
        c.Switch = child<QComboBox>(*this, def.sw);
        c.KeinSchalter = child<QLabel>(*this, def.label);
        // Each item keeps its trigger value, so that "~Button" can leave the
        // start/stop list and come back.
        for (int i = 0; i < c.Type->count(); ++i) c.Type->setItemData(i, i);
        // QComboBox::activated fires only when the operator picks an item, not on setCurrentIndex.
        // The redraws in showRow therefore do not call these handlers again.
        connect(c.Type, &QComboBox::activated, this, [this, b](int index) { typeChanged(b, index, true); });
        connect(c.Taste, &QComboBox::activated, this, [this, b](int index) { keyChosen(b, index); });
        connect(c.Switch, &QComboBox::activated, this, [this, b](int index) { switchChosen(b, index); });
    }
    MEdAnforderTimer = ui_->MEdAnforderTimer;
    MEdAnforderTimeout = ui_->MEdAnforderTimeout;
    PnlMessgeraet = ui_->PnlMessgeraet;
    PnlSchalter = ui_->PnlSchalter;
    PnlAnforderTimer = ui_->PnlAnforderTimer;
    PnlAnforderTimeout = ui_->PnlAnforderTimeout;
    PnlAnforderCycle = ui_->PnlAnforderCycle;
    PnlAnforderMaxMin = ui_->PnlAnforderMaxMin;
    RBtAnforderCycleEvery = ui_->RBtAnforderCycleEvery;
    RBtAnforderCycleNumber = ui_->RBtAnforderCycleNumber;
    // The three number fields of the "at press no." request cycle, one per stored AnforderCycleIdx
    // entry.
    EdtAnforderCycleIdx = {ui_->EdtAnforderCycleIdx0, ui_->EdtAnforderCycleIdx1, ui_->EdtAnforderCycleIdx2};
    CBxAnforderMaxMin = ui_->CBxAnforderMaxMin;
    EdtSchalterCycleCount = ui_->EdtSchalterCycleCount;
    EdtSchalterCycleIdx = ui_->EdtSchalterCycleIdx;
    BtnAnfTimerMinTimeHint = ui_->BtnAnfTimerMinTimeHint;
    BtnAnfToHint = ui_->BtnAnfToHint;
    BtnAnfMaxMinHint = ui_->BtnAnfMaxMinHint;
    LBxTxtAnforderTimeout = ui_->LBxTxtAnforderTimeout;
    LBxAnfTimerMinTimeHint = ui_->LBxAnfTimerMinTimeHint;
    LBxMaxMinHint = ui_->LBxMaxMinHint;

    // The hint lists only hold the translated lines the "?" buttons show.
    for (QListWidget* l : {LBxTxtAnforderTimeout, LBxAnfTimerMinTimeHint, LBxMaxMinHint}) l->hide();
    // The minimum-time "?" starts hidden; evaluateTimerHint shows it once the timer value calls
    // for it.
    BtnAnfTimerMinTimeHint->hide();
    // The number fields take only the digits 0 to 9 (and deleting).
    for (QLineEdit* e : {EdtAnforderCycleIdx[0], EdtAnforderCycleIdx[1], EdtAnforderCycleIdx[2],
                         EdtSchalterCycleCount, EdtSchalterCycleIdx})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));

    // Leaving either time field stores the timer.
    connect(MEdAnforderTimer, &QLineEdit::editingFinished, this, [this] { MEdAnforderTimerExit(); });
    connect(MEdAnforderTimeout, &QLineEdit::editingFinished, this, [this] {
        MEdAnforderTimerExit();
        // Left, the time-out shows the time it stands for.
        RequestTimeoutText();
    });
    // Typing in the timer only re-evaluates the hint; the device gets the new rate when the field
    // is left.
    connect(MEdAnforderTimer, &QLineEdit::textEdited, this, [this] { evaluateTimerHint(); });
    // Typing in the time-out only caps it at the limit; rounding to whole seconds happens when the
    // field is left.
    connect(MEdAnforderTimeout, &QLineEdit::textEdited, this, [this] { MEdAnforderTimeoutChange(); });
    // Does nothing before InitData has set ctx_, or when the context has no message boxes.
    const auto showHint = [this](QListWidget* list) {
        if (ctx_ && ctx_->Boxes) ctx_->Boxes->ShowMsgDlg(HintText(*list).toStdString());
    };
    connect(BtnAnfToHint, &QPushButton::clicked, this, [this, showHint] { showHint(LBxTxtAnforderTimeout); });
    connect(BtnAnfMaxMinHint, &QPushButton::clicked, this, [this, showHint] { showHint(LBxMaxMinHint); });
    connect(BtnAnfTimerMinTimeHint, &QPushButton::clicked, this, [this] {
        if (ctx_ && ctx_->Boxes) ctx_->Boxes->ShowMsgDlg(MinTimeHintText().toStdString());
    });
}

BindingsTab::~BindingsTab() = default;

// Joins the list's lines with newlines, each without its leading '~', so a three-line list becomes
// one three-line message.
QString BindingsTab::HintText(QListWidget& list) const {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) lines << strip(list.item(i)->text());
    return lines.join(QLatin1Char('\n'));
}

// The model puts the seconds for this link and ECO state in place of "%1" in the translated hint
// text.
QString BindingsTab::MinTimeHintText() const {
    const tInterfaceType_ link = model_.Caps().Link;
    const std::string text =
        tBindingsModel::MinTimeHintText(HintText(*LBxAnfTimerMinTimeHint).toStdString(), link, eco());
    return QString::fromStdString(text);
}

// Uses the window's message label when one with this name exists; otherwise the context's
// translator, or the untranslated source text. An empty label name skips the label lookup.
std::string BindingsTab::translated(const char* labelName, const std::string& source) const {
    // The form's message labels hold the translated texts.
    if (QWidget* w = window())
        if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(labelName)); l && *labelName)
            return strip(l->text()).toStdString();
    return ctx_ && ctx_->Translate ? ctx_->Translate(source) : source;
}

void BindingsTab::message(const std::string& text) const {
    if (ctx_ && ctx_->Boxes) ctx_->Boxes->ShowMsgDlg(text);
}

bool BindingsTab::eco() const {
    // ECO is a control of the header; while it is not there, the device's.
    if (QWidget* w = window())
        if (auto* c = w->findChild<QCheckBox*>(QStringLiteral("CBxECO"))) return c->isChecked();
    return ctx_ && ctx_->Device && ctx_->Device->ANT_ECO;
}

// Rebuilds the model from scratch, so nothing chosen earlier in the tab survives a second
// InitData.
void BindingsTab::InitData(EditDeviceContext& ctx) {
    ctx_ = &ctx;
    tDevice& dev = *ctx.Device;
    BedienInit = true;
    model_ = tBindingsModel(SwitchEntriesOf(d_.LstDevices));
    // Takes the caps from the device's current description; a description chosen in the header
    // arrives later through DeviceTypeChanged.
    model_.SetCaps(BindingsCapsOf(dev, d_));
    model_.Load(dev.Bindings);
    // A negative ChosenTarget means the target tab has not chosen yet, so the device's stored
    // target applies.
    model_.SetTarget(ctx.ChosenTarget >= 0 ? static_cast<tMwZielAppl>(ctx.ChosenTarget)
                                           : dev.MwZielAppl.Load());
    // Saved before CheckBedienFunctions can set the title to "Origin", so the Preset title can be
    // put back when the parameter family changes.
    presetTitle_ = rows_[bPreset].Title->text();
    FrmDiag().Add("EditDevice 10");
    // Each switch list gets the entries in the model's order, so a combo index is the model's
    // switch item.
    for (auto& r : rows_) {
        r.Switch->clear();
        for (const tSwitchEntry& s : model_.Switches()) r.Switch->addItem(QString::fromStdString(s.Name));
    }
    MEdAnforderTimer->setText(QString::fromStdString(d_.TicksToTimeString(dev.AnforderTicksTimer.Load())));
    // The device stores the time-out in seconds and the time strings work in milliseconds. A
    // negative value counts as 0, and 90 becomes 90000 before SetRequestTimeoutText caps and
    // rounds it.
    SetRequestTimeoutText(
        d_.TicksToTimeString(static_cast<std::uint32_t>(std::max(0, dev.RequestTimeout.Load())) * 1000u));
    RBtAnforderCycleNumber->setChecked(dev.AnforderCycle);
    RBtAnforderCycleEvery->setChecked(!dev.AnforderCycle);
    for (std::size_t i = 0; i < EdtAnforderCycleIdx.size(); ++i)
        EdtAnforderCycleIdx[i]->setText(
            QString::fromStdString(tBindingsModel::CycleIdxText(dev.AnforderCycleIdx[i])));
    EdtSchalterCycleCount->setText(QString::number(dev.SchalterCycleCount));
    EdtSchalterCycleIdx->setText(QString::number(dev.SchalterCycleIdx));
    // GetData compares against this count to tell whether the operator changed it.
    schalterCycleCountMem_ = dev.SchalterCycleCount;
    CBxAnforderMaxMin->setChecked(dev.MaxMinAnforder.Load());
    CheckBedienFunctions();
    // The value-target tab learns where the start/stop row stands.
    ctx.StartStopByButton = !model_.KeyboardTargetOffered();
    // ECO belongs to the header; its change re-evaluates the timer hint.
    if (QWidget* w = window())
        if (auto* ecoBox = w->findChild<QCheckBox*>(QStringLiteral("CBxECO")))
            connect(ecoBox, &QCheckBox::toggled, this, [this] { evaluateTimerHint(); });
    BedienInit = false;
}

void BindingsTab::DeviceTypeChanged(EditDeviceContext& ctx) {
    // The rows follow the description the header shows: the device takes a
    // chosen one only on OK.
    model_.SetCaps(capsShown(ctx));
    CheckBedienFunctions();
}

// A negative target means nothing was chosen, so the model keeps its current target.
void BindingsTab::TargetChanged(EditDeviceContext& ctx) {
    if (ctx.ChosenTarget < 0) return;
    model_.SetTarget(static_cast<tMwZielAppl>(ctx.ChosenTarget));
    // The keyboard target may have taken "~Button" from start/stop.
    ctx.StartStopByButton = !model_.KeyboardTargetOffered();
    CheckBedienFunctions();
}

// Passes byOperator as false, so no list drops down. Because the row is bAnforder, typeChanged
// also informs the target tab.
void BindingsTab::SetRequestMode(bool hasRequestMode) {
    QComboBox* box = rows_[bAnforder].Type;
    box->setEnabled(hasRequestMode);
    if (hasRequestMode) return;
    SlctCbxObject(*box, static_cast<int>(affNone));
    typeChanged(bAnforder, box->currentIndex(), false);
}

// Prefers the description the header currently shows; without that callback, it uses the device's
// own description.
tBindingsCaps BindingsTab::capsShown(EditDeviceContext& ctx) const {
    const tDeviceDescr* descr = ctx.ChosenDescription ? ctx.ChosenDescription() : ctx.Device->DeviceDescr;
    return BindingsCapsOf(*ctx.Device, d_, descr);
}

void BindingsTab::ShowDeviceClass(EditDeviceContext& ctx, int deviceClass) {
    tBindingsCaps caps = capsShown(ctx);
    caps.Class = static_cast<tDeviceClass>(deviceClass);
    model_.SetCaps(caps);
    CheckBedienFunctions();
}

// Returns the item's stored trigger value, not its position, and 0 when nothing is selected.
int BindingsTab::RequestTypeIndex() const {
    const QComboBox* box = rows_[bAnforder].Type;
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

bool BindingsTab::RequestTypeNone() const {
    return RequestTypeIndex() == affNone;
}

// Rewrites the field to the rounded, capped value first, so the caller reads what the field shows.
std::string BindingsTab::RequestTimeoutText() {
    SetRequestTimeoutText(MEdAnforderTimeout->text().toStdString());
    return MEdAnforderTimeout->text().toStdString();
}

// Caps the value at 35 minutes, then truncates to whole seconds. For example, 90500 becomes 90000
// and 3000000 becomes 2100000. The text is only set when it differs, so an unchanged field keeps
// its cursor.
void BindingsTab::SetRequestTimeoutText(const std::string& text) {
    const std::uint32_t ticks =
        tBindingsModel::ClampRequestTimeout(d_.TimeStringToTicks(text)) / 1000u * 1000u;
    const QString shown = QString::fromStdString(d_.TicksToTimeString(ticks));
    if (MEdAnforderTimeout->text() != shown) MEdAnforderTimeout->setText(shown);
}

// Every row from the model: panels, trigger, key, switch, and the
// request's timer, cycle and time-out.
void BindingsTab::CheckBedienFunctions() {
    // Keeps the caller's BedienInit, so a redraw inside InitData leaves it set and an operator's
    // redraw clears it again.
    const bool wasInit = BedienInit;
    BedienInit = true;
    PnlMessgeraet->setVisible(model_.GaugeRowsVisible());
    PnlSchalter->setVisible(model_.SwitchCycleVisible());
    PnlAnforderMaxMin->setVisible(model_.MaxMinAnforderVisible());
    // Preset or Origin: the title and the key's name follow the parameter
    // family; the chosen item stays.
    const bool origin = model_.Caps().Origin;
    // Language block: FrmEditDevice
    rows_[bPreset].Title->setText(origin ? QStringLiteral("Origin") : presetTitle_);
    // Item 3 of the Preset trigger list is its key item; only its text changes, so the selection
    // stays on that item.
    rows_[bPreset].Type->setItemText(
        3, QString::fromStdString(origin ? translated("LblTxtOrTaste", "~OR-Taste")
                                         : translated("LblTxtPreTaste", "~PRE-Taste")));
    // Must run before showRow, so that selecting the start/stop row's trigger can find "~Button"
    // when the model offers it.
    fillStartStopItems();
    for (int r = 0; r < kBedienCount; ++r) showRow(static_cast<tBedien>(r));
    showRequestExtras();
    BedienInit = wasInit;
}

void BindingsTab::fillStartStopItems() {
    // "~Button" leaves and comes back at position 3, so item and value stay
    // equal in this list.
    QComboBox* box = rows_[bStartStop].Type;
    // Four items means "~Button" is in the list. Its text is saved when it is removed and
    // reinserted with value 3.
    const bool has = box->count() == 4;
    if (model_.ButtonOffered() && !has) {
        box->insertItem(3, CbxStartStopTmpItem, 3);
    } else if (!model_.ButtonOffered() && has) {
        CbxStartStopTmpItem = box->itemText(3);
        box->removeItem(3);
    }
}

// A model value of kNone (-1) passed to setCurrentIndex leaves the key or switch list with no
// selection.
void BindingsTab::showRow(tBedien b) {
    RowControls& r = rows_[static_cast<std::size_t>(b)];
    const tBindingsModel::Row& m = model_.At(b);
    r.Panel->setVisible(model_.PanelVisible(b));
    SlctCbxObject(*r.Type, static_cast<int>(m.Type));
    r.Taste->setVisible(model_.KeyBoxVisible(b));
    r.Taste->setCurrentIndex(m.Key);
    r.Switch->setVisible(model_.SwitchBoxVisible(b));
    r.Switch->setCurrentIndex(m.Switch);
    r.KeinSchalter->setVisible(model_.NoSwitchLabelVisible(b));
}

void BindingsTab::showRequestExtras() {
    PnlAnforderTimer->setVisible(model_.TimerVisible());
    MEdAnforderTimer->setVisible(model_.TimerVisible());
    PnlAnforderCycle->setVisible(model_.CycleVisible());
    PnlAnforderTimeout->setVisible(model_.TimeoutVisible());
    evaluateTimerHint();
}

// Uses the text in the field, which may not be stored yet, so the hint follows typing.
void BindingsTab::evaluateTimerHint() {
    const std::uint32_t ticks = d_.TimeStringToTicks(MEdAnforderTimer->text().toStdString());
    BtnAnfTimerMinTimeHint->setVisible(
        tBindingsModel::MinTimeHintShown(model_.TimerVisible(), model_.Caps().Link, eco(), ticks));
}

// Reads the trigger from the item data, so the positions in the start/stop list do not matter. An
// index of -1 counts as trigger 0.
void BindingsTab::typeChanged(tBedien b, int index, bool byOperator) {
    QComboBox* type = rows_[static_cast<std::size_t>(b)].Type;
    const int value = index >= 0 ? type->itemData(index).toInt() : 0;
    // Read before the change, so the check at the end can see whether this change flipped the
    // keyboard target's availability.
    const bool wasOffered = model_.KeyboardTargetOffered();
    model_.SetType(b, static_cast<tAnforderFkt>(value));
    CheckBedienFunctions();
    // After an operator's choice, the key or switch list that now shows opens at once, so the
    // binding can be picked next.
    if (byOperator && !BedienInit) {
        RowControls& r = rows_[static_cast<std::size_t>(b)];
        if (r.Taste->isVisible()) r.Taste->showPopup();
        if (r.Switch->isVisible()) r.Switch->showPopup();
    }
    // The target tab follows the request and start/stop rows.
    if (b == bAnforder || b == bStartStop || wasOffered != model_.KeyboardTargetOffered()) tellBindings();
}

void BindingsTab::tellBindings() {
    // While the dialog is still loading, the target tab is not told; InitData sets
    // StartStopByButton itself.
    if (!ctx_ || ctx_->Init) return;
    ctx_->StartStopByButton = !model_.KeyboardTargetOffered();
    if (ctx_->BindingsChanged) ctx_->BindingsChanged();
}

// When the model refuses, the message is shown and the list returns to the model's key, which is
// the row's previous choice.
void BindingsTab::keyChosen(tBedien b, int index) {
    if (model_.ChooseKey(b, index) != tBindingsModel::Choice::Accepted)
        // Language block: FrmEditDevice
        message(translated("LblMsgTasteBelegt", "~Taste schon belegt"));
    rows_[static_cast<std::size_t>(b)].Taste->setCurrentIndex(model_.At(b).Key);
}

void BindingsTab::switchChosen(tBedien b, int index) {
    if (model_.ChooseSwitch(b, index) != tBindingsModel::Choice::Accepted)
        // Language block: FrmEditDevice
        message(translated("LblMsgSwitchBelegt", "~Schalter schon belegt"));
    rows_[static_cast<std::size_t>(b)].Switch->setCurrentIndex(model_.At(b).Switch);
}

// The timer is live: the device requests at the new rate at once.
void BindingsTab::MEdAnforderTimerExit() {
    // Unlike the other fields, the timer goes to the device at once, not on OK.
    if (!ctx_ || ctx_->Init) return;
    const std::uint32_t ticks = d_.TimeStringToTicks(MEdAnforderTimer->text().toStdString());
    ctx_->Device->AnforderTicksTimer = ticks;
    // The worker sleeps until the deadline of the old rate (continuous
    // requests have none): it looks at the new one now.
    d_.Workers().Wake(ctx_->Device->LstDeviceIndex);
    // Shows the stored ticks in the normalized time format.
    MEdAnforderTimer->setText(QString::fromStdString(d_.TicksToTimeString(ticks)));
    evaluateTimerHint();
}

// Only a value above 35 minutes is replaced, for example a typed 40 minutes becomes the text for
// 2100000. Rounding is left for when the field is left.
void BindingsTab::MEdAnforderTimeoutChange() {
    const std::uint32_t ticks = d_.TimeStringToTicks(MEdAnforderTimeout->text().toStdString());
    if (tBindingsModel::ClampRequestTimeout(ticks) != ticks)
        MEdAnforderTimeout->setText(
            QString::fromStdString(d_.TicksToTimeString(tBindingsModel::kMaxRequestTimeoutMs)));
}

void BindingsTab::GetData(EditDeviceContext& ctx) {
    tDevice& dev = *ctx.Device;
    model_.Store(dev.Bindings);
    // Stores the timer again in case its field was never left.
    dev.AnforderTicksTimer = d_.TimeStringToTicks(MEdAnforderTimer->text().toStdString());
    dev.AnforderCycle = RBtAnforderCycleNumber->isChecked();
    for (std::size_t i = 0; i < EdtAnforderCycleIdx.size(); ++i)
        dev.AnforderCycleIdx[i] =
            tBindingsModel::CycleIdxFromText(EdtAnforderCycleIdx[i]->text().toStdString());
    dev.SchalterCycleCount =
        tBindingsModel::SchalterNumberFromText(EdtSchalterCycleCount->text().toStdString());
    // A changed cycle count resets the switch's position to 0; otherwise the field's number is
    // stored, or 1 when it is not a number.
    dev.SchalterCycleIdx =
        dev.SchalterCycleCount != schalterCycleCountMem_
            ? 0
            : tBindingsModel::SchalterNumberFromText(EdtSchalterCycleIdx->text().toStdString());
    // While the max/min request box is hidden, the device keeps its stored value.
    if (model_.MaxMinAnforderVisible()) dev.MaxMinAnforder = CBxAnforderMaxMin->isChecked();
}

}  // namespace quorix
