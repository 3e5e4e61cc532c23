#include "ui/devicelist/TFrmMainBig.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>

#include "engine/datamodule/TD.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/dispatch/ValueDispatch.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "foundation/MessageBoxes.h"
#include "links/ant/AntDevice.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/common/ThreadsSuspended.h"
#include "links/fm2/FM2Device.h"
#include "ui/devicelist/DeviceRowWidgets.h"
#include "ui/devicelist/FlagGuard.h"
#include "ui/devicelist/QtVirtualKeys.h"
#include "ui/devicelist/RowButtons.h"
#include "ui/devicelist/RowPictures.h"
#include "ui/devicelist/ui_TFrmMainBig.h"
#include "ui/language/TMultiLang.h"
#include "ui/widgets/ControlClones.h"
#include "ui/widgets/LedLamp.h"
#include "ui/widgets/ScreenPlace.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {

namespace {

// The help page of the device list.
constexpr std::uint32_t kHelpContext = 66048;

}  // namespace

TFrmMainBig::TFrmMainBig(QWidget* parent, HotplugSource hotplug)
    : QWidget(parent, Qt::Window),
      TimerSrchDevices(nullptr, std::move(hotplug)),
      ui_(std::make_unique<Ui::TFrmMainBig>()),
      size_(*this),
      rebuild_(DeviceSetRebuild::Steps{
          .notice = [this] { ShowConfigInfo(); },
          .watchOff =
              [this] {
                  const bool wasOn = TimerSrchDevices.isActive();
                  TimerSrchDevices.stop();
                  return wasOn;
              },
          .watchOn = [this] { TimerSrchDevices.start(); },
          .clear = [this] { ClearDevices(true); },
          .build = [this] { GetDevices(); },
          .start = [this] { startAfterRebuild(); },
          .closeHolders = [this] { closeDeviceDialogs(); },
          .log =
              [this](const std::string& what) {
                  // The notice goes at its time even so.
                  WaitForStartReady = false;
                  FrmDiag().AddLog(what);
              },
      }) {
    ui_->setupUi(this);
    ui_->PnlViewDevice->hide();
    ui_->PnlTexte->hide();
    ui_->BtnMaxMin->setText(QStringLiteral("Max\nMin"));
    placeHeaderOverRows();
    menu_.Create();
    TimerSrchDevices.setInterval(200);
    connect(&TimerSrchDevices, &HardwareWatchTimer::timeout, this, [this] { TimerSrchDevicesTimer(); });
    connect(&TimerSrchDevices, &HardwareWatchTimer::blink, this, [this] { BlinkUsbLamp(); });
    TimerSrchDevices.setLamp(ui_->LedUSB);
    TimerInfo.setInterval(1000);
    connect(&TimerInfo, &QTimer::timeout, this, [this] { TimerInfoTimer(); });
    connect(ui_->ImgHelp, &QToolButton::clicked, this, [] {
        if (DExists()) D().ShowHelp(kHelpContext);
    });
}

void TFrmMainBig::placeHeaderOverRows() {
    // The rows start at the left edge as the column titles do, so the list
    // needs no horizontal scroll bar once the window is as wide as a row.
    QLayout* rows = ui_->ScrollBoxContents->layout();
    const QMargins m = rows->contentsMargins();
    rows->setContentsMargins(0, m.top(), 0, m.bottom());
    // The column titles scroll sideways with the rows: they sit in a view
    // of their own, without scroll bars, that follows the rows' position.
    auto* header = new QScrollArea(this);
    header->setObjectName(QStringLiteral("HeaderScroll"));
    header->setFrameShape(QFrame::NoFrame);
    header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header->setWidgetResizable(true);
    header->setFixedHeight(ui_->PnlHeaders->minimumHeight());
    header->setFocusPolicy(Qt::NoFocus);
    auto* main = static_cast<QBoxLayout*>(layout());
    const int at = main->indexOf(ui_->PnlHeaders);
    main->removeWidget(ui_->PnlHeaders);
    header->setWidget(ui_->PnlHeaders);
    main->insertWidget(at, header);
    // As wide as the rows' area needs: a row, the frame and the vertical
    // scroll bar beside the rows.
    ui_->PnlHeaders->setMinimumWidth(ui_->PnlViewDevice->width() + 2 * ui_->ScrollBox->frameWidth() +
                                     ui_->ScrollBox->verticalScrollBar()->sizeHint().width());
    connect(ui_->ScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, header->horizontalScrollBar(),
            &QScrollBar::setValue);
}

