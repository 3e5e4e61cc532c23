#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/runtime/ModalWait.h"

#include <QComboBox>
#include <QDynamicPropertyChangeEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <algorithm>
#include <map>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "ui/devicedialog/EditDeviceUndo.h"
#include "ui/devicedialog/params/ParamPages.h"
#include "ui/devicedialog/sections/BindingsTab.h"
#include "ui/devicedialog/sections/DeviceHeader.h"
#include "ui/devicedialog/sections/IdentityPanel.h"
#include "ui/devicedialog/sections/TargetTab.h"
#include "ui/devicelist/DeviceTypePictures.h"
#include "ui/language/SourceMarks.h"
#include "ui/language/TMultiLang.h"
#include "ui/widgets/ControlClones.h"
#include "ui/widgets/TInfoWind.h"
#include "ui_TFrmEditDevice.h"

namespace quorix {
namespace {

TFrmEditDevice* openDialog = nullptr;
// The height of a title bar, kept free before the window manager has told
// the frame's size.
constexpr int kTitleBarAllowance = 32;
// The help page of this dialog.
constexpr std::uint32_t kHelpContextEditDevice = 66304;

std::map<int, EditDevicePartMaker>& partMakers() {
    static std::map<int, EditDevicePartMaker> makers;
    return makers;
}

}  // namespace

int RegisterEditDevicePart(EditDevicePartMaker maker) {
    static int next = 0;
    partMakers().emplace(++next, std::move(maker));
    return next;
}

void UnregisterEditDevicePart(int id) {
    partMakers().erase(id);
}

bool EditDeviceOpen() {
    return openDialog != nullptr;
}

TFrmEditDevice* FrmEditDevice() {
    return openDialog;
}

// FormCreate.
TFrmEditDevice::TFrmEditDevice(TD& d, int deviceIndex, const EditDeviceEnv& env)
    : QDialog(env.owner),
      d_(d),
      device_(d.LstDevices.At(deviceIndex)),
      env_(env),
      ui_(std::make_unique<Ui::TFrmEditDevice>()),
      size_(*this) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    wireContext(deviceIndex);
    setUpPages();
    setUpControls();
    // Without the program's message boxes (tests that give none) the
    // parts' notices are answered silently.
    MessageBoxes& boxes = env.boxes ? *env.boxes : silentBoxes_;
    addOwnSections(boxes);
    addParamPages(boxes);
    for (const auto& [id, make] : partMakers()) make(*this);

    if (env.lang && !env.lang->LngName().empty())
        env.lang->TranslateForm(*this);
    else
        StripSourceMarks(*this);
    size_.setIniName(env.iniName ? env.iniName : std::function<std::string()>());

    // The row sets the picture's state number with every new picture (after
    // or before the picture itself); the header looks once both are set.
    rowPicture_ = env.rowPicture;
    if (rowPicture_) rowPicture_->installEventFilter(this);
    // The help picture opens the program help at this dialog's page.
    ui_->ImgHelp->installEventFilter(this);
}

void TFrmEditDevice::wireContext(int deviceIndex) {
    ctx_.Device = &device_;
    ctx_.DeviceIndex = deviceIndex;
    ctx_.Init = true;
    ctx_.Cancel = false;
    ctx_.Boxes = env_.boxes;
    ctx_.Translate = [this](const std::string& source) { return translate(source); };
    // After either, the parameter pages decide which parameter tab shows and
    // whether its reading starts (their host wires that in here).
    ctx_.TypeChanged = [this] { fanOut([this](EditDeviceSection& p) { p.DeviceTypeChanged(ctx_); }); };
    ctx_.ConnectionChanged = [this] { fanOut([this](EditDeviceSection& p) { p.ConnectionChanged(ctx_); }); };
    // The header's description decides the request type box and which
    // panels of the bindings tab (and whether the target tab) show.
    ctx_.RequestModeChanged = [this](bool hasRequestMode) { bindings_->SetRequestMode(hasRequestMode); };
    ctx_.DeviceClassChanged = [this](int deviceClass) {
        bindings_->ShowDeviceClass(ctx_, deviceClass);
        ui_->PageCtrl->setTabVisible(ui_->PageCtrl->indexOf(ui_->TShtZiel), deviceClass != dcSchalter);
    };
    ctx_.RequestTypeIndex = [this] { return bindings_->RequestTypeIndex(); };
    ctx_.RequestTypeNone = [this] { return bindings_->RequestTypeNone(); };
    ctx_.RequestTimeoutText = [this] { return bindings_->RequestTimeoutText(); };
    ctx_.SetRequestTimeoutText = [this](const std::string& text) { bindings_->SetRequestTimeoutText(text); };
    ctx_.ParamsRefreshNeeded = [this] {
        InitialAdvancedRefresh = true;
        FillDeviceParams = true;
        if (params_ != nullptr) {
            params_->Context().State.InitialAdvancedRefresh = true;
            params_->Context().State.FillDeviceParams = true;
        }
    };
    ctx_.TargetChanged = [this] { fanOut([this](EditDeviceSection& p) { p.TargetChanged(ctx_); }); };
    ctx_.BindingsChanged = [this] { fanOut([this](EditDeviceSection& p) { p.BindingsChanged(ctx_); }); };
    ctx_.GetData = [this] { GetData(); };
}

