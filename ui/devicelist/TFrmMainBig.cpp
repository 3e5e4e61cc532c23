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
          .post = [this](std::function<void()> work) { Later(std::move(work)); },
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
    size_.WriteToPgIni();
}

void TFrmMainBig::setIniName(std::function<std::string()> iniName) {
    size_.setIniName(std::move(iniName));
}

void TFrmMainBig::FormCreate() {
    if (multiLang_) multiLang_->TranslateForm(*this);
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
    // Maximised the first time, unless the program INI knows a place.
    if (!shownOnce_) setWindowState(windowState() | Qt::WindowMaximized);
    shownOnce_ = true;
    size_.ReadFromPgIni();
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

void TFrmMainBig::RebuildAfterResume(const std::function<void()>& start) {
    DeviceSetRebuild::Parts parts;
    parts.notice = false;
    parts.clear = false;  // the suspend has cleared it
    parts.start = start;
    rebuild_.rebuild(std::move(parts));
}

bool TFrmMainBig::DeferWhileBusy(std::function<void()> work) {
    if (rebuild_.admit(DeviceSetRebuild::Work::Power) == DeviceSetRebuild::Admission::Now) return false;
    rebuild_.request(DeviceSetRebuild::Work::Power, std::move(work));
    return true;
}

void TFrmMainBig::HoldSetForDelivery(bool hold) {
    if (hold) {
        if (deliveryHolds_++ == 0) deliveryBusy_.emplace(rebuild_);
    } else if (deliveryHolds_ > 0 && --deliveryHolds_ == 0) {
        // What waited meanwhile runs from the main loop, after the delivery.
        deliveryBusy_.reset();
    }
}

bool TFrmMainBig::ValidDevice(int device) {
    return DExists() && device >= 0 && device < D().LstDevices.Count();
}

tPnlViewDevice* TFrmMainBig::rowOfDevice(int device) {
    if (!ValidDevice(device)) return nullptr;
    for (auto& row : rows_)
        if (row->LstDeviceIndex == device) return row.get();
    return nullptr;
}

RowContext TFrmMainBig::rowContext() const {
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
    c.NowMs = d.DeviceClock().nowMs();
    // The box type names as the box settings list them.
    static const std::array<const char*, 2> boxTypeNames{"Vex60 Zorv-Box", "LN-KO-VAL-Box"};
    for (std::size_t b = 0; b < c.Boxes.size(); ++b) {
        const int type = static_cast<int>(d.Settings.VirtualComBoxType[b]);
        c.Boxes[b] = {d.Settings.VirtualComActive[b], d.VirtualComCreated[b], d.Settings.VirtualCom[b],
                      type >= 0 && type < static_cast<int>(boxTypeNames.size())
                          ? boxTypeNames[static_cast<std::size_t>(type)]
                          : ""};
    }
    return c;
}

tPnlViewDevice& TFrmMainBig::cloneRow() {
    const bool withIds = DExists() && D().Flags.Service;
    // A click anywhere on the row selects it: the window's application-wide
    // filter (FormCreate) sees the row's mouse events.
    rows_.push_back(CloneDeviceRow(*ui_, static_cast<int>(rows_.size()), withIds,
                                   [this](QPushButton& button) { BtnFktClick(button); }));
    return *rows_.back();
}

HardwareCounts TFrmMainBig::countsNow() const {
    HardwareCounts c;
    if (!DExists()) return c;
    TD& d = D();
    c.ft = d.FtDeviceCountNow();
    c.ant = d.AntStickCountNow();
    if (const auto lib = d.EliasBlueDatLib()) c.blueDat = lib->ReceiverCount();
    return c;
}

void TFrmMainBig::RefreshUSBCount() {
    if (!DExists()) return;
    TD& d = D();
    const int ant = d.AntUsbStickCount;
    const auto lib = d.EliasBlueDatLib();
    const int receivers = lib ? lib->ReceiverCount() : 0;
    const int fm2 = static_cast<int>(d.LstFM2Transceivers.size());
    const int steute = d.SteuteReceiverPresent() ? 1 : 0;
    const int n = d.KnownFTDeviceCount + ant + fm2 + receivers + steute;
    ui_->LblUSB->setText(QString::number(n));
    ui_->LblHdrUSB->setText(n == 1 ? ui_->LblTxtUSBDevice->text() : ui_->LblTxtUSBDevices->text());
    // Without a receiver, a running service that keeps it to itself is
    // named (as the data module names it when a radio device is added).
    // Language block: _
    const QString mdm = receivers == 0 && d.MdmServiceRunning
                            ? QStringLiteral(" (") +
                                  QString::fromStdString(d.Translator().Translate("~Dienst ", "_")) +
                                  QStringLiteral("\"MDM Service\" beenden )")
                            : QString();
    const QString hint = QStringLiteral("%1 FTDI\n%2 Tarvoplug\n%3 Wexelplug%4\n%5 FM2\n%6 Steute")
                             .arg(d.KnownFTDeviceCount)
                             .arg(ant)
                             .arg(receivers)
                             .arg(mdm)
                             .arg(fm2)
                             .arg(steute);
    for (QWidget* w : {static_cast<QWidget*>(ui_->LblUSB), static_cast<QWidget*>(ui_->LblHdrUSB)})
        w->setToolTip(hint);
}

void TFrmMainBig::SetHardwareWatch(bool on) {
    if (on)
        TimerSrchDevices.start();
    else
        TimerSrchDevices.stop();
}

void TFrmMainBig::SetDevicesChanged() {
    watch_.setDevicesChanged();
    TimerSrchDevices.scanSoon();
}

void TFrmMainBig::BlinkUsbLamp() {
    if (!DExists()) return;
    // The USB lamp blinks once a second while the watch runs; it is dark
    // while the watch is switched off.
    const bool watching = !D().Flags.NoSrch && D().Settings.AutoRefresh;
    ui_->LedUSB->setActive(watching && !ui_->LedUSB->isActive());
}

void TFrmMainBig::TimerSrchDevicesTimer() {
    if (!DExists() || timerSrchSema_) return;
    // Not while the set is built or cleared: both process messages while
    // they wait for workers and sticks, and this tick may come then. The
    // ticks go on until one can look.
    if (rebuild_.running() || rebuild_.holding()) {
        TimerSrchDevices.scanSoon();
        return;
    }
    // Switched off: the buses are not counted at all.
    if (D().Flags.NoSrch || !D().Settings.AutoRefresh) return;
    FlagGuard sema(timerSrchSema_);
    WatchTickInput in;
    in.now = countsNow();
    in.noSrch = D().Flags.NoSrch;
    in.autoRefresh = D().Settings.AutoRefresh;
    in.threadsSuspended = ThreadsSuspended.load();
    in.doSrchDevices = DoSrchDevices;
    if (watch_.tick(in)) {
        rebuildFromWatch();
        return;
    }
    // A change that has to wait (a dialog is open), or a receiver count not
    // yet seen on four ticks in a row: the ticks go on until it is settled.
    if (watch_.devicesChanged() || watch_.blueDatTestCnt() > 0) TimerSrchDevices.scanSoon();
}

void TFrmMainBig::rebuildFromWatch() {
    FrmDiag().AddDebug("TimerSrchDevicesTimer");
    DeviceSetRebuild::Parts parts;
    // The radio links the operator has switched on are connected again.
    parts.beforeClear = [this] { D().RfOpenSelected = radio_.ButtonOn(); };
    parts.beforeStart = [this] {
        std::vector<std::string> lines;
        watch_.rebuilt(&lines);
        for (const std::string& line : lines) FrmDiag().AddDebug(line);
    };
    // The watch goes on (the next change rebuilds again) rather than
    // stopping for the rest of the run.
    parts.failed = [this] { watch_.rebuilt(); };
    rebuild_.rebuild(std::move(parts));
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
    const int deviceId = dev.DeviceDescr ? dev.DeviceDescr->Data.DeviceId : 0;
    const RowView v =
        ViewOfDevice(dev, rowContext(), pictures_.OnePictureType(dev.InterfaceType_, deviceId), r.IntfTag);
    // A description with exactly one picture shows it; the device's stored
    // type stays what the engine knows (a display refresh writes no device
    // data the station file and the type settings are read from).
    r.LblDevice->setText(QString::fromStdString(v.device));
    r.LblName->setText(QString::fromStdString(v.name));
    r.LblTyp->setText(QString::fromStdString(v.typ));
    r.LblIntf->setText(QString::fromStdString(v.intf));
    HandleAdditionals(viewDeviceIndex);
    r.IntfTag = v.intfTag;
    SetTag(*r.ImgIntfType, v.intfTag);
    r.ImgIntfType->setPixmap(IntfPixmap(v.intfPicture));
    r.ImgIntfType->setEnabled(v.intfEnabled);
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
    SetTag(*r.ImgTimer, a.timerOn ? 1 : 0);
    if (!a.presetCaption.empty()) r.Buttons[2]->setText(QString::fromStdString(a.presetCaption));
    r.LblDest->setText(QString::fromStdString(v.dest));
    r.LblDest->setVisible(v.destVisible);
}

void TFrmMainBig::RefreshAnforderTxt(int viewDeviceIndex) {
    RefreshViewDevice(viewDeviceIndex);
}

void TFrmMainBig::RefreshDeviceType(int device) {
    if (tPnlViewDevice* r = rowOfDevice(device)) RefreshViewDevice(r->LstIndex);
}

void TFrmMainBig::RefreshLblDest(int device) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r || !D().LstDevices.At(device).IsGauge()) return;
    r->LblDest->setText(QString::fromStdString(DestOf(D().LstDevices.At(device), rowContext())));
}