TFrmMainBig::~TFrmMainBig() {
    if (messageBoxes_) WaitGate::main().setRefused(nullptr);
    if (DExists()) D().SetBlueDatReceiversChanged({});
    size_.WriteToPgIni();
}

void TFrmMainBig::setMessageBoxes(MessageBoxes* boxes) {
    messageBoxes_ = boxes;
    // Whatever the gate refuses (here, in the main window, in a dialog), the
    // operator is told in the program's language what the program waits for
    // and that the action was not done.
    WaitGate::main().setRefused(
        boxes ? WaitGate::Refused([this](WaitGate::Action, const std::string& waitingFor) {
            if (!messageBoxes_ || !DExists()) return;
            const tTranslator& t = D().Translator();
            // Language block: MESSAGE
            messageBoxes_->MsgBox(0, "MESSAGE", "~Das Programm wartet noch:",
                                  "\n" + t.Translate(waitingFor, "MESSAGE") + "\n" +
                                      t.Translate("~Bitte den Vorgang danach wiederholen.", "MESSAGE"),
                                  msgbox::kOk | msgbox::kIconInformation);
        })
              : WaitGate::Refused());
}

void TFrmMainBig::setIniName(std::function<std::string()> iniName) {
    size_.setIniName(std::move(iniName));
}

void TFrmMainBig::FormCreate() {
    if (multiLang_) multiLang_->TranslateForm(*this);
    // The readme is named as the language chosen at the last start has it.
    Program().ReadmeCaption();
    SelectedViewDevice = 0;
    // Keys and clicks of every window of the program pass here first.
    qApp->installEventFilter(&input_);
    LoadDeviceTypes();
    // The program folder may bring its own switch picture (both files, as
    // the device pictures come in pairs).
    if (!programDir_.empty()) {
        const auto file = [this](const char* name) {
            return QString::fromStdString((programDir_ / name).string());
        };
        if (QFile::exists(file("_Switch.bmp")) && QFile::exists(file("Switch.bmp")))
            switchSmall_ = QPixmap(file("_Switch.bmp"));
    }
    program_.ReadAutostart();
    if (DExists()) D().DetectIfMdmServiceRunning();
    menu_.EnabMenuItems();
}

void TFrmMainBig::LoadDeviceTypes() {
    if (!programDir_.empty()) pictures_.LoadDeviceTypes(programDir_);
}