void TFrmEditDevice::setUpPages() {
    // The eight parameter tabs appear only when the device type has
    // parameters the program can edit.
    for (int n = 0; n < kEditDeviceParamTabs; ++n)
        ui_->PageCtrl->setTabVisible(ui_->PageCtrl->indexOf(&Container(EditDevicePlace::Param(n))), false);
    // The tabs scroll when the screen is lower than the tallest page: the
    // header and the OK and Cancel row always stay in view.
    auto* pages = new QScrollArea(this);
    pages->setObjectName(QStringLiteral("ScrPageCtrl"));
    pages->setFrameShape(QFrame::NoFrame);
    pages->setWidgetResizable(true);
    pages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The layout hands back the item that held the tabs; it is no longer
    // its own.
    delete ui_->LayForm->replaceWidget(ui_->PageCtrl, pages);
    pages->setWidget(ui_->PageCtrl);
    // The pages ask for what their controls need, not for a fixed height:
    // a fixed one made the scroll bar show with room to spare.
    ui_->PageCtrl->setMinimumHeight(0);
    // Only the page shown counts for the height: a taller page behind it
    // would make the one shown scroll.
    const auto sizeByCurrentPage = [this](int current) {
        for (int i = 0; i < ui_->PageCtrl->count(); ++i) {
            const auto policy = i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            ui_->PageCtrl->widget(i)->setSizePolicy(policy, policy);
        }
        ui_->PageCtrl->updateGeometry();
    };
    connect(ui_->PageCtrl, &QTabWidget::currentChanged, this, sizeByCurrentPage);
    sizeByCurrentPage(ui_->PageCtrl->currentIndex());
}

