/*
 * The function-bindings tab of the device settings dialog. It builds one row per operating
 * function (tBedien), each with a trigger-type list, a key list, a switch list and a "no switch"
 * label, plus the request timer, cycle, time-out, MAX-MIN and switch-cycle controls. The widgets
 * are a view over tBindingsModel. InitData loads the model from the device and its capabilities,
 * and CheckBedienFunctions pushes the model's visibility and choices into the widgets. Operator
 * choices go to the model and are shown again, and GetData stores the model and the plain fields
 * back into the device. A change in whether a keyboard target is offered reaches the other parts
 * through the context's BindingsChanged callback.
 */
#include "ui/devicedialog/aspects/BindingsTab.h"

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

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "engine/device/RequestKeys.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"

namespace quorix {
namespace {

// Names and source texts of one row. The title label's name is derived from `panel` by skipping
// its first three characters, so "PnlNullen" gives "LblNullen"; `item3` is the row's own fourth
// trigger item.
struct RowDef {
    const char* panel;
    const char* title;
    const char* item3;
    const char* type;
    const char* taste;
    const char* sw;
    const char* label;
};

// In tBedien order. Language block: FrmEditDevice
constexpr RowDef kRows[kBedienCount] = {
    {"PnlAnforder", "~Anforderung", "~Timer", "CBxAnforderType", "CBxAnforderTasteKeyb", "CBxAnforderSwitch",
     "LblAnforderungKeinSchalter"},
    {"PnlStartStop", "~Globaler Start/Stop", "~Button", "CBxStartStopType", "CBxStartStopTasteKeyb",
     "CBxStartStopSwitch", "LblStartStopkeinSchalter"},
    {"PnlNullen", "~Nullen", "~Null-Taste", "CBxNullenType", "CBxNullenTasteKeyb", "CBxNullenSwitch",
     "LblNullenKeinSchalter"},
    {"PnlNullenAna", "~Nullen Analoganzeige", "~Null-Taste", "CBxNullenAnaType", "CBxNullenAnaTasteKeyb",
     "CBxNullenAnaSwitch", "LblNullenAnaKeinSchalter"},
    {"PnlPreset", "~Preset", "~PRE-Taste", "CBxPresetType", "CBxPresetTasteKeyb", "CBxPresetSwitch",
     "LblPresetKeinSchalter"},
    {"PnlAbsolut", "~Absolut", "~ABS-Taste", "CBxAbsolutType", "CBxAbsolutTasteKeyb", "CBxAbsolutSwitch",
     "LblAbsolutKeinSchalter"},
    {"PnlSkip", "~Messwert überspringen", "~Überspringen-Taste", "CBxSkipType", "CBxSkipTasteKeyb", "CbxSkipSwitch",
     "LblSkipKeinSchalter"},
    {"PnlMeister", "~Meister (Preset)", "~Meister-Taste", "CBxMeisterType", "CBxMeisterTasteKeyb",
     "CBxmeisterSwitch", "LblMeisterKeinSchalter"},
    {"PnlResetExtrem", "~Reset Extremwerte", "~Reset-Taste", "CBxResetExtremType", "CBxResetExtremTasteKeyb",
     "CBxResetExtremSwitch", "LblResetExtremKeinSchalter"},
    {"PnlStart", "~Start", "~Start-Taste", "CBxStartType", "CBxStartTasteKeyb", "CBxStartSwitch",
     "LblStartKeinSchalter"},
    {"PnlStop", "~Stop", "~Stop-Taste", "CBxStoptype", "CBxStopTasteKeyb", "CBxStopSwitch", "LblStopKeinSchalter"},
    {"PnlPause", "~Pause", "~Pause-Taste", "CBxPauseType", "CBxPauseTasteKeyb", "CBxPauseSwitch",
     "LblPauseKeinSchalter"},
    {"PnlMaxMin", "~Max/Min", "~Max/Min-Taste", "CBxMaxMinType", "CBxMaxMinTasteKeyb", "CBxMaxMinSwitch",
     "LblMaxMinKeinSchalter"},
};

// The order the gauge panel stacks the rows in.
constexpr tBedien kStackOrder[] = {bNullen,  bNullenAna,   bPreset, bAbsolut, bMeister, bMaxMin,
                                   bResetExtrem, bStart, bStop,   bPause,   bSkip};

// Hint lines. Language block: FrmEditDevice
const char* const kTimeoutHint[] = {
    "~Maximale Zeit zwischen 2 Anforderungen",
    "~Batterielebenszeit verkürzt sich mit steigender Zeit!",
    "~Daten Auslösen am Messgerät bleibt aktiv",
    "~Maximal 35 Minuten möglich",
};
// "%1" stands for the seconds the hint names (5, or 10 for ANT with ECO).
const char* const kMinTimeHint[] = {
    "~Bei einem Datenabfragezyklus kleiner %1 Sekunden können vereinzelt Messwerte bei der Übertragung verloren "
    "gehen.",
    "~In diesem Fall wird stattdessen „no Data“ als Platzhalter in der Datenausgabe geschrieben.",
    "~Es wird daher ein Datenabfragezyklus von ≥ %1 Sekunden empfohlen, um sicherzustellen, dass bei jeder Abfrage "
    "ein Messwert generiert werden kann.",
    "",
};
// Shown by BtnAnfMaxMinHint; the empty entries become blank lines, because HintText joins the
// items with newlines.
const char* const kMaxMinHint[] = {
    "~Nur unter Verwendung der dynamischen Messfunktion MAX-MIN können durch aktivieren des Kontrollfeldes die "
    "ermittelten Einzelwerte Max und Min ausgegeben werden.",
    "~Standardeinstellung leeres Feld (Differenzwert MAX-MIN wird übertragen)",
    "",
    "~Bitte beachten: ",
    "~Wird diese Einstellung für die einfachen dynamischen Messfunktionen MAX oder MIN angewendet, wird eine "
    "Fehlermeldung ausgegeben.",
    "",
    "~Die gemeinsame Anforderung und Ausgabe der beiden Werte MAX und MIN funktioniert nur per Datenanforderung "
    "durch die Software Quorix z.B. per Fußschalter oder Tastatur (F1, ...)!",
    "~Das betätigen der Data-Taste am Messgerät löst nur den Befehl für das senden des einzelnen, angezeigten "
    "Differenzwertes aus!",
    "",
};

// A named frame with a horizontal layout and small margins, owned by `parent`; it is appended to
// `into` only when one is given.
QFrame* panel(QWidget* parent, const char* name, QBoxLayout* into) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    auto* lay = new QHBoxLayout(f);
    lay->setContentsMargins(4, 1, 4, 1);
    if (into) into->addWidget(f);
    return f;
}

// Creates W as a child of the frame and appends it to the frame's layout, so the frame must
// already have a layout (every frame made by panel has one); a minWidth of 0 keeps the default
// width.
template <typename W>
W* add(QFrame* into, const char* name, int minWidth = 0) {
    auto* w = new W(into);
    w->setObjectName(QString::fromLatin1(name));
    if (minWidth > 0) w->setMinimumWidth(minWidth);
    into->layout()->addWidget(w);
    return w;
}

// A named label with UTF-8 text, appended to the frame's layout like any other control.
QLabel* label(QFrame* into, const char* name, const char* text, int minWidth = 0) {
    auto* l = add<QLabel>(into, name, minWidth);
    l->setText(QString::fromUtf8(text));
    return l;
}

// A narrow edit (40 to 60 px) for counts; at most nine digits fit in a 32-bit signed int, and an
// empty text is allowed. The validator is parented to the edit, so it goes with it.
QLineEdit* numberEdit(QFrame* into, const char* name) {
    auto* e = add<QLineEdit>(into, name, 40);
    e->setMaximumWidth(60);
    // Only the digits 0 to 9 (and deleting).
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
    return e;
}

// A hidden list used only to hold hint lines; HintText reads them back and joins them, and the
// list itself is never shown.
QListWidget* hintList(QWidget* parent, const char* name, const char* const* lines, std::size_t count) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    for (std::size_t i = 0; i < count; ++i) l->addItem(QString::fromUtf8(lines[i]));
    l->hide();
    return l;
}