void TFrmMainBig::RefreshMwStr(int device) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r) return;
    const tDevice& dev = D().LstDevices.At(device);
    const QString text = QString::fromStdString(dev.ActMesswertStr + " ");
    if (r->PnlMw->text() != text) r->PnlMw->setText(text);
    if (dev.DeviceDescr && dev.DeviceDescr->Data.DeviceClass == dcSchalter)
        r->LblAnforder->setText(QString::fromStdString(D().Texts.StrBetaetigung + ": " +
                                                       std::to_string(dev.SchalterCycleIdx) + "/" +
                                                       std::to_string(dev.SchalterCycleCount)));
}

void TFrmMainBig::showError(tPnlViewDevice& r, const ErrorDisplay& e) {
    r.Error = e;
    r.LblState->setText(QString::fromStdString(e.text));
    r.LedErrState->setColor(LampQColor(e.colour));
    r.LedErrState->setActive(e.on);
    r.LedErrState->setFlashing(e.flashing);
}

void TFrmMainBig::RefreshErrorMsg(int device, int error) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r) return;
    const ErrorDisplay next = ApplyErrorMsg(r->Error, error, D().LstDevices.At(device).GetErrorTxt());
    if (next == r->Error && error >= 100) return;
    showError(*r, next);
}

void TFrmMainBig::RefreshStateMsg(int device, int /*state*/) {
    if (tPnlViewDevice* r = rowOfDevice(device))
        showError(*r, ApplyStateMsg(D().LstDevices.At(device).GetStateTxt()));
}