void TFrmMainBig::Show() {
    // Maximised the first time, unless the program INI knows a place; where
    // the window manager does not maximise, as wide as a row with the
    // vertical scroll bar beside it, so no horizontal bar is needed.
    if (!shownOnce_) {
        PlaceWithinScreen(*this, QSize(RowsWidth(), height()));
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    shownOnce_ = true;
    size_.ReadFromPgIni();
    // A place stored on a larger screen.
    if (!isMaximized()) KeepWithinScreen(*this);
    stationFiles_.UpdateCaption();
    menu_.EnabMenuItems();
    if (DExists()) D().Settings.MainBigIsOpen = true;
    show();
    raise();
}

void TFrmMainBig::Restore() {
    if (isMinimized()) showNormal();
    raise();
}

void TFrmMainBig::closeEvent(QCloseEvent* e) {
    size_.WriteToPgIni();
    if (!e->spontaneous()) {
        // The application ends and closes its windows: this one agrees, and
        // stays marked open for the next start.
        e->accept();
        return;
    }
    CloseByOperator();
    e->ignore();
}

void TFrmMainBig::CloseByOperator() {
    size_.WriteToPgIni();
    if (DExists()) D().Settings.MainBigIsOpen = false;
    hide();
}

int TFrmMainBig::RowsWidth() {
    layout()->activate();
    const QScrollArea& rows = *ui_->ScrollBox;
    return width() - rows.width() + ui_->PnlViewDevice->width() + 2 * rows.frameWidth() +
           rows.verticalScrollBar()->sizeHint().width();
}

const QBoxLayout& TFrmMainBig::RowsLayout() const {
    return *static_cast<const QBoxLayout*>(ui_->ScrollBoxContents->layout());
}

void TFrmMainBig::Later(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TFrmMainBig::closeDeviceDialogs() {
    // Bounded: a dialog that will not go ends the loop.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) return;
    }
}

void TFrmMainBig::Suspended() {
    rebuild_.setSuspended(true);
}

void TFrmMainBig::RebuildAfterResume(const std::function<void()>& start) {
    rebuild_.setSuspended(false);
    DeviceSetRebuild::Parts parts;
    parts.notice = false;
    // The suspend has cleared the set; a rebuild asked for before the
    // suspend and run after it has built one again, which goes first (the
    // build appends to what stands).
    parts.clear = DExists() && D().LstDevices.Count() > 0;
    parts.start = start;
    rebuild_.rebuild(std::move(parts));
}

bool TFrmMainBig::ValidDevice(int device) {
    return DExists() && device >= 0 && device < D().LstDevices.Count();
}

tPnlViewDevice* TFrmMainBig::RowOfDevice(int device) {
    if (!ValidDevice(device)) return nullptr;
    for (auto& row : rows_)
        if (row->LstDeviceIndex == device) return row.get();
    return nullptr;
}

tPnlViewDevice& TFrmMainBig::cloneRow() {
    const bool withIds = DExists() && D().Flags.Service;
    // A click anywhere on the row selects it: the window's application-wide
    // filter (FormCreate) sees the row's mouse events.
    rows_.push_back(CloneDeviceRow(*ui_, static_cast<int>(rows_.size()), withIds,
                                   [this](QPushButton& button) { actions_.FunctionButton(button); }));
    return *rows_.back();
}

void TFrmMainBig::GetDevices() {
    if (!DExists()) return;
    const auto busy = rebuild_.busy();
    try {
        FrmDiag().Add("GetDevices 1");
        // The counts the set is built with; read before the build, so a
        // cable plugged in meanwhile is seen by the next watch tick.
        if (!timerSrchSema_) watch_.setBuiltWith(countsNow());
        setCursor(Qt::WaitCursor);
        D().GetDevices(true, true, true, true, true, true, true);
        FrmDiag().Add("GetDevices 2");
        RefreshUSBCount();
        ActualizeViewDevices();
        D().CtrlAllFunkStates();
        unsetCursor();
        FrmDiag().Add("GetDevices 3");
    } catch (const std::exception& e) {
        unsetCursor();
        FrmDiag().AddLog(std::string("GetDevices Exception ") + e.what());
    }
}

void TFrmMainBig::ActualizeViewDevices() {
    if (!DExists()) return;
    try {
        D().CleanKeybdOrder();
        const int count = D().LstDevices.Count();
        // Rows are found by the device number they show, never by their
        // place: the places follow ViewPos and change with every sort.
        for (int n = 0; n < count; ++n) {
            tPnlViewDevice* row = nullptr;
            for (auto& r : rows_)
                if (r->LstDeviceIndex == n) row = r.get();
            if (!row) {
                for (auto& r : rows_)
                    if (!ValidDevice(r->LstDeviceIndex) && !row) row = r.get();
            }
            if (!row) row = &cloneRow();
            row->LstDeviceIndex = n;
            if (D().LstDevices.At(n).InterfaceType_ == itANT_ && D().Flags.Service) RefreshId(n);
            RefreshViewDevice(row->LstIndex);
        }
        for (auto& r : rows_)
            if (!ValidDevice(r->LstDeviceIndex)) RefreshViewDevice(r->LstIndex);
        SortViewDevices();
        PnlViewSelect(SelectedViewDevice);
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("Actualize Exception ") + e.what());
    }
}