// Drops one leading "~" marker, so "~Keine" gives "Keine"; text without the marker is returned
// unchanged.
QString strip(const QString& t) {
    return t.startsWith(QLatin1Char('~')) ? t.mid(1) : t;
}

}  // namespace

// All widgets are made here, but the model and the context stay empty until InitData; hint buttons
// and messages do nothing before then.
BindingsTab::BindingsTab(TD& d, QWidget* parent) : QWidget(parent), d_(d) {
    setObjectName(QStringLiteral("PnlEinstellungen"));
    build();
}

BindingsTab::~BindingsTab() = default;

// The gauge panel with all function rows goes on top, the switch-cycle panel below it, and the
// three hint lists are added hidden.
void BindingsTab::build() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    top->setSpacing(0);

    PnlMessgeraet = new QFrame(this);
    PnlMessgeraet->setObjectName(QStringLiteral("PnlMessgeraet"));
    auto* gauge = new QVBoxLayout(PnlMessgeraet);
    gauge->setContentsMargins(0, 0, 0, 0);
    gauge->setSpacing(0);
    top->addWidget(PnlMessgeraet);

    // Fills rows_[b]. The trigger items are Keine=0, Tastatur=1, Schalter=2 and the row's own
    // item=3, and each item's data equals its index, so findData keeps finding a type value even
    // after item 3 is removed. The switch list is filled later, in InitData.
    const auto makeRow = [this](tBedien b, QFrame* into) {
        const RowDef& def = kRows[b];
        RowControls& r = rows_[static_cast<std::size_t>(b)];
        r.Panel = into;
        r.Title = label(into, (std::string("Lbl") + (def.panel + 3)).c_str(), def.title, 170);
        r.Type = add<QComboBox>(into, def.type, 150);
        // The row's tBedien value, kept on the trigger list.
        r.Type->setProperty("tag", static_cast<int>(b));
        for (const char* item : {"~Keine", "~Tastatur", "~Schalter"}) r.Type->addItem(QString::fromUtf8(item));
        r.Type->addItem(QString::fromUtf8(def.item3));
        for (int i = 0; i < r.Type->count(); ++i) r.Type->setItemData(i, i);
        r.Taste = add<QComboBox>(into, def.taste, 120);
        r.Taste->setMaxVisibleItems(16);
        for (int k = kFirstRequestKey; k <= kLastRequestKey; ++k)
            r.Taste->addItem(QString::fromUtf8(TastenDefTable[static_cast<std::size_t>(k)].s.data(),
                                               static_cast<int>(TastenDefTable[static_cast<std::size_t>(k)].s.size())));
        r.Switch = add<QComboBox>(into, def.sw, 160);
        r.KeinSchalter = label(into, def.label, "~Kein Schalter vorhanden");
        // A stretch after the controls keeps them packed to the left. Layout positions are then
        // title 0, type 1, key 2, switch 3, label 4, stretch 5, which the request row's
        // insertWidget calls rely on.
        static_cast<QHBoxLayout*>(into->layout())->addStretch(1);
        // activated fires only on operator choices, never on setCurrentIndex, so showRow's
        // programmatic updates do not loop back into these handlers.
        connect(r.Type, &QComboBox::activated, this, [this, b](int index) { typeChanged(b, index, true); });
        connect(r.Taste, &QComboBox::activated, this, [this, b](int index) { keyChosen(b, index); });
        connect(r.Switch, &QComboBox::activated, this, [this, b](int index) { switchChosen(b, index); });
    };

    // The request row, with the timer and the start/stop row inside.
    QFrame* pnlAnforder = new QFrame(PnlMessgeraet);
    pnlAnforder->setObjectName(QStringLiteral("PnlAnforder"));
    auto* anfLay = new QVBoxLayout(pnlAnforder);
    anfLay->setContentsMargins(0, 0, 0, 0);
    anfLay->setSpacing(0);
    gauge->addWidget(pnlAnforder);
    QFrame* anfRow = panel(pnlAnforder, "PnlAnforderRow", anfLay);
    makeRow(bAnforder, anfRow);
    // Overwrites the row's panel with the outer frame, so hiding the request row also hides its
    // timer, the start/stop row and the cycle panel inside it.
    rows_[bAnforder].Panel = pnlAnforder;
    MEdAnforderTimer = new QLineEdit(anfRow);
    MEdAnforderTimer->setObjectName(QStringLiteral("MEdAnforderTimer"));
    // Three pairs of digits separated by colons, with "_" shown for blanks; the text goes through
    // TD's TimeStringToTicks and TicksToTimeString.
    MEdAnforderTimer->setInputMask(QStringLiteral("00:00:00;_"));
    MEdAnforderTimer->setMaximumWidth(80);
    // Index 4 puts the timer after the switch list and before the "no switch" label; the hint
    // button then goes to 5, right after the timer.
    static_cast<QHBoxLayout*>(anfRow->layout())->insertWidget(4, MEdAnforderTimer);
    BtnAnfTimerMinTimeHint = new QPushButton(QStringLiteral("?"), anfRow);
    BtnAnfTimerMinTimeHint->setObjectName(QStringLiteral("BtnAnfTimerMinTimeHint"));
    BtnAnfTimerMinTimeHint->setToolTip(QStringLiteral("~Datenverlust möglich"));
    BtnAnfTimerMinTimeHint->setMaximumWidth(24);
    static_cast<QHBoxLayout*>(anfRow->layout())->insertWidget(5, BtnAnfTimerMinTimeHint);

    PnlAnforderTimer = panel(pnlAnforder, "PnlAnforderTimer", anfLay);
    // The start/stop row lives in PnlAnforderTimer. showRequestExtras sets that frame's visibility
    // after the row loop, so the timer flag has the last word over the start/stop row.
    makeRow(bStartStop, PnlAnforderTimer);
    PnlAnforderCycle = panel(pnlAnforder, "PnlAnforderCycle", anfLay);
    RBtAnforderCycleEvery = add<QRadioButton>(PnlAnforderCycle, "RBtAnforderCycleEvery");
    RBtAnforderCycleEvery->setText(QStringLiteral("~jedesmal"));
    RBtAnforderCycleNumber = add<QRadioButton>(PnlAnforderCycle, "RBtAnforderCycleNumber");
    RBtAnforderCycleNumber->setText(QStringLiteral("~bei Betätigung Nr."));
    // Three operator-press numbers for the "bei Betätigung Nr." mode, converted by
    // tBindingsModel's CycleIdx helpers.
    EdtAnforderCycleIdx[0] = numberEdit(PnlAnforderCycle, "EdtAnforderCycleIdx0");
    EdtAnforderCycleIdx[1] = numberEdit(PnlAnforderCycle, "EdtAnforderCycleIdx1");
    EdtAnforderCycleIdx[2] = numberEdit(PnlAnforderCycle, "EdtAnforderCycleIdx2");
    static_cast<QHBoxLayout*>(PnlAnforderCycle->layout())->addStretch(1);

    PnlAnforderTimeout = panel(PnlMessgeraet, "PnlAnforderTimeout", gauge);
    label(PnlAnforderTimeout, "LblAnforderTimeout", "~Anforderungs-Timeout", 170);
    MEdAnforderTimeout = add<QLineEdit>(PnlAnforderTimeout, "MEdAnforderTimeout");
    MEdAnforderTimeout->setInputMask(QStringLiteral("00:00:00;_"));
    MEdAnforderTimeout->setMaximumWidth(80);
    BtnAnfToHint = add<QPushButton>(PnlAnforderTimeout, "BtnAnfToHint");
    BtnAnfToHint->setText(QStringLiteral("?"));
    BtnAnfToHint->setMaximumWidth(24);
    static_cast<QHBoxLayout*>(PnlAnforderTimeout->layout())->addStretch(1);

    QFrame* heading = panel(PnlMessgeraet, "PnlFernsteuerung", gauge);
    label(heading, "LblFernsteuerung", "~Fernsteuerung");

    PnlAnforderMaxMin = panel(PnlMessgeraet, "PnlAnforderMaxMin", gauge);
    label(PnlAnforderMaxMin, "LblAnforderMaxMin", "~MAX-MIN Funktion", 170);
    CBxAnforderMaxMin = add<QCheckBox>(PnlAnforderMaxMin, "CBxAnforderMaxMin");
    CBxAnforderMaxMin->setText(QStringLiteral("~Ausgabe Einzelwerte MAX/MIN"));
    BtnAnfMaxMinHint = add<QPushButton>(PnlAnforderMaxMin, "BtnAnfMaxMinHint");
    BtnAnfMaxMinHint->setText(QStringLiteral("?"));
    BtnAnfMaxMinHint->setMaximumWidth(24);
    static_cast<QHBoxLayout*>(PnlAnforderMaxMin->layout())->addStretch(1);

    // kStackOrder holds the eleven rows other than the request and start/stop rows, which are
    // placed above.
    for (const tBedien b : kStackOrder) makeRow(b, panel(PnlMessgeraet, kRows[b].panel, gauge));
    gauge->addStretch(1);

    // Kept outside the gauge panel, so the switch-cycle counts can show while the gauge rows are
    // hidden.
    PnlSchalter = panel(this, "PnlSchalter", top);
    label(PnlSchalter, "LblSchalterCycleCount", "~Betätigungen pro Zyklus");
    EdtSchalterCycleCount = numberEdit(PnlSchalter, "EdtSchalterCycleCount");
    label(PnlSchalter, "LblSchalterCycleIdx", "~aktuell Nr.");
    EdtSchalterCycleIdx = numberEdit(PnlSchalter, "EdtSchalterCycleIdx");
    static_cast<QHBoxLayout*>(PnlSchalter->layout())->addStretch(1);
    top->addStretch(1);

    LBxTxtAnforderTimeout = hintList(this, "LBxTxtAnforderTimeout", kTimeoutHint, std::size(kTimeoutHint));
    LBxAnfTimerMinTimeHint = hintList(this, "LBxAnfTimerMinTimeHint", kMinTimeHint, std::size(kMinTimeHint));
    LBxMaxMinHint = hintList(this, "LBxMaxMinHint", kMaxMinHint, std::size(kMaxMinHint));

    connect(MEdAnforderTimer, &QLineEdit::editingFinished, this, [this] { MEdAnforderTimerExit(); });
    // textEdited fires only on typing, so the hint visibility follows the text live; the device
    // itself is written only when editing finishes.
    connect(MEdAnforderTimer, &QLineEdit::textEdited, this, [this] { evaluateTimerHint(); });
    connect(MEdAnforderTimeout, &QLineEdit::textEdited, this, [this] { MEdAnforderTimeoutChange(); });
    // Works only once InitData has set a context with message boxes.
    const auto showHint = [this](QListWidget* list) {
        if (ctx_ && ctx_->Boxes) ctx_->Boxes->ShowMsgDlg(HintText(*list).toStdString());
    };
    connect(BtnAnfToHint, &QPushButton::clicked, this, [this, showHint] { showHint(LBxTxtAnforderTimeout); });
    connect(BtnAnfMaxMinHint, &QPushButton::clicked, this, [this, showHint] { showHint(LBxMaxMinHint); });
    // This hint is not the raw list text: MinTimeHintText passes it through the model first.
    connect(BtnAnfTimerMinTimeHint, &QPushButton::clicked, this, [this] {
        if (ctx_ && ctx_->Boxes) ctx_->Boxes->ShowMsgDlg(MinTimeHintText().toStdString());
    });
}