void TFrmMainBig::RefreshLed(int device, tLedState state) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r || state > lsYELLOW_Flash) return;
    r->LedState->setFlashing(LedStateFlash[state]);
    r->LedState->setVisible(true);
    const std::uint32_t rgb = LedColorToRgb(LedStateColor[state]);
    r->LedState->setColor(QColor::fromRgb(rgb));
    r->LedState->setActive(true);
}

void TFrmMainBig::RefreshFunkSym(int device, int state) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r) return;
    tDevice& dev = D().LstDevices.At(device);
    if (!IsRadioKind(dev.InterfaceType_)) return;
    CtrlAdditionals(r->LstIndex);
    const FunkSym f = FunkSymOf(dev, r->IntfTag, static_cast<tLedState>(state), dev.IsOpen.load(),
                                RowDeviceConnected(dev), RowDeviceActive(dev, rowContext()), false);
    if (f.changed) r->ImgIntfType->setPixmap(IntfPixmap(f.picture));
    if (f.timerOff) r->ImgTimer->setPixmap(TimerPixmap(false));
    r->IntfTag = f.tag;
    SetTag(*r->ImgIntfType, f.tag);
}

void TFrmMainBig::RefreshAnforderTime(int device) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r) return;
    const tDevice& dev = D().LstDevices.At(device);
    const std::uint64_t now = D().DeviceClock().nowMs();
    const std::uint64_t due = dev.NextAnforderTick.load() + 500;
    r->LblTime->setText(QString::fromStdString(
        D().TicksToTimeString(due > now ? static_cast<std::uint32_t>(due - now) : 0u)));
}