void TFrmMainBig::SortViewDevices() {
    std::vector<int> pos;
    for (const auto& r : rows_)
        pos.push_back(ValidDevice(r->LstDeviceIndex) ? D().LstDevices.At(r->LstDeviceIndex).ViewPos
                                                     : INT_MAX);
    const std::vector<int> order = OrderByViewPos(pos);
    std::vector<std::unique_ptr<tPnlViewDevice>> sorted;
    auto* layout = static_cast<QBoxLayout*>(ui_->ScrollBoxContents->layout());
    for (int i : order) {
        auto& r = rows_[static_cast<std::size_t>(i)];
        layout->removeWidget(r->Panel);
        r->LstIndex = static_cast<int>(sorted.size());
        if (ValidDevice(r->LstDeviceIndex)) D().LstDevices.At(r->LstDeviceIndex).LstViewIndex = r->LstIndex;
        layout->insertWidget(r->LstIndex, r->Panel);
        r->Panel->show();
        sorted.push_back(std::move(r));
    }
    rows_ = std::move(sorted);
}

void TFrmMainBig::ClearDevices(bool withViewList) {
    const auto busy = rebuild_.busy();
    // A drag under way has no row any more.
    input_.ForgetDrag();
    FrmDiag().Add("ClearDevices 1");
    if (DExists()) D().ClearDevices();
    FrmDiag().Add("ClearDevices 2");
    if (withViewList) {
        for (std::size_t i = rows_.size(); i-- > 0;) {
            delete rows_[i]->Panel;
            rows_.pop_back();
            FrmDiag().AddDetail("FreeViewDevice " + std::to_string(i));
        }
    } else {
        for (auto& r : rows_) showError(*r, {"?", LampColour::Red, false, false});
    }
    FrmDiag().Add("ClearDevices 3");
}

void TFrmMainBig::MItResetZyklusClick() {
    // A value being written walks the cycle: the reset comes after it.
    rebuild_.request(DeviceSetRebuild::Work::Cycle, [] {
        if (DExists()) ResetAllCycles(D().LstDevices, "all");
    });
}

void TFrmMainBig::PnlViewSelect(int newViewDevice) {
    if (rows_.empty()) return;
    const int last = static_cast<int>(rows_.size()) - 1;
    newViewDevice = std::clamp(newViewDevice, 0, last);
    for (auto& r : rows_) PaintRow(*r->Panel, false);
    tPnlViewDevice& sel = *rows_[static_cast<std::size_t>(newViewDevice)];
    PaintRow(*sel.Panel, true);
    SelectedViewDevice = newViewDevice;
    menu_.EnableSelectionItems();
    ScrollRowIntoView(*sel.Panel);
}

void TFrmMainBig::ScrollRowIntoView(const QWidget& panel) {
    // Up or down only. A row wider than the view (a narrow window) would be
    // scrolled sideways to its middle, taking the port and the status out of
    // view on every click.
    QScrollBar& bar = *ui_->ScrollBox->verticalScrollBar();
    const int rowTop = panel.mapTo(ui_->ScrollBoxContents, QPoint(0, 0)).y();
    const int viewHeight = ui_->ScrollBox->viewport()->height();
    int value = bar.value();
    const int bottomBelow = rowTop - value + panel.height() - viewHeight;
    if (bottomBelow > 0) value += bottomBelow;
    // A row higher than the view shows its top.
    if (rowTop - value < 0) value = rowTop;
    bar.setValue(value);
}