// Joins the stripped items with "\n", so the four kTimeoutHint entries become four lines and empty
// entries become blank lines.
QString BindingsTab::HintText(QListWidget& list) const {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) lines << strip(list.item(i)->text());
    return lines.join(QLatin1Char('\n'));
}

// The model receives the link type and the current ECO state along with the joined text, so it can
// choose the number it puts in place of "%1".
QString BindingsTab::MinTimeHintText() const {
    const tInterfaceType_ link = model_.Caps().Link;
    const std::string text = tBindingsModel::MinTimeHintText(HintText(*LBxAnfTimerMinTimeHint).toStdString(), link,
                                                             eco());
    return QString::fromStdString(text);
}

// Prefers the text of a named label in the dialog window, with "~" stripped. An empty name, or a
// missing label or window, falls back to the context's Translate. Without that, the source is
// returned with its "~" still on.
std::string BindingsTab::translated(const char* labelName, const std::string& source) const {
    // The form's message labels hold the translated texts.
    if (QWidget* w = window())
        if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(labelName)); l && *labelName)
            return strip(l->text()).toStdString();
    return ctx_ && ctx_->Translate ? ctx_->Translate(source) : source;
}

// Does nothing before InitData or when the context has no message boxes.
void BindingsTab::message(const std::string& text) const {
    if (ctx_ && ctx_->Boxes) ctx_->Boxes->ShowMsgDlg(text);
}