void TFrmMainBig::RefreshTimerOnOff(int device, bool on) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r) return;
    r->ImgTimer->setPixmap(TimerPixmap(on));
    SetTag(*r->ImgTimer, on ? 1 : 0);
}

void TFrmMainBig::RefreshId(int device) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r || !r->PnlSerNr) return;
    const tDevice& dev = D().LstDevices.At(device);
    const IdDisplay id = IdOf(dev.IdTeileNr.load(), dev.IdSerienNr.load(), dev.IdReaded.load());
    r->LblTeileNr->setText(QString::fromStdString(id.teileNr));
    r->LblSerNr->setText(QString::fromStdString(id.serNr));
    const auto paint = [](QLabel* l, IdColour c) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, IdQColor(c));
        l->setPalette(p);
    };
    paint(r->LblTeileNr, id.teileNrColour);
    paint(r->LblSerNr, id.serNrColour);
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
    if (DExists()) ResetAllCycles(D().LstDevices, "all");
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
    ui_->ScrollBox->ensureWidgetVisible(sel.Panel, 0, 0);
}

tPnlViewDevice* TFrmMainBig::row(int viewDeviceIndex) {
    if (viewDeviceIndex < 0 || static_cast<std::size_t>(viewDeviceIndex) >= rows_.size()) return nullptr;
    return rows_[static_cast<std::size_t>(viewDeviceIndex)].get();
}

void TFrmMainBig::HandleAdditionals(int viewDeviceIndex) {
    tPnlViewDevice* r = row(viewDeviceIndex);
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
    r->PnlAdditionals->setVisible(count > 0);
    if (count > 0) {
        r->PnlAdditionals->resize(AdditionalsWidth(count, w), r->PnlAdditionals->height());
        CtrlAdditionals(viewDeviceIndex);
    }
}

void TFrmMainBig::CtrlAdditionals(int viewDeviceIndex) {
    tPnlViewDevice* r = row(viewDeviceIndex);
    if (!r) return;
    const bool connected =
        ValidDevice(r->LstDeviceIndex) && RowDeviceConnected(D().LstDevices.At(r->LstDeviceIndex));
    for (QPushButton* b : r->Buttons) b->setEnabled(connected);
}

void TFrmMainBig::BtnFktClick(QPushButton& button) {
    // The row the button sits on now, and that row's device now: rows move
    // and are rebound, so nothing of them is kept from when it was made.
    tPnlViewDevice* r = nullptr;
    for (auto& candidate : rows_)
        if (button.parentWidget() && button.parentWidget()->parentWidget() == candidate->Panel)
            r = candidate.get();
    if (!r || !ValidDevice(r->LstDeviceIndex)) return;
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    const int tag = Tag(button);
    if (tag == kTagMaxMin) {
        dev.LastMaxMinAction = NextMaxMinAction(dev.LastMaxMinAction, Is3485BR(dev.DeviceType.Get()));
        dev.NextAction = dev.LastMaxMinAction;
    } else if (tag == kTagSkip) {
        // An empty value skips the target position.
        dev.ActMesswertStr.clear();
        D().SendNewMw(r->LstDeviceIndex);
    } else {
        dev.NextAction = static_cast<tDeviceAction>(tag);
    }
}

