/*
 * Builds the widgets of one device-list row by cloning each control of the window's hidden
 * template row onto a new panel in the rows' scroll area, and paints a row as selected or not.
 * CloneDeviceRow makes the panel first, since every later clone is handed it, then clones the
 * labels, lamps and images, then the function buttons into the tool panel, and the part and serial
 * number panel only when asked. Each function button reports its clicks through the caller's
 * function, passing itself, so one handler serves every button of every row.
 */
#include "ui/devicelist/DeviceRowWidgets.h"

#include <QFrame>
#include <QLabel>

#include "ui/devicelist/RowButtons.h"
#include "ui/devicelist/ui_TFrmMainBig.h"
#include "ui/widgets/ControlClones.h"
#include "ui/widgets/EndElision.h"
#include "ui/widgets/LedLamp.h"

namespace quorix {

namespace {

constexpr QColor kRowColour(214, 207, 207);
constexpr QColor kSelectedColour(255, 100, 100);

// Besides the palette colour this turns on background filling; without it a child widget does not
// paint its palette's window colour and the row would show its parent's background.
void setColour(QWidget& w, const QColor& c) {
    QPalette p = w.palette();
    p.setColor(QPalette::Window, c);
    w.setPalette(p);
    w.setAutoFillBackground(true);
}

// The function buttons in row order (see kRowButtonTags).
std::array<QPushButton*, kRowButtonCount> templateButtons(const Ui::TFrmMainBig& t) {
    // The order must match kRowButtonTags and the row's Buttons array: the template button at
    // index i becomes Buttons[i] and gets the i-th tag.
    return {t.BtnNullen, t.BtnNullenAna, t.BtnPreset, t.BtnAbsolut,  t.BtnMaxMin,  t.BtnMeister, t.BtnReset,
            t.BtnStart,  t.BtnStop,      t.BtnPause,  t.BtnStartTxt, t.BtnStopTxt, t.BtnSkip};
}

void cloneButtons(const Ui::TFrmMainBig& t, tPnlViewDevice& r,
                  const std::function<void(QPushButton&)>& onButton) {
    const auto tmplButtons = templateButtons(t);
    for (std::size_t i = 0; i < tmplButtons.size(); ++i) {
        QPushButton* button = CloneBitBtn(r.Panel, r.PnlWerkzeug, *tmplButtons[i]);
        r.Buttons[i] = button;
        // The clone takes the template's object name, and SetTag then gives it the tag of its
        // place, so a handler can tell the buttons apart.
        button->setObjectName(tmplButtons[i]->objectName());
        SetTag(*button, kRowButtonTags[i]);
        // The button is the connection's context, so the connection ends with the button; the
        // lambda holds its own copy of onButton, so the caller's function need not outlive this
        // call.
        QObject::connect(button, &QPushButton::clicked, button, [onButton, button] { onButton(*button); });
    }
}

void cloneIds(const Ui::TFrmMainBig& t, tPnlViewDevice& r) {
    QFrame* p = r.Panel;
    r.PnlSerNr = ClonePanel(p, p, *t.PnlSerNr);
    r.LblPartNrTitle = CloneLabel(p, r.PnlSerNr, *t.LblPartNrTitle);
    r.LblTeileNr = CloneLabel(p, r.PnlSerNr, *t.LblTeileNr);
    r.LblSerNrTitle = CloneLabel(p, r.PnlSerNr, *t.LblSerNrTitle);
    r.LblSerNr = CloneLabel(p, r.PnlSerNr, *t.LblSerNr);
}

}  // namespace

std::unique_ptr<tPnlViewDevice> CloneDeviceRow(const Ui::TFrmMainBig& t, int index, bool withIds,
                                               const std::function<void(QPushButton&)>& onButton) {
    auto row = std::make_unique<tPnlViewDevice>();
    tPnlViewDevice& r = *row;
    QWidget* box = t.ScrollBoxContents;
    r.Panel = ClonePanel(box, box, *t.PnlViewDevice);
    // Every row gets the template row's fixed size, whatever its texts hold.
    r.Panel->setFixedSize(t.PnlViewDevice->size());
    setColour(*r.Panel, kRowColour);
    r.Panel->hide();
    r.LstIndex = index;
    QFrame* p = r.Panel;
    r.LedState = CloneDXLed(p, p, *t.LedState);
    r.LblDevice = CloneLabel(p, p, *t.LblDevice);
    r.LedErrState = CloneDXLed(p, p, *t.LedErrState);
    r.LblName = CloneLabel(p, p, *t.LblName);
    r.LblTyp = CloneLabel(p, p, *t.LblTyp);
    r.LblIntf = CloneLabel(p, p, *t.LblIntf);
    r.LblState = CloneLabel(p, p, *t.LblState);
    r.PnlMw = CloneLabel(p, p, *t.PnlMw);
    r.LblAnforder = CloneLabel(p, p, *t.LblAnforder);
    r.LblNullenEtc = CloneLabel(p, p, *t.LblNullenEtc);
    r.LblBetaetigung = CloneLabel(p, p, *t.LblBetaetigung);
    r.LblDest = CloneLabel(p, p, *t.LblDest);
    r.ImgIntfType = CloneImage(p, p, *t.ImgIntfType);
    // The interface image starts with tag 0, the value of kRfTagUp and of the row's IntfTag
    // default.
    SetTag(*r.ImgIntfType, 0);
    r.PnlDeviceType = ClonePanel(p, p, *t.PnlDeviceType);
    r.ImgDeviceType = CloneImage(p, r.PnlDeviceType, *t.ImgDeviceType);
    r.ImgTimer = CloneImage(p, p, *t.ImgTimer);
    r.LblTimer = CloneLabel(p, p, *t.LblTimer);
    r.LblTime = CloneLabel(p, p, *t.LblTime);
    r.PnlAdditionals = CloneFlowPanel(p, p, *t.PnlAdditionals);
    r.PnlWerkzeug = ClonePanel(p, p, *t.PnlWerkzeug);
    r.PnlWerkzeug->hide();
    // A text longer than its place (a failure text, a box target) is cut at
    // its end with a mark and shows whole as the tool tip.
    for (QLabel* text : {r.LblName, r.LblTyp, r.LblIntf, r.LblState, r.LblAnforder, r.LblNullenEtc,
                         r.LblBetaetigung, r.LblDest, r.LblTimer})
        ElideAtEnd(*text);
    cloneButtons(t, r, onButton);
    // Without withIds the row's five id members stay null.
    if (withIds) cloneIds(t, r);
    return row;
}

void PaintRow(QFrame& panel, bool selected) {
    setColour(panel, selected ? kSelectedColour : kRowColour);
    panel.setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
}

}  // namespace quorix