// Looked up on every call, so it always follows the checkbox's current state.
bool BindingsTab::eco() const {
    // ECO is a control of the header; while it is not there, the device's.
    if (QWidget* w = window())
        if (auto* c = w->findChild<QCheckBox*>(QStringLiteral("CBxECO"))) return c->isChecked();
    return ctx_ && ctx_->Device && ctx_->Device->ANT_ECO;
}

// The context is stored first because translated, eco and message use it. The model is rebuilt
// from the switch entries of all devices, then the capabilities, bindings and target. A
// non-negative ChosenTarget overrides the device's stored target.
void BindingsTab::InitData(EditDeviceContext& ctx) {
    ctx_ = &ctx;
    tDevice& dev = *ctx.Device;
    BedienInit = true;
    model_ = tBindingsModel(SwitchEntriesOf(d_.LstDevices));
    model_.SetCaps(BindingsCapsOf(dev, d_));
    model_.Load(dev.Bindings);
    model_.SetTarget(ctx.ChosenTarget >= 0 ? static_cast<tMwZielAppl>(ctx.ChosenTarget) : dev.MwZielAppl.Load());
    // Captured before CheckBedienFunctions can rename the title to "Origin", so the original text
    // can be put back.
    presetTitle_ = rows_[bPreset].Title->text();
    FrmDiag().Add("EditDevice 10");
    // The lists are cleared first, so calling InitData again does not duplicate the switch names.
    for (auto& r : rows_) {
        r.Switch->clear();
        for (const tSwitchEntry& s : model_.Switches()) r.Switch->addItem(QString::fromStdString(s.Name));
    }
    MEdAnforderTimer->setText(QString::fromStdString(d_.TicksToTimeString(dev.AnforderTicksTimer.Load())));
    // RequestTimeout is multiplied by 1000 to give ticks (TicksToTimeString also takes
    // kMaxRequestTimeoutMs), and a negative value becomes 0; for example, 90 becomes 90000.
    MEdAnforderTimeout->setText(QString::fromStdString(
        d_.TicksToTimeString(static_cast<std::uint32_t>(std::max(0, dev.RequestTimeout.Load())) * 1000u)));
    RBtAnforderCycleNumber->setChecked(dev.AnforderCycle);
    RBtAnforderCycleEvery->setChecked(!dev.AnforderCycle);
    for (std::size_t i = 0; i < EdtAnforderCycleIdx.size(); ++i)
        EdtAnforderCycleIdx[i]->setText(QString::fromStdString(tBindingsModel::CycleIdxText(dev.AnforderCycleIdx[i])));
    EdtSchalterCycleCount->setText(QString::number(dev.SchalterCycleCount));
    EdtSchalterCycleIdx->setText(QString::number(dev.SchalterCycleIdx));
    // Remembered so that GetData can tell whether the operator changed the number of presses per
    // cycle.
    schalterCycleCountMem_ = dev.SchalterCycleCount;
    // Set even while the panel is hidden; GetData writes it back only when the panel is visible.
    CBxAnforderMaxMin->setChecked(dev.MaxMinAnforder.Load());
    CheckBedienFunctions();
    // The target part learns where the start/stop row stands.
    ctx.StartStopByButton = !model_.KeyboardTargetOffered();
    // ECO belongs to the header; its change re-evaluates the timer hint.
    if (QWidget* w = window())
        if (auto* ecoBox = w->findChild<QCheckBox*>(QStringLiteral("CBxECO")))
            connect(ecoBox, &QCheckBox::toggled, this, [this] { evaluateTimerHint(); });
    BedienInit = false;
}