void TFrmEditDevice::setUpControls() {
    QPalette pal = ui_->PnlDeviceDescription->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0x64, 0x64));
    ui_->PnlDeviceDescription->setPalette(pal);
    ui_->PnlTexte->hide();
    ui_->BtnAdvanced->hide();
    ui_->BtnRefreshAdvanced->hide();
    ui_->BtnSendAdvanced->hide();
    ui_->BtnSendAdvanced->setEnabled(false);
    ui_->BtnTest->setVisible(false);

    TimerBlink.setInterval(660);
    TimerBlink.start();
    TimerIntfAction.setInterval(100);
    TimerQR.setInterval(200);

    connect(ui_->BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(ui_->BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    connect(ui_->BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
}

// The header, the identity panel, the function bindings and the value target
// of this room. The header is filled first: the other parts read its ECO box.
void TFrmEditDevice::addOwnSections(MessageBoxes& boxes) {
    const DeviceTypePictures* pictures = env_.pictures;
    if (pictures == nullptr) {
        ownPictures_ = std::make_unique<DeviceTypePictures>();
        ownPictures_->LoadDeviceTypes(d_.ProgramFolder());
        pictures = ownPictures_.get();
    }
    header_ = new DeviceHeader(d_, *pictures);
    header_->Message = [&boxes](const std::string& text) { boxes.ShowMsgDlg(text); };
    AddSection(*header_, *header_, {EditDevicePlace::Header});
    // The name edit is the header's; the rule for names is the dialog's.
    if (auto* name = header_->findChild<QLineEdit*>(QStringLiteral("EdtdeviceName")))
        connect(name, &QLineEdit::editingFinished, this, [this, name] { EdtdeviceNameExit(name->text()); });
    identity_ = new IdentityPanel(d_);
    identity_->Message = [&boxes](const std::string& text) { boxes.ShowMsgDlg(text); };
    AddSection(*identity_, *identity_, {EditDevicePlace::Identity});
    bindings_ = new BindingsTab(d_);
    AddSection(*bindings_, *bindings_, {EditDevicePlace::Settings});
    auto* target = new TargetTab(boxes, targetFiles_);
    AddSection(*target, *target, {EditDevicePlace::Target});
}

// The device-parameter pages go into the eight parameter tabs; their host
// decides which tab shows (after every type and connection change) and runs
// reading and sending with the Refresh and Send buttons.
void TFrmEditDevice::addParamPages(MessageBoxes& boxes) {
    ParamPagesEnv pe;
    pe.Store = &d_.ParamsStore;
    pe.Loop = d_.LinkEnv().Loop;
    pe.Translator = &d_.Translator();
    pe.Dialog = this;
    pe.BtnRefreshAdvanced = ui_->BtnRefreshAdvanced;
    pe.BtnSendAdvanced = ui_->BtnSendAdvanced;
    pe.GetData = [this] { GetData(); };
    if (env_.boxes) pe.ShowMsgDlg = [&boxes](const std::string& text) { boxes.ShowMsgDlg(text); };
    if (InfoWindows* info = env_.info) {
        pe.ShowWait = [this, info](const std::string& text) {
            info->ShowInfoForm(this, 0, "", "", text, "", 0);
        };
        pe.RemoveInfo = [info] { info->RemoveInfo(); };
        pe.RemoveAllInfo = [info] { info->RemoveAllInfo(); };
    }
    params_ = new ParamPages(std::move(pe), this);
    // Language block: FrmEditDevice
    params_->PlaceInto(*ui_->PageCtrl, 1, QStringLiteral("~Geräteparameter"));
    parts_.push_back(params_);
}

TFrmEditDevice::~TFrmEditDevice() {
    if (rowPicture_) rowPicture_->removeEventFilter(this);
}

void TFrmEditDevice::AddSection(EditDeviceSection& part, QWidget& widget, EditDevicePlace place) {
    QWidget& box = Container(place);
    box.layout()->addWidget(&widget);
    parts_.push_back(&part);
}

QWidget& TFrmEditDevice::Container(EditDevicePlace place) const {
    switch (place.kind) {
        case EditDevicePlace::Header:
            return *ui_->PnlDeviceDescription;
        case EditDevicePlace::Identity:
            return *ui_->PnlId;
        case EditDevicePlace::Settings:
            return *ui_->TShtEinstellungen;
        case EditDevicePlace::Target:
            return *ui_->TShtZiel;
        case EditDevicePlace::ParamTab:
            break;
    }
    QWidget* const tabs[kEditDeviceParamTabs] = {
        ui_->TShtErweitert,       ui_->TShtErweitert57HKR,        ui_->TShtErweitertRivulan,
        ui_->TShtErweitertK7305,  ui_->TShtErweitertDN5300W,      ui_->TShtErweitert61HKR,
        ui_->TShtErweitert730HKR, ui_->TShtErweitertNotSupported,
    };
    return *tabs[std::clamp(place.tab, 0, kEditDeviceParamTabs - 1)];
}

void TFrmEditDevice::fanOut(const std::function<void(EditDeviceSection&)>& call) {
    // A part may add nothing while it is called; the list is copied anyway
    // so a call that opens a message box cannot see it change.
    const std::vector<EditDeviceSection*> parts = parts_;
    for (EditDeviceSection* p : parts) call(*p);
}

std::string TFrmEditDevice::translate(const std::string& source) const {
    return d_.Translator().Translate(source, "FrmEditDevice");
}

bool TFrmEditDevice::eventFilter(QObject* watched, QEvent* event) {
    // Each release of a click opens the help, so a double click counts as
    // two clicks, not three.
    if (watched == ui_->ImgHelp && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        d_.ShowHelp(kHelpContextEditDevice);
        return true;
    }
    if (watched == rowPicture_ && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == ctlprop::kTag)
        QTimer::singleShot(0, this, [this] {
            if (rowPicture_) header_->ImgIntfTypeAssign(rowPicture_->pixmap(), Tag(*rowPicture_));
        });
    return QDialog::eventFilter(watched, event);
}

// A name another device already has is said, once per such device, and
// kept all the same: two gauges may share a name on purpose.
void TFrmEditDevice::EdtdeviceNameExit(const QString& text) {
    const std::string typed = text.toStdString();
    if (text.trimmed().isEmpty()) return;
    const std::string message = ui_->LblMsgNameAssigned->text().toStdString();
    for (int i = 0; i < d_.LstDevices.Count(); ++i) {
        if (i == ctx_.DeviceIndex) continue;
        if (QString::fromStdString(d_.LstDevices.At(i).DeviceName).trimmed().toStdString() == typed)
            (env_.boxes ? *env_.boxes : silentBoxes_).ShowMsgDlg(message);
    }
}

void TFrmEditDevice::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TFrmEditDevice::FormShow() {
    ui_->PageCtrl->setCurrentWidget(ui_->TShtEinstellungen);
    size_.ReadFromPgIni();
    InitData();
    FitOnScreen();
    ui_->BtnTest->setVisible(d_.Flags.Test);
    // The dialog opens with the first control of the settings tab focused,
    // unless a part of the header or the identity panel took the focus.
    const QWidget* taken = focusWidget();
    if (!taken || !(ui_->PnlDeviceDescription->isAncestorOf(taken) || ui_->PnlId->isAncestorOf(taken)))
        // The parts join the focus chain where they were added, so the
        // whole chain is walked.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (ui_->TShtEinstellungen->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
}

// A stored size from a larger screen, or a place above the screen's top,
// would put the title bar or the OK and Cancel row out of reach: the dialog
// is made no larger than its screen's work area and moved into it.
void TFrmEditDevice::FitOnScreen() {
    const QScreen* on = screen();
    if (on == nullptr) return;
    const QRect area = on->availableGeometry();
    // What the window manager's frame adds (nothing known before the first
    // show: a title bar's worth is kept free then).
    QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty()) frame = QSize(0, 0);
    if (frame.height() <= 0) frame.setHeight(kTitleBarAllowance);
    const QSize room = area.size() - frame;
    const QSize fitting = size().boundedTo(room).expandedTo(minimumSizeHint());
    if (fitting != size()) resize(fitting);
    const QSize outer = fitting + frame;
    const int left =
        std::clamp(x(), area.left(), std::max(area.left(), area.left() + area.width() - outer.width()));
    const int top =
        std::clamp(y(), area.top(), std::max(area.top(), area.top() + area.height() - outer.height()));
    if (left != x() || top != y()) move(left, top);
}

void TFrmEditDevice::InitData() {
    ctx_.Init = true;
    DeviceTypeMem = device_.DeviceType.Get();
    // A switch has no value target.
    const bool isSwitch =
        device_.DeviceDescr != nullptr && device_.DeviceDescr->Data.DeviceClass == dcSchalter;
    ui_->PageCtrl->setTabVisible(ui_->PageCtrl->indexOf(ui_->TShtZiel), !isSwitch);
    fanOut([this](EditDeviceSection& p) { p.InitData(ctx_); });
    ctx_.Init = false;
}

void TFrmEditDevice::GetData(bool commit) {
    ctx_.Committing = commit;
    fanOut([this](EditDeviceSection& p) { p.GetData(ctx_); });
    ctx_.Committing = false;
    device_.SetPars(d_);
    // The device's worker sleeps until a deadline of the old settings (the
    // request timer, the answer wait): it looks at the new ones now.
    d_.Workers().Wake(device_.LstDeviceIndex);
}

void TFrmEditDevice::RefreshId(int device) {
    fanOut([this, device](EditDeviceSection& p) { p.RefreshId(ctx_, device); });
}

void TFrmEditDevice::RefreshDeviceParams(int device, int result) {
    fanOut([this, device, result](EditDeviceSection& p) { p.RefreshDeviceParams(ctx_, device, result); });
}

void TFrmEditDevice::Notice(EditDeviceNotice notice, bool ok) {
    // The header shows the radio state the notices are about.
    switch (notice) {
        case EditDeviceNotice::DeviceName:
            header_->ShowDeviceName();
            break;
        case EditDeviceNotice::ConnectSerNr:
            header_->ShowConnectSerNr();
            break;
        case EditDeviceNotice::RequestTimeout:
            header_->ShowRequestTimeout();
            break;
        case EditDeviceNotice::IdOccupied:
            header_->MsgIdOccupied();
            break;
        case EditDeviceNotice::SendRequestResult:
            header_->SetSendRequestResult(ok);
            break;
        case EditDeviceNotice::BlueDatGotoConfig:
            header_->BlueDatCmdGotoConfig();
            break;
    }
    fanOut([this, notice, ok](EditDeviceSection& p) { p.Notice(ctx_, notice, ok); });
}

void TFrmEditDevice::BtnOkClick() {
    // The focused field's leave handler runs first (the timer edit stores
    // its value when it is left).
    if (QWidget* f = focusWidget()) {
        f->clearFocus();
        focusNextChild();
    }
    // FM2 and blue-DAT transmitters get a changed request time-out now; the
    // dialog stays open when the transmitter refused it. Cancel stays
    // clickable during the exchange and ends its waits (and the dialog).
    const tSendRequestResult sent = header_->SendRequestTimeout();
    if (closed_ || ctx_.Cancel) return;
    if (sent == srNotOk) return;
    // The parameter pages ask whether changed parameters are sent first.
    for (EditDeviceSection* p : std::vector<EditDeviceSection*>(parts_)) {
        if (!p->CanClose(ctx_)) return;
        // Cancel or the close box during a send the question started.
        if (closed_ || ctx_.Cancel) return;
    }
    // The description chosen is taken last, once nothing keeps the dialog
    // open: the change stops the worker and reopens the port, which Cancel
    // could not take back. A worker that would not stop leaves the device
    // as it was, and the dialog stays open with the operator told.
    if (!header_->TakeChosenDescription()) return;
    accept();
}

void TFrmEditDevice::BtnCancelClick() {
    device_.DeviceType.Set(DeviceTypeMem);
    reject();
}

void TFrmEditDevice::reject() {
    // Waits that are running end (the close box and Escape as well).
    ctx_.Cancel = true;
    QDialog::reject();
}

void TFrmEditDevice::BtnTestClick() {
    device_.TestStep = device_.TestStep + 1 > 1 ? 0 : device_.TestStep + 1;
    device_.NextAction.store(daTest);
}

void TFrmEditDevice::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TFrmEditDevice::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (env_.info) env_.info->RemoveAllInfo();
    size_.WriteToPgIni();
}