tPnlViewDevice* TFrmMainBig::Row(int viewDeviceIndex) {
    if (viewDeviceIndex < 0 || static_cast<std::size_t>(viewDeviceIndex) >= rows_.size()) return nullptr;
    return rows_[static_cast<std::size_t>(viewDeviceIndex)].get();
}

void TFrmMainBig::HandleSteuteMessage(int /*event*/, int address) {
    radio_.AddSwitch(address);
}

void TFrmMainBig::TimerDeactivate(int device) {
    actions_.TimerDeactivate(device);
}

void TFrmMainBig::TimersActivate(bool on) {
    actions_.TimersActivate(on);
}

void TFrmMainBig::RFsActivate(bool on, bool manual) {
    actions_.RFsActivate(on, manual);
}

void TFrmMainBig::EditDeviceClick() {
    actions_.EditDevice();
}

void TFrmMainBig::MItVorigerClick() {
    const int count = static_cast<int>(rows_.size());
    if (count == 0) return;
    PnlViewSelect(SelectedViewDevice <= 0 ? count - 1 : SelectedViewDevice - 1);
}

void TFrmMainBig::MItNaechsterClick() {
    const int count = static_cast<int>(rows_.size());
    if (count == 0) return;
    PnlViewSelect(SelectedViewDevice >= count - 1 ? 0 : SelectedViewDevice + 1);
}

void TFrmMainBig::SetSchrittZurueckEnabled(bool enabled) {
    menu_.MItSchrittZurueck->setEnabled(enabled);
}

void TFrmMainBig::BtnRefreshClick() {
    if (!DExists()) return;
    rebuild_.rebuild();
}

void TFrmMainBig::ShowConfigInfo() {
    if (!infoWindows_) return;
    if (!ConfigInfoVisible) {
        // Language block: FrmMainBig
        infoWindows_->ShowInfoForm(this, 0, "FrmMainBig", "", "~Bitte warten.",
                                   Translate("~Konfiguration wird aktualisiert!"), 0);
        ConfigInfoVisible = true;
    }
    TimerInfo.start();
    InfoWaitTick = 3;
    WaitForStartReady = true;
}

void TFrmMainBig::TimerInfoTimer() {
    --InfoWaitTick;
    if (InfoWaitTick > 0 || WaitForStartReady) return;
    TimerInfo.stop();
    if (ConfigInfoVisible && infoWindows_) infoWindows_->RemoveInfo();
    ConfigInfoVisible = false;
}

void TFrmMainBig::startAfterRebuild() {
    TD& d = D();
    // ANT gauges take a while to connect: the notice stays longer.
    if (d.OneAntOpenSelected()) InfoWaitTick = 8;
    d.StartAllDevices(true, true);
    WaitForStartReady = false;
}

std::string TFrmMainBig::Translate(const std::string& source) const {
    return DExists() ? D().Translator().Translate(source, "FrmMainBig") : source;
}

void TFrmMainBig::RefreshValidRows() {
    for (const auto& r : rows_)
        if (ValidDevice(r->LstDeviceIndex)) RefreshViewDevice(r->LstIndex);
}

void TFrmMainBig::SetDiagnoseMenuVisible(bool visible) {
    menu_.MItDiagnose->setVisible(visible);
}

int TFrmMainBig::SelectedDevice() const {
    if (SelectedViewDevice < 0 || static_cast<std::size_t>(SelectedViewDevice) >= rows_.size()) return -1;
    const int device = rows_[static_cast<std::size_t>(SelectedViewDevice)]->LstDeviceIndex;
    return ValidDevice(device) ? device : -1;
}

void TFrmMainBig::SelectDevice(int device) {
    for (const auto& r : rows_)
        if (r->LstDeviceIndex == device) PnlViewSelect(r->LstIndex);
}

}  // namespace quorix