// Only the capabilities follow the new device type; the model keeps the bindings already chosen.
void BindingsTab::DeviceTypeChanged(EditDeviceContext& ctx) {
    model_.SetCaps(BindingsCapsOf(*ctx.Device, d_));
    CheckBedienFunctions();
}

// A negative ChosenTarget means no target is chosen, so the model keeps its previous target.
void BindingsTab::TargetChanged(EditDeviceContext& ctx) {
    if (ctx.ChosenTarget < 0) return;
    model_.SetTarget(static_cast<tMwZielAppl>(ctx.ChosenTarget));
    CheckBedienFunctions();
}

// Every row from the model: panels, trigger, key, switch, and the
// request's timer, cycle and time-out.
void BindingsTab::CheckBedienFunctions() {
    // Saved and restored rather than cleared, so a call made from InitData, which has already set
    // the flag, does not end InitData's guard early.
    const bool wasInit = BedienInit;
    BedienInit = true;
    PnlMessgeraet->setVisible(model_.GaugeRowsVisible());
    PnlSchalter->setVisible(model_.SwitchCycleVisible());
    PnlAnforderMaxMin->setVisible(model_.MaxMinAnforderVisible());
    // Preset or Origin: the title and the key's name follow the parameter
    // family; the chosen item stays.
    const bool origin = model_.Caps().Origin;
    // "Origin" is set untranslated; otherwise the title captured in InitData comes back.
    rows_[bPreset].Title->setText(origin ? QStringLiteral("Origin") : presetTitle_);
    // Only the text of item 3 changes, so the row's current choice stays selected.
    rows_[bPreset].Type->setItemText(3, QString::fromStdString(
                                            origin ? translated("LblTxtOrTaste", "~OR-Taste")
                                                   : translated("LblTxtPreTaste", "~PRE-Taste")));
    fillStartStopItems();
    for (int r = 0; r < kBedienCount; ++r) showRow(static_cast<tBedien>(r));
    showRequestExtras();
    BedienInit = wasInit;
}

