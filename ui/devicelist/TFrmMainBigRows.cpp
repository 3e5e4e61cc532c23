// The device list window's rows: what each shows of its device, refreshed
// as a whole or piece by piece by the main window's message handlers.

#include <QLabel>
#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/outputs/ExcelOutput.h"
#include "ui/devicelist/RowButtons.h"
#include "ui/devicelist/RowPictures.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/devicelist/ui_TFrmMainBig.h"
#include "ui/widgets/ControlClones.h"
#include "ui/widgets/LedLamp.h"

namespace quorix {

// Builds the snapshot that the row functions (ViewOfDevice, DestOf, FunkSymOf) read: data module
// texts, spreadsheet settings, the form's label captions, lookup callbacks and the virtual COM box
// states. With no data module it returns a default RowContext. The lambdas capture the data module
// by reference, so a context must not be kept after the data module is gone.
RowContext TFrmMainBig::RowContextNow() const {
    RowContext c;
    if (!DExists()) return c;
    TD& d = D();
    c.StrSchalter = d.Texts.StrSchalter;
    c.StrBetaetigung = d.Texts.StrBetaetigung;
    c.StrErrSteute = d.Texts.StrErrSteute;
    c.StrErrNotAssigned = d.Texts.StrErrNotAssigned;
    c.StrAnforder = d.Texts.StrAnforder;
    c.StrMwZielAppl = d.Texts.StrMwZielAppl;
    c.Messplatz = d.Messplatz();
    c.XlsGlobSlct = d.XlsGlobSlct;
    c.XlsGlobVorlageSlct = d.XlsGlobVorlageSlct;
    c.XlsGlobVorlage = d.XlsGlobVorlage;
    c.XlsGlobFile = d.XlsGlobFile;
    c.ColInNum = d.Settings.MwXlsColInNum;
    c.SteuteReceiverPresent = d.SteuteReceiverPresent();
    // Captions are read from the form's labels as they stand now, so row texts follow whatever
    // language the form currently shows.
    const auto cap = [](const QLabel* l) { return l->text().toStdString(); };
    c.LblTxtAnforderung = cap(ui_->LblTxtAnforderung);
    c.LblTxtTimer = cap(ui_->LblTxtTimer);
    c.LblTxtGlobal = cap(ui_->LblTxtGlobal);
    c.LblTxtButton = cap(ui_->LblTxtButton);
    c.LblTxtNullen = cap(ui_->LblTxtNullen);
    c.LblTxtNullenAna = cap(ui_->LblTxtNullenAna);
    c.LblTxtPreset = cap(ui_->LblTxtPreset);
    c.LblTxtAbsolut = cap(ui_->LblTxtAbsolut);
    c.LblTxtMaxMin = cap(ui_->LblTxtMaxMin);
    c.LblTxtSkip = cap(ui_->LblTxtSkip);
    c.LblTxtOR = cap(ui_->LblTxtOR);
    c.LblTxtPRE = cap(ui_->LblTxtPRE);
    // The captions the data module translated with its texts (again at a
    // change of the language).
    c.TasteText = [&d](int key) { return d.Texts.TasteText(key); };
    c.GetNameToSerNr = [&d](const std::string& serNr) { return d.Dispatch().GetNameToSerNr(serNr); };
    c.TicksToTimeString = [&d](std::uint32_t ms) { return d.TicksToTimeString(ms); };
    c.XlsBookReached = [&d](const std::string& bookId) { return d.ExcelOutput().XlsBookReached(bookId); };
    // Language block: FrmMainBig
    c.StrNextFreeCell = Translate("~nächste freie Zelle");
    c.NowMs = d.DeviceClock().nowMs();
    // The box type names as the box settings list them.
    static const std::array<const char*, 2> boxTypeNames{"Vex60 Zorv-Box", "LN-KO-VAL-Box"};
    // Each box slot gets its active flag, its created flag, its COM setting and a type name. A
    // type index outside 0..1 gets an empty name instead of reading past the table: type 1 gives
    // "LN-KO-VAL-Box", type 2 gives "".
    for (std::size_t b = 0; b < c.Boxes.size(); ++b) {
        const int type = static_cast<int>(d.Settings.VirtualComBoxType[b]);
        c.Boxes[b] = {d.Settings.VirtualComActive[b], d.VirtualComCreated[b], d.Settings.VirtualCom[b],
                      type >= 0 && type < static_cast<int>(boxTypeNames.size())
                          ? boxTypeNames[static_cast<std::size_t>(type)]
                          : ""};
    }
    return c;
}

// Rebuilds one whole row from ViewOfDevice and ignores an index outside rows_. If the row's
// LstDeviceIndex no longer names a valid device, the row only gets the missing-device text and an
// off timer, and its other widgets keep their last contents.
void TFrmMainBig::RefreshViewDevice(int viewDeviceIndex) {
    if (viewDeviceIndex < 0 || static_cast<std::size_t>(viewDeviceIndex) >= rows_.size()) return;
    tPnlViewDevice& r = *rows_[static_cast<std::size_t>(viewDeviceIndex)];
    if (!ValidDevice(r.LstDeviceIndex)) {
        const RowView v = MissingDeviceView();
        r.LblDevice->setText(QString::fromStdString(v.device));
        r.ImgTimer->setPixmap(TimerPixmap(false));
        SetTag(*r.ImgTimer, 0);
        return;
    }
    tDevice& dev = D().LstDevices.At(r.LstDeviceIndex);
    // A device without a description looks up its picture as device id 0.
    const int deviceId = dev.DeviceDescr ? dev.DeviceDescr->Data.DeviceId : 0;
    const RowView v =
        ViewOfDevice(dev, RowContextNow(), pictures_.OnePictureType(dev.InterfaceType_, deviceId), r.IntfTag);
    // A description with exactly one picture shows it; the device's stored
    // type stays what the engine knows (a display refresh writes no device
    // data the station file and the type settings are read from).
    r.LblDevice->setText(QString::fromStdString(v.device));
    r.LblName->setText(QString::fromStdString(v.name));
    r.LblTyp->setText(QString::fromStdString(v.typ));
    r.LblIntf->setText(QString::fromStdString(v.intf));
    // Lays out and enables the row's tool buttons for this device before the interface picture and
    // tag are written.
    HandleAdditionals(viewDeviceIndex);
    // The tag is kept both in the row and on the picture widget; RefreshFunkSym passes r.IntfTag
    // back to FunkSymOf to decide whether the picture must change.
    r.IntfTag = v.intfTag;
    SetTag(*r.ImgIntfType, v.intfTag);
    r.ImgIntfType->setPixmap(IntfPixmap(v.intfPicture));
    r.ImgIntfType->setEnabled(v.intfEnabled);
    // Only an error the view reports is written; otherwise the row keeps its last state text and
    // lamp. showError stores it but holds it back while the spreadsheet wait is shown.
    if (v.hasError) showError(r, v.error);
    if (v.switchPicture)
        r.ImgDeviceType->setPixmap(switchSmall_.isNull() ? SwitchPixmap() : switchSmall_);
    else
        r.ImgDeviceType->setPixmap(
            QPixmap::fromImage(pictures_.Small(pictures_.DeviceTypeListIdx(v.pictureType))));
    const AnforderView& a = v.anforder;
    r.LblAnforder->setText(QString::fromStdString(a.anforder));
    r.LblAnforder->setVisible(a.anforderVisible);
    r.LblBetaetigung->setText(QString::fromStdString(a.betaetigung));
    r.LblBetaetigung->setVisible(a.betaetigungVisible);
    r.LblNullenEtc->setText(QString::fromStdString(a.nullenEtc));
    r.LblNullenEtc->setVisible(a.nullenEtcVisible);
    r.ImgTimer->setVisible(a.timerVisible);
    r.LblTimer->setVisible(a.timerVisible);
    r.LblTime->setVisible(a.timerVisible);
    r.LblTimer->setText(QString::fromStdString(a.timer));
    r.LblTime->setText(QString::fromStdString(a.time));
    r.ImgTimer->setPixmap(TimerPixmap(a.timerOn));
    // Tag 1 means timer on and 0 means off, the same coding RefreshTimerOnOff uses.
    SetTag(*r.ImgTimer, a.timerOn ? 1 : 0);
    // The third button's caption changes only when the view supplies one; an empty caption leaves
    // the previous text in place.
    if (!a.presetCaption.empty()) r.Buttons[2]->setText(QString::fromStdString(a.presetCaption));
    r.LblDest->setText(QString::fromStdString(v.dest));
    r.LblDest->setVisible(v.destVisible);
}

// The request text is part of the full row view, so the whole row is rebuilt.
void TFrmMainBig::RefreshAnforderTxt(int viewDeviceIndex) {
    RefreshViewDevice(viewDeviceIndex);
}

// device is an index into LstDevices; RowOfDevice gives null when no row shows it, and r->LstIndex
// is that row's own index.
void TFrmMainBig::RefreshDeviceType(int device) {
    if (tPnlViewDevice* r = RowOfDevice(device)) RefreshViewDevice(r->LstIndex);
}

void TFrmMainBig::RefreshLblDest(int device) {
    tPnlViewDevice* r = RowOfDevice(device);
    // Only gauges show a destination; for other devices the label is left unchanged.
    if (!r || !D().LstDevices.At(device).IsGauge()) return;
    r->LblDest->setText(QString::fromStdString(DestOf(D().LstDevices.At(device), RowContextNow())));
}

void TFrmMainBig::RefreshMwStr(int device) {
    tPnlViewDevice* r = RowOfDevice(device);
    if (!r) return;
    const tDevice& dev = D().LstDevices.At(device);
    // A trailing space is appended. The text is compared first so that a repeated measured value
    // does not set the panel again.
    const QString text = QString::fromStdString(dev.ActMesswertStr + " ");
    if (r->PnlMw->text() != text) r->PnlMw->setText(text);
    // For a switch the request label shows the cycle progress, e.g. index 3 of 10 gives
    // StrBetaetigung followed by ": 3/10".
    if (dev.DeviceDescr && dev.DeviceDescr->Data.DeviceClass == dcSchalter)
        r->LblAnforder->setText(QString::fromStdString(D().Texts.StrBetaetigung + ": " +
                                                       std::to_string(dev.SchalterCycleIdx) + "/" +
                                                       std::to_string(dev.SchalterCycleCount)));
}

// The display is always stored as the row's Error, so that the end of a spreadsheet wait can show
// the latest one.
void TFrmMainBig::showError(tPnlViewDevice& r, const ErrorDisplay& e) {
    r.Error = e;
    // An answer's "OK" that comes while the value still waits must not
    // say it was delivered: it shows when the wait ends.
    if (r.SpreadsheetWaiting) return;
    showState(r, e);
}

// Paints the text and lamp without storing them in the row.
void TFrmMainBig::showState(tPnlViewDevice& r, const ErrorDisplay& e) {
    r.LblState->setText(QString::fromStdString(e.text));
    r.LedErrState->setColor(LampQColor(e.colour));
    r.LedErrState->setActive(e.on);
    r.LedErrState->setFlashing(e.flashing);
}

// ApplyErrorMsg merges the row's current display with the error code and the device's error text.
// For codes of 100 or more, an unchanged result is skipped; codes below 100 are shown again even
// when unchanged. For example, error 120 twice paints once, and error 5 twice paints twice.
void TFrmMainBig::RefreshErrorMsg(int device, int error) {
    tPnlViewDevice* r = RowOfDevice(device);
    if (!r) return;
    const ErrorDisplay next = ApplyErrorMsg(r->Error, error, D().LstDevices.At(device).GetErrorTxt());
    if (next == r->Error && error >= 100) return;
    showError(*r, next);
}

// Only a change of the waiting state acts; repeated calls with the same value are ignored. Ending
// the wait shows whatever Error showError stored meanwhile, so an "OK" that arrived during the
// wait appears now.
void TFrmMainBig::RefreshSpreadsheetWaiting(int device, bool waiting) {
    tPnlViewDevice* r = RowOfDevice(device);
    if (!r || r->SpreadsheetWaiting == waiting) return;
    r->SpreadsheetWaiting = waiting;
    if (!waiting) {
        showState(*r, r->Error);
        return;
    }
    // Language block: FrmMainBig
    const std::string text = Translate("~Warte auf die Tabellenkalkulation …");
    // A green lamp that flashes: nothing failed, nothing delivered yet.
    showState(*r, ErrorDisplay{text, LampColour::Green, true, true});
}

// The state code is not used; the text comes from the device's GetStateTxt and goes through
// showError like an error.
void TFrmMainBig::RefreshStateMsg(int device, int /*state*/) {
    if (tPnlViewDevice* r = RowOfDevice(device))
        showError(*r, ApplyStateMsg(D().LstDevices.At(device).GetStateTxt()));
}

// States beyond lsYELLOW_Flash are ignored, because the state indexes the LedStateFlash and
// LedStateColor tables. Every accepted state makes the lamp visible and active.
void TFrmMainBig::RefreshLed(int device, tLedState state) {
    tPnlViewDevice* r = RowOfDevice(device);
    if (!r || state > lsYELLOW_Flash) return;
    r->LedState->setFlashing(LedStateFlash[state]);
    r->LedState->setVisible(true);
    const std::uint32_t rgb = LedColorToRgb(LedStateColor[state]);
    r->LedState->setColor(QColor::fromRgb(rgb));
    r->LedState->setActive(true);
}

// Acts only for radio interface kinds. CtrlAdditionals first sets button enablement from the
// connection. FunkSymOf compares against the stored tag: the picture is replaced only when it
// changed, but the tag is always stored.
void TFrmMainBig::RefreshFunkSym(int device, int state) {
    tPnlViewDevice* r = RowOfDevice(device);
    if (!r) return;
    tDevice& dev = D().LstDevices.At(device);
    if (!IsRadioKind(dev.InterfaceType_)) return;
    CtrlAdditionals(r->LstIndex);
    const FunkSym f = FunkSymOf(dev, r->IntfTag, static_cast<tLedState>(state), dev.IsOpen.load(),
                                RowDeviceConnected(dev), RowDeviceActive(dev, RowContextNow()), false);
    if (f.changed) r->ImgIntfType->setPixmap(IntfPixmap(f.picture));
    if (f.timerOff) r->ImgTimer->setPixmap(TimerPixmap(false));
    r->IntfTag = f.tag;
    SetTag(*r->ImgIntfType, f.tag);
}

void TFrmMainBig::RefreshAnforderTime(int device) {
    tPnlViewDevice* r = RowOfDevice(device);
    if (!r) return;
    const tDevice& dev = D().LstDevices.At(device);
    // The remaining time runs to the next request tick plus 500 ms, or 0 once that is past. For
    // example, a tick of 10000 with now at 8000 shows 2500 ms.
    const std::uint64_t now = D().DeviceClock().nowMs();
    const std::uint64_t due = dev.NextAnforderTick.load() + 500;
    r->LblTime->setText(QString::fromStdString(
        D().TicksToTimeString(due > now ? static_cast<std::uint32_t>(due - now) : 0u)));
}

void TFrmMainBig::RefreshTimerOnOff(int device, bool on) {
    tPnlViewDevice* r = RowOfDevice(device);
    if (!r) return;
    // The tag mirrors the picture, so other code can read the timer state from the widget.
    r->ImgTimer->setPixmap(TimerPixmap(on));
    SetTag(*r->ImgTimer, on ? 1 : 0);
}

void TFrmMainBig::RefreshId(int device) {
    tPnlViewDevice* r = RowOfDevice(device);
    // Rows built without a serial number panel are skipped.
    if (!r || !r->PnlSerNr) return;
    const tDevice& dev = D().LstDevices.At(device);
    const IdDisplay id = IdOf(dev.IdTeileNr.load(), dev.IdSerienNr.load(), dev.IdReaded.load());
    r->LblTeileNr->setText(QString::fromStdString(id.teileNr));
    r->LblSerNr->setText(QString::fromStdString(id.serNr));
    // Colours a label's text through the WindowText role of its palette.
    const auto paint = [](QLabel* l, IdColour c) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, IdQColor(c));
        l->setPalette(p);
    };
    paint(r->LblTeileNr, id.teileNrColour);
    paint(r->LblSerNr, id.serNrColour);
}

