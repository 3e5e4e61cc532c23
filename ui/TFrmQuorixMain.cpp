/*
 * Builds the small main window and routes its Qt events into the shared MainLifecycle and
 * WindowMessageDispatcher. Posted window messages arrive as a custom event and go to the
 * dispatcher, which calls the MainWindowHandlers overrides here; most of them write the handler
 * name and the message's wParam and lParam to the diagnostic log. The LifecycleHost overrides let
 * the lifecycle drive the timers, dialogs and panels, and the start timer's ticks feed
 * lifecycle_.startTimerTick. formCreate runs after construction, and a close goes through the
 * lifecycle's closeQuery and close before it is accepted.
 */
#include "ui/TFrmQuorixMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "foundation/WindowMessages.h"
#include "ui/TFrmDiag.h"
#include "ui/WindowMessageEvent.h"

namespace quorix {

// Member order matters: lifecycle_ is built before dispatcher_, whose callback reads
// lifecycle_.dispatchState on each dispatch; the widgets get this window as parent, so Qt deletes
// them with it.
TFrmQuorixMain::TFrmQuorixMain(MainLoop& loop, DiagLog& diag, MainLifecycle::EngineFactory makeEngine,
                               MainLifecycle::DeviceListFactory makeDeviceList)
    : QWidget(nullptr),
      PnlMw(new QLabel(QStringLiteral("--.-- "), this)),
      LblDev(new QLabel(QStringLiteral("Hier Doppelklicken"), this)),
      PnlInit(new QLabel(QStringLiteral("INIT"), this)),
      PnlBottom(new QWidget(this)),
      loop_(loop),
      diag_(diag),
      poster_(this),
      lifecycle_(*this, diag, std::move(makeEngine), std::move(makeDeviceList)),
      dispatcher_(*this, [this] { return lifecycle_.dispatchState(); }) {
    // The class name the single-instance lookup of other platforms used.
    setObjectName(QStringLiteral("TfrmQuorixMain"));
    setWindowTitle(QStringLiteral(" Quorix"));
    setToolTip(QStringLiteral("Hier Doppelklicken"));

    // PnlMw carries the value text set by setValueText, starting as "--.-- ".
    PnlMw->setObjectName(QStringLiteral("PnlMw"));
    PnlMw->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont valueFont(QStringLiteral("Arial"));
    valueFont.setBold(true);
    valueFont.setPixelSize(21);
    PnlMw->setFont(valueFont);
    PnlMw->setAutoFillBackground(true);
    QPalette pal = PnlMw->palette();
    pal.setColor(QPalette::Window, QColor(240, 238, 142));
    PnlMw->setPalette(pal);
    PnlMw->setFrameShape(QFrame::Panel);
    PnlMw->setFrameShadow(QFrame::Sunken);

    LblDev->setObjectName(QStringLiteral("LblDev"));
    QFont devFont = LblDev->font();
    devFont.setBold(true);
    LblDev->setFont(devFont);
    LblDev->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // LblDev stays hidden until showMainBig or showDeviceLabel shows it.
    LblDev->hide();

    PnlInit->setObjectName(QStringLiteral("PnlInit"));
    PnlInit->setAlignment(Qt::AlignCenter);
    PnlInit->hide();

    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    PnlBottom->setFixedHeight(40);

    auto* top = new QHBoxLayout;
    top->addWidget(PnlMw, 1);
    top->addWidget(PnlInit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(LblDev);
    layout->addLayout(top, 1);
    layout->addWidget(PnlBottom);
    resize(262, 149);

    // Both timers tick once a second but stay idle until startStartTimer or startControlTimer
    // starts them.
    TimerStart.setInterval(1000);
    TimerCtrl.setInterval(1000);
    QObject::connect(&TimerStart, &QTimer::timeout, this, [this] { lifecycle_.startTimerTick(); });
}

// Detaching here covers a window destroyed without a finished close; closeEvent and endSession may
// already have detached.
TFrmQuorixMain::~TFrmQuorixMain() {
    poster_.detach();
}

void TFrmQuorixMain::formCreate(const CommandLineSwitches& switches, const DataFolderPaths& paths,
                                const AskUsePublicDir& ask) {
    // If create throws, the layout below is not changed and the exception reaches the caller.
    lifecycle_.create(switches, paths, ask);
    if (lifecycle_.OnlyInit) {
        // Switch I: only the "INIT" mark shows until the program ends.
        PnlBottom->hide();
        LblDev->hide();
        PnlInit->show();
        // The window shrinks to the value row, the panel's preferred height plus 8 pixels, and
        // keeps its width.
        resize(width(), PnlMw->sizeHint().height() + 8);
    }
}

bool TFrmQuorixMain::event(QEvent* e) {
    // Posted window messages are consumed here and never reach QWidget::event; returning true
    // marks them handled.
    if (e->type() == WindowMessageEvent::eventType()) {
        dispatcher_.dispatch(static_cast<WindowMessageEvent*>(e)->message());
        return true;
    }
    return QWidget::event(e);
}

void TFrmQuorixMain::closeEvent(QCloseEvent* e) {
    // After the end of the session (or a finished close) the window only
    // goes: no question and no further close step. Qt's quit also closes
    // every window, which must not ask anything once the session ends.
    if (lifecycle_.Closing && !lifecycle_.CloseSema) {
        e->accept();
        return;
    }
    // Either call returning false keeps the window open; close is only reached once closeQuery
    // returned true.
    if (!lifecycle_.closeQuery() || !lifecycle_.close()) {
        e->ignore();
        return;
    }
    e->accept();
    // The poster is detached first; onClosed_ runs last, when nothing of the close remains.
    poster_.detach();
    if (diagWindow_) diagWindow_->close();
    if (onClosed_) onClosed_();
}

void TFrmQuorixMain::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double-click opens the big view only after start-up took its first step and not during a
    // close; the event is passed on either way.
    if (lifecycle_.StartStep > 0 && !lifecycle_.Closing) {
        lifecycle_.WasEditing = true;
        showMainBig();
    }
    QWidget::mouseDoubleClickEvent(e);
}

void TFrmQuorixMain::bringToFront() {
    // During a close a second start cannot bring the window back; a minimised or hidden window is
    // restored before being raised.
    if (lifecycle_.Closing) return;
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
}

void TFrmQuorixMain::endSession() {
    lifecycle_.endSession();
    poster_.detach();
}

void TFrmQuorixMain::showDiagWindow() {
    if (diagWindow_) diagWindow_->show();
}

bool TFrmQuorixMain::diagWindowVisible() const {
    return diagWindow_ && diagWindow_->isVisible();
}

void TFrmQuorixMain::hideInitPanel() {
    PnlInit->hide();
}

// Appends to the current title, so calls accumulate: " - Test" gives " Quorix - Test".
void TFrmQuorixMain::appendCaption(const std::string& text) {
    setWindowTitle(windowTitle() + QString::fromStdString(text));
}

// Without a device list only the label with "..." appears.
void TFrmQuorixMain::showMainBig() {
    LblDev->setText(QStringLiteral("..."));
    LblDev->show();
    if (lifecycle_.deviceList()) lifecycle_.deviceList()->Show();
}

void TFrmQuorixMain::setValueText(const std::string& text) {
    PnlMw->setText(QString::fromStdString(text));
}

void TFrmQuorixMain::showDeviceLabel() {
    LblDev->show();
}

void TFrmQuorixMain::clickRadioButton() {
    diag_.AddDetail("Radio button: no radio devices yet");
}

void TFrmQuorixMain::setStayOnTop() {
    // Read before the flag change, because setWindowFlag hides the window and isVisible would then
    // be false.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing the flags hides the window.
    if (wasVisible) show();
}

void TFrmQuorixMain::minimiseToTray() {
    // Without a tray icon the window is minimised the ordinary way.
    showMinimized();
}

void TFrmQuorixMain::pumpFor(std::chrono::milliseconds duration) {
    loop_.pumpFor(duration);
}

// Yes is the default; any answer other than Yes or No, such as Escape, becomes Cancel.
CloseAnswer TFrmQuorixMain::askSaveSettings() {
    const auto answer =
        QMessageBox::question(this, windowTitle(), QStringLiteral("Aktuelle Einstellungen Speichern?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) return CloseAnswer::Yes;
    if (answer == QMessageBox::No) return CloseAnswer::No;
    return CloseAnswer::Cancel;
}

// Anything but Yes returns false.
bool TFrmQuorixMain::askQuit() {
    return QMessageBox::question(this, windowTitle(), QStringLiteral("Quorix beenden?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void TFrmQuorixMain::showBoxInUse() {
    QMessageBox::warning(
        this, windowTitle(),
        QStringLiteral("Virtuelle Interfacebox bereits belegt!\r\nVerbindung zuerst trennen"));
}

// Bound to this window, so the queued close is dropped if the window is deleted before the loop
// runs it.
void TFrmQuorixMain::requestClose() {
    // Out of the start timer's tick, so the close never runs inside a step.
    QTimer::singleShot(0, this, [this] { close(); });
}

// Writes one detail line such as "Msg_NewMw 3 0": handler name, wParam, lParam.
void TFrmQuorixMain::pending(const char* handler, const WindowMessage& m) {
    diag_.AddDetail(std::string(handler) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
}

void TFrmQuorixMain::Msg_NewMw(const WindowMessage& m) {
    pending("Msg_NewMw", m);
}
void TFrmQuorixMain::Msg_ErrorMsg(const WindowMessage& m) {
    pending("Msg_ErrorMsg", m);
}
void TFrmQuorixMain::Msg_LedState(const WindowMessage& m) {
    pending("Msg_LedState", m);
}
void TFrmQuorixMain::RefreshAnforderTime(const WindowMessage& m) {
    pending("RefreshAnforderTime", m);
}
void TFrmQuorixMain::RefreshTimerOnOff(const WindowMessage& m) {
    pending("RefreshTimerOnOff", m);
}
void TFrmQuorixMain::RefreshFunkSym(const WindowMessage& m) {
    pending("RefreshFunkSym", m);
}
void TFrmQuorixMain::FunkConnected(const WindowMessage& m) {
    pending("FunkConnected", m);
}
void TFrmQuorixMain::RefreshId(const WindowMessage& m) {
    pending("RefreshId", m);
}
void TFrmQuorixMain::RefreshDeviceParams(const WindowMessage& m) {
    pending("RefreshDeviceParams", m);
}
void TFrmQuorixMain::Msg_SchrittZurueck(const WindowMessage& m) {
    pending("Msg_SchrittZurueck", m);
}
void TFrmQuorixMain::RefreshDeviceType(const WindowMessage& m) {
    pending("RefreshDeviceType", m);
}
void TFrmQuorixMain::RefreshStateMsg(const WindowMessage& m) {
    pending("RefreshStateMsg", m);
}
void TFrmQuorixMain::HandleAntMessage(const WindowMessage& m) {
    pending("HandleAntMessage", m);
}
void TFrmQuorixMain::HandleFM2Message(const WindowMessage& m) {
    pending("HandleFM2Message", m);
}
void TFrmQuorixMain::HandleBlueDatMessage(const WindowMessage& m) {
    // The debug line comes before the common detail line.
    diag_.AddDebug("BD-Message: " + std::to_string(m.wParam));
    pending("HandleBlueDatMessage", m);
}
void TFrmQuorixMain::HandleSteuteMessage(const WindowMessage& m) {
    pending("HandleSteuteMessage", m);
}
void TFrmQuorixMain::HandleSteuteError(const WindowMessage& m) {
    pending("HandleSteuteError", m);
}
void TFrmQuorixMain::Msg_WinKey(const WindowMessage& m) {
    pending("Msg_WinKey", m);
}
void TFrmQuorixMain::TrayIcon(const WindowMessage& m) {
    // Only a left-button press on the tray icon raises the window; other mouse messages are
    // ignored.
    if (m.lParam == WM_LBUTTONDOWN) bringToFront();
}
void TFrmQuorixMain::TrayRestore(const WindowMessage&) {
    bringToFront();
}

}  // namespace quorix