// A count of 4 means the button item is there. When it is removed, its text is kept in
// CbxStartStopTmpItem and later put back at 3 with data 3. An insert only happens after a removal,
// so the kept text is always set by then.
void BindingsTab::fillStartStopItems() {
    // "~Button" leaves and comes back at position 3, so item and value stay
    // equal in this list.
    QComboBox* box = rows_[bStartStop].Type;
    const bool has = box->count() == 4;
    if (model_.ButtonOffered() && !has) {
        box->insertItem(3, CbxStartStopTmpItem, 3);
    } else if (!model_.ButtonOffered() && has) {
        CbxStartStopTmpItem = box->itemText(3);
        box->removeItem(3);
    }
}

// findData maps the model's type value to an item. When no item carries it, for example after the
// button item was removed, the row shows item 0 ("Keine"). The model's key and switch values are
// used directly as list indices.
void BindingsTab::showRow(tBedien b) {
    RowControls& r = rows_[static_cast<std::size_t>(b)];
    const tBindingsModel::Row& m = model_.At(b);
    r.Panel->setVisible(model_.PanelVisible(b));
    const int typeItem = r.Type->findData(static_cast<int>(m.Type));
    r.Type->setCurrentIndex(typeItem >= 0 ? typeItem : 0);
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

// Reads the timer text currently shown, not the device value, so unsaved edits count too.
void BindingsTab::evaluateTimerHint() {
    const std::uint32_t ticks = d_.TimeStringToTicks(MEdAnforderTimer->text().toStdString());
    BtnAnfTimerMinTimeHint->setVisible(
        tBindingsModel::MinTimeHintShown(model_.TimerVisible(), model_.Caps().Link, eco(), ticks));
}

// An index of -1 counts as value 0. The model is updated and the whole tab shown again first. Only
// then, for an operator choice outside initialisation, the key or switch list that has just become
// visible is opened, so the operator can pick at once.
void BindingsTab::typeChanged(tBedien b, int index, bool byOperator) {
    QComboBox* type = rows_[static_cast<std::size_t>(b)].Type;
    const int value = index >= 0 ? type->itemData(index).toInt() : 0;
    const bool wasOffered = model_.KeyboardTargetOffered();
    model_.SetType(b, static_cast<tAnforderFkt>(value));
    CheckBedienFunctions();
    if (byOperator && !BedienInit) {
        RowControls& r = rows_[static_cast<std::size_t>(b)];
        if (r.Taste->isVisible()) r.Taste->showPopup();
        if (r.Switch->isVisible()) r.Switch->showPopup();
    }
    // Only a change in whether a keyboard target is offered concerns the other parts.
    if (wasOffered != model_.KeyboardTargetOffered()) tellBindings();
}

// Stays quiet before InitData and while the context is still initialising; the context's
// StartStopByButton is updated before the callback runs.
void BindingsTab::tellBindings() {
    if (!ctx_ || ctx_->Init) return;
    ctx_->StartStopByButton = !model_.KeyboardTargetOffered();
    if (ctx_->BindingsChanged) ctx_->BindingsChanged();
}

// The list is always reset to the model's key, so after a refused choice it goes back to the
// previous key instead of showing the refused one.
void BindingsTab::keyChosen(tBedien b, int index) {
    if (model_.ChooseKey(b, index) != tBindingsModel::Choice::Accepted)
        message(translated("LblMsgTasteBelegt", "~Taste schon belegt"));
    rows_[static_cast<std::size_t>(b)].Taste->setCurrentIndex(model_.At(b).Key);
}

// Same as for keys: after a refused switch, the list shows the model's switch again.
void BindingsTab::switchChosen(tBedien b, int index) {
    if (model_.ChooseSwitch(b, index) != tBindingsModel::Choice::Accepted)
        message(translated("LblMsgSwitchBelegt", "~Schalter schon belegt"));
    rows_[static_cast<std::size_t>(b)].Switch->setCurrentIndex(model_.At(b).Switch);
}

// The timer is live: the device requests at the new rate at once.
void BindingsTab::MEdAnforderTimerExit() {
    // Written straight into the device while the dialog is open. Writing the normalised text back
    // makes the field show exactly the ticks that were stored.
    if (!ctx_ || ctx_->Init) return;
    const std::uint32_t ticks = d_.TimeStringToTicks(MEdAnforderTimer->text().toStdString());
    ctx_->Device->AnforderTicksTimer = ticks;
    MEdAnforderTimer->setText(QString::fromStdString(d_.TicksToTimeString(ticks)));
    evaluateTimerHint();
}

// Runs on each keystroke. When the model's clamp changes the value, the text is replaced with the
// maximum time-out.
void BindingsTab::MEdAnforderTimeoutChange() {
    const std::uint32_t ticks = d_.TimeStringToTicks(MEdAnforderTimeout->text().toStdString());
    if (tBindingsModel::ClampRequestTimeout(ticks) != ticks)
        MEdAnforderTimeout->setText(
            QString::fromStdString(d_.TicksToTimeString(tBindingsModel::kMaxRequestTimeoutMs)));
}

// The model stores the bindings first, then the plain fields follow. A changed press count resets
// the current press number to 0; for example, a count going from 3 to 4 gives index 0.
// MaxMinAnforder is written only while its panel is visible, so a hidden checkbox never overwrites
// it.
void BindingsTab::GetData(EditDeviceContext& ctx) {
    tDevice& dev = *ctx.Device;
    model_.Store(dev.Bindings);
    dev.AnforderTicksTimer = d_.TimeStringToTicks(MEdAnforderTimer->text().toStdString());
    dev.AnforderCycle = RBtAnforderCycleNumber->isChecked();
    for (std::size_t i = 0; i < EdtAnforderCycleIdx.size(); ++i)
        dev.AnforderCycleIdx[i] = tBindingsModel::CycleIdxFromText(EdtAnforderCycleIdx[i]->text().toStdString());
    dev.SchalterCycleCount = tBindingsModel::SchalterNumberFromText(EdtSchalterCycleCount->text().toStdString());
    dev.SchalterCycleIdx = dev.SchalterCycleCount != schalterCycleCountMem_
                               ? 0
                               : tBindingsModel::SchalterNumberFromText(EdtSchalterCycleIdx->text().toStdString());
    if (model_.MaxMinAnforderVisible()) dev.MaxMinAnforder = CBxAnforderMaxMin->isChecked();
}

}  // namespace quorix