void TFrmMainBig::ImgTimerClick(int viewDeviceIndex) {
    tPnlViewDevice* r = row(viewDeviceIndex);
    if (!r) return;
    if (!ValidDevice(r->LstDeviceIndex)) {
        SetTag(*r->ImgTimer, 0);
        r->ImgTimer->setPixmap(TimerPixmap(false));
        return;
    }
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    // A gauge that does not answer gets no timer.
    if (Tag(*r->ImgTimer) != 0 || !RowDeviceConnected(dev)) {
        SetTag(*r->ImgTimer, 0);
        StopTimer(dev);
        FrmDiag().AddDebug(std::to_string(r->LstDeviceIndex) + ": Timer deaktiviert (BUTTON)");
    } else {
        SetTag(*r->ImgTimer, 1);
        StartTimer(dev, D().DeviceClock().nowMs());
    }
    r->ImgTimer->setPixmap(TimerPixmap(Tag(*r->ImgTimer) != 0));
    r->LblTime->setText(QString::fromStdString(D().TicksToTimeString(dev.AnforderTicksTimer)));
}

void TFrmMainBig::TimerDeactivate(int device) {
    tPnlViewDevice* r = rowOfDevice(device);
    if (!r) return;
    const tDevice& dev = D().LstDevices.At(device);
    if (dev.Binding(dfAnforder).Fkt == affTimerOrButton && dev.TimerAnforderActive.load()) {
        SetTag(*r->ImgTimer, 1);
        ImgTimerClick(r->LstIndex);
    }
}

void TFrmMainBig::TimersActivate(bool on) {
    if (!DExists()) return;
    FrmDiag().AddDebug(on ? "Timers aktiviert" : "Timers deaktiviert");
    TD& d = D();
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        tDevice& dev = d.LstDevices.At(i);
        if (!dev.IsGauge() || dev.Binding(dfAnforder).Fkt != affTimerOrButton ||
            dev.Binding(dfStartStop).Fkt != affTimerOrButton)
            continue;
        // A radio gauge's timer runs only while its link can carry a request.
        bool ready = true;
        if (dev.InterfaceType_ == itANT_) ready = RowDeviceConnected(dev);
        if (dev.InterfaceType_ == itFM2)
            ready = dev.FM2Device != nullptr && dev.FM2Device->IsConnected.load();
        if (dev.InterfaceType_ == itBlueDat)
            ready = dev.BlueDatDevice != nullptr && dev.BlueDatDevice->IsConnected.load();
        const bool run = on && ready;
        if (run)
            StartTimer(dev, d.DeviceClock().nowMs());
        else
            StopTimer(dev);
        RefreshTimerOnOff(i, run);
    }
}

void TFrmMainBig::HandleSteuteMessage(int /*event*/, int address) {
    radio_.AddSwitch(address);
}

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

void TFrmMainBig::EditDeviceClick() {
    if (!DExists() || !D().Settings.IsSuperUser || EditSema || !showEditDevice_) return;
    if (rebuild_.admit(DeviceSetRebuild::Work::EditDevice) != DeviceSetRebuild::Admission::Now) return;
    // Both flags come back whatever the dialog does, so neither the watch
    // nor the next dialog stays blocked after a failure.
    const FlagGuard editing(EditSema);
    const FlagGuard noWatch(DoSrchDevices, false);
    // The dialog edits the device in place: a suspend or rebuild meanwhile
    // closes it as Cancel and waits until it has gone.
    const auto held = rebuild_.hold();
    tPnlViewDevice* r = row(SelectedViewDevice);
    if (!r || !ValidDevice(r->LstDeviceIndex)) return;
    const int device = r->LstDeviceIndex;
    TimerDeactivate(device);
    TD& d = D();
    const std::string description = d.LstDevices.At(device).DeviceDescription;
    const int comPort = d.LstDevices.At(device).Link ? d.LstDevices.At(device).Link->PortNumber() : 0;
    showEditDevice_(device);
    // The dialog may have rebuilt nothing, but the row may have moved.
    if (!ValidDevice(device)) return;
    if (tPnlViewDevice* again = rowOfDevice(device)) RefreshViewDevice(again->LstIndex);
    d.ActivateZorvHookTasten();
    tDevice& dev = d.LstDevices.At(device);
    const tInterfaceType_ kind = dev.InterfaceType_;
    const bool descriptionChanged = dev.DeviceDescription != description;
    const bool portChanged = dev.Link && dev.Link->PortNumber() != comPort;
    const bool reopen =
        ((kind == itRS232 || kind == itANT_ || kind == itFM2 || kind == itBlueDat) && descriptionChanged) ||
        (kind == itBThCom && (descriptionChanged || portChanged));
    if (reopen) {
        d.StopThread(device);
        DeviceClose(dev, false, d.LinkEnv());
        DeviceOpen(dev, d.Messplatz(), false, d.LinkEnv());
        d.StartThread(device);
    }
    // Gauges bound to a renamed switch show its new name.
    if (dev.DeviceDescr && dev.DeviceDescr->Data.DeviceClass == dcSchalter)
        for (const auto& each : rows_) RefreshAnforderTxt(each->LstIndex);
    d.CtrlState(device);
}