bool ShowEditDevice(TD& d, int deviceIndex, const EditDeviceEnv& env) {
    if (openDialog != nullptr || deviceIndex < 0 || deviceIndex >= d.LstDevices.Count()) return false;
    // Settings an earlier Cancel gave back wait for the device's worker to
    // end: they are read back first, or the dialog would show (and its
    // undo keep) what was cancelled, and be overwritten beneath it.
    if (d.ChangeWaiting(deviceIndex) && !d.ChangeHeld(deviceIndex, false, [](tDevice&) {})) {
        // Language block: FrmEditDevice
        const std::string text = d.Translator().Translate(
            "~Das Gerät ist beschäftigt. Bitte später erneut versuchen.", "FrmEditDevice");
        if (env.boxes) env.boxes->ShowMsgDlg(text);
        return false;
    }
    // Language block: FrmMainBig
    if (env.info) env.info->ShowInfoForm(env.owner, 0, "FrmMainBig", "", "~Bitte warten.", "", 0);
    auto dlg = std::make_unique<TFrmEditDevice>(d, deviceIndex, env);
    openDialog = dlg.get();
    // Whatever happens below, the dialog counts as closed afterwards.
    struct OpenFlag {
        ~OpenFlag() { openDialog = nullptr; }
    } openFlag;
    EditDeviceUndo undo(d, deviceIndex);
    if (env.info) env.info->RemoveInfo();
    const int result = ExecModal(*dlg);
    const bool ok = result == QDialog::Accepted;
    if (ok) {
        // The running device takes the change; the station file on disk stays
        // what the operator last saved ("Speichern"), and a rebuild keeps the
        // change through the temporary station file.
        dlg->GetData(true);
    } else {
        undo.Restore();
    }
    // Pairing started in the dialog ends whatever the result.
    for (EditDeviceSection* p : std::vector<EditDeviceSection*>(dlg->Sections()))
        p->Closing(dlg->Context(), ok);
    dlg->hide();
    return ok;
}

}  // namespace quorix