// First every button goes back to the tool panel and is shown there. Then, for a valid device, the
// buttons ShownRowButtons flags move into the additionals panel. A row without a valid device
// hides that panel.
void TFrmMainBig::HandleAdditionals(int viewDeviceIndex) {
    tPnlViewDevice* r = Row(viewDeviceIndex);
    if (!r) return;
    for (QPushButton* b : r->Buttons) {
        b->setParent(r->PnlWerkzeug);
        b->show();
    }
    if (!ValidDevice(r->LstDeviceIndex)) {
        r->PnlAdditionals->hide();
        return;
    }
    const auto shown = ShownRowButtons(D().LstDevices.At(r->LstDeviceIndex));
    // In the order of the table, two to a column.
    int count = 0;
    // The cell size comes from the last button, with a 1-pixel gap. Shown buttons 0, 1, 2 and 3
    // land at (0,0), (0,h+1), (w+1,0) and (w+1,h+1).
    const int w = r->Buttons.back()->width();
    const int h = r->Buttons.back()->height();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i]) continue;
        QPushButton* b = r->Buttons[i];
        b->setParent(r->PnlAdditionals);
        b->move((count / 2) * (w + 1), (count % 2) * (h + 1));
        b->show();
        ++count;
    }
    // With no flagged button the panel is hidden. Otherwise its width comes from AdditionalsWidth
    // and the buttons' enablement is set.
    r->PnlAdditionals->setVisible(count > 0);
    if (count > 0) {
        r->PnlAdditionals->resize(AdditionalsWidth(count, w), r->PnlAdditionals->height());
        CtrlAdditionals(viewDeviceIndex);
    }
}