void TFrmMainBig::RFsActivate(bool on, bool manual) {
    if (!DExists()) return;
    TD& d = D();
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        tDevice& dev = d.LstDevices.At(i);
        if (dev.InterfaceType_ != itANT_) continue;
        if (!on) {
            d.StopThread(i);
            DeviceClose(dev, manual, d.LinkEnv());
        } else if (dev.AntDevice_ != nullptr && dev.AntDevice_->OpenSelected) {
            DeviceOpen(dev, d.Messplatz(), false, d.LinkEnv());
            d.StartThread(i);
            // The stick takes one channel at a time.
            if (d.LinkEnv().Loop) d.LinkEnv().Loop->pumpFor(std::chrono::milliseconds(50));
        }
    }
}

void TFrmMainBig::ImgIntfTypeClick(int viewDeviceIndex) {
    tPnlViewDevice* r = row(viewDeviceIndex);
    if (!r || !ValidDevice(r->LstDeviceIndex)) return;
    TD& d = D();
    const int device = r->LstDeviceIndex;
    tDevice& dev = d.LstDevices.At(device);
    if (!RowDeviceActive(dev, rowContext())) {
        PnlViewSelect(viewDeviceIndex);
        EditDeviceClick();
        return;
    }
    // The waits below run the main loop: no rebuild frees the device then.
    const auto held = rebuild_.hold();
    const auto show = [&](int tag, IntfPicture picture) {
        r->IntfTag = tag;
        SetTag(*r->ImgIntfType, tag);
        r->ImgIntfType->setPixmap(IntfPixmap(picture));
    };
    if (dev.InterfaceType_ == itANT_) {
        if (dev.IsOpen.load()) {
            show(kRfTagUp, IntfPicture::RfUp);
            d.StopThread(device);
            DeviceClose(dev, true, d.LinkEnv());
        } else {
            show(kRfTagOff, IntfPicture::RfBlink);
            DeviceOpen(dev, d.Messplatz(), false, d.LinkEnv());
            d.StartThread(device);
        }
    } else if (dev.InterfaceType_ == itBlueDat && dev.IsOpen.load()) {
        show(kRfTagUp, IntfPicture::RfUp);
        d.StopThread(device);
        dev.BlueDatDevice->ShutDown();
        DeviceClose(dev, true, d.LinkEnv());
        // An unplugged receiver never becomes idle: the wait has a bound.
        if (const auto lib = d.EliasBlueDatLib(); lib && d.LinkEnv().Loop)
            d.LinkEnv().Loop->pumpUntil([&] { return lib->IsNoAction(); }, std::chrono::milliseconds(2000));
        dev.BlueDatDevice->ClearId();
    } else {
        PnlViewSelect(viewDeviceIndex);
    }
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

void TFrmMainBig::MItAnforderungClick() {
    tPnlViewDevice* r = row(SelectedViewDevice);
    if (!r || !ValidDevice(r->LstDeviceIndex)) return;
    tDevice& dev = D().LstDevices.At(r->LstDeviceIndex);
    dev.NextAction = daAnforder1;
    dev.CycleStopped = false;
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