// Enables all of the row's buttons, wherever they sit, only when the row's device is valid and
// connected; otherwise it disables them all.
void TFrmMainBig::CtrlAdditionals(int viewDeviceIndex) {
    tPnlViewDevice* r = Row(viewDeviceIndex);
    if (!r) return;
    const bool connected =
        ValidDevice(r->LstDeviceIndex) && RowDeviceConnected(D().LstDevices.At(r->LstDeviceIndex));
    for (QPushButton* b : r->Buttons) b->setEnabled(connected);
}

// For each row with a valid Steute device: state 1 means the receiver is missing, giving a red
// lamp with StrErrSteute and an inactive radio picture. Any other state gives a green "OK" and the
// radio-on picture. The display goes through showError, so during a spreadsheet wait it is only
// stored.
void TFrmMainBig::HandleSteuteError(int state) {
    if (!DExists()) return;
    for (auto& r : rows_) {
        if (!ValidDevice(r->LstDeviceIndex) ||
            D().LstDevices.At(r->LstDeviceIndex).InterfaceType_ != itSteute)
            continue;
        const bool missing = state == 1;
        showError(*r, missing ? ErrorDisplay{D().Texts.StrErrSteute, LampColour::Red, true, false}
                              : ErrorDisplay{"OK", LampColour::Green, true, false});
        r->IntfTag = missing ? kRfTagInactive : kRfTagOn;
        SetTag(*r->ImgIntfType, r->IntfTag);
        r->ImgIntfType->setPixmap(IntfPixmap(missing ? IntfPicture::RfUpInactiv : IntfPicture::RfOn));
    }
}

}  // namespace quorix
