#include "ui/mainwindow/TFrmQuorixMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <array>
#include <filesystem>

#include "engine/device/Device.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/TextFileOutput.h"
#include "engine/settings/Translator.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "foundation/PathResolver.h"
#include "foundation/WindowMessages.h"
#include "foundation/language/LanguageEngine.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/runtime/QtSoundSink.h"
#include "ui/runtime/QtTrayPlace.h"
#include "ui/runtime/WindowMessageEvent.h"
#include "ui/startup/MainWindowEngine.h"
#include "ui/widgets/LedLamp.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TFrmDiag.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {
namespace {

// The window as designed, in client pixels. Everything below the value
// follows the bottom edge; the lamp follows the right edge.
constexpr int kDesignWidth = 262;
constexpr int kDesignHeight = 149;
constexpr int kBottomHeight = 40;
constexpr int kMinWidth = 278;
constexpr int kMinHeight = 138;
constexpr int kMinHeightIncomeInspect = 178;
constexpr int kBarcodeHeight = 40;
constexpr PanelRect kValueStart{4, 26, 255, 82};
constexpr PanelRect kValueOtherPos{4, 48, 255, 82};
constexpr int kValueFontHeight = 21;
constexpr int kLampSize = 20;

constexpr std::uint32_t kHelpContextMain = 65792;
constexpr int kBeepHz = 440;
constexpr int kBeepMs = 200;
constexpr std::uint64_t kEndSoundPauseMs = 1000;
constexpr std::uint64_t kBlueDatConfigWaitMs = 5000;
// The splash stays this long after the window is first shown.
constexpr int kSplashAfterShowMs = 2500;

// Language block: FrmQuorixMain
const QString kHint = QStringLiteral("~Hier Doppelklicken");
const tIdentityTranslator kSourceTexts;

// Until the device settings dialog is built in: no dialog, but the info
// window and the radio-connect hint are the program's own, as the main
// window's messages reach them.
class StandInDialogs final : public RadioDialogs {
  public:
    explicit StandInDialogs(InfoWindows& info) : info_(info) {}
    void InfoShow(const std::string& text) override { info_.ShowInfo(0, "", "", text, "", 0); }
    void InfoRelease() override { info_.RemoveInfo(); }
    int FunkConnectMode() const override { return ::quorix::FunkConnectMode(); }
    void CtrlClose(int device) override {
        if (TFrmFunkConnect* hint = ShownFunkConnect()) hint->CtrlClose(device);
    }

  private:
    InfoWindows& info_;
};

// Button pictures: a rounded face in the state's colour with a glyph.
QIcon symbolIcon(const QColor& face, const QString& glyph) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1.5));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(glyph.size() > 2 ? 10 : 16);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Radio symbol pictures by state: off, on with a device unreached,
// connecting (blinks), on with every device reached.
QIcon radioIcon(int state) {
    static const std::array<QColor, 4> faces{QColor(200, 200, 200), QColor(255, 120, 120),
                                             QColor(255, 230, 90), QColor(120, 230, 120)};
    return symbolIcon(faces[static_cast<std::size_t>(std::clamp(state, 0, 3))], QStringLiteral("RF"));
}

QColor ledColor(tLedState state) {
    return QColor::fromRgb(LedColorToRgb(LedStateColor[state]));
}

// The window's message boxes as seen by parts made before the boxes are
// known (the barcode rules): each call goes to the boxes in force then.
class ForwardingMessageBoxes final : public MessageBoxes {
  public:
    explicit ForwardingMessageBoxes(std::function<MessageBoxes&()> target) : target_(std::move(target)) {}
    int MsgBox(int publicId, const std::string& blockName, const std::string& text, const std::string& suffix,
               unsigned flags) override {
        return target_().MsgBox(publicId, blockName, text, suffix, flags);
    }
    void ShowMsgDlg(const std::string& text) override { target_().ShowMsgDlg(text); }

  private:
    std::function<MessageBoxes&()> target_;
};

QRect toQRect(const PanelRect& r) {
    return {r.left, r.top, r.width, r.height};
}

// The wave file as it lies on disk: settings written on another system may
// spell the name in another case.
std::optional<std::string> existingWave(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto resolved = PathResolver::resolve(".", path);
    if (!resolved) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*resolved, ec)) return std::nullopt;
    return resolved;
}

}  // namespace

class TFrmQuorixMain::SpreadsheetRoad {
  public:
    explicit SpreadsheetRoad(TFrmQuorixMain& w) : w_(w) { ++w_.spreadsheetRoad_; }
    ~SpreadsheetRoad() {
        if (--w_.spreadsheetRoad_ > 0) return;
        // The values that arrived meanwhile are taken up from the main loop,
        // each gauge's answers in the order they came.
        const std::uint64_t generation = w_.lifecycle_.dispatchState().generation;
        for (const int dev : w_.putOffValues_) w_.poster_.post(WM_NEWMW, 0, dev, {}, generation);
        w_.putOffValues_.clear();
    }
    SpreadsheetRoad(const SpreadsheetRoad&) = delete;
    SpreadsheetRoad& operator=(const SpreadsheetRoad&) = delete;

  private:
    TFrmQuorixMain& w_;
};

TFrmQuorixMain::TFrmQuorixMain(MainLoop& loop, DiagLog& diag, MainLifecycle::EngineFactory makeEngine,
                               MainLifecycle::DeviceListFactory makeDeviceList, const Clock& clock)
    : QWidget(nullptr),
      PnlMw(new QLabel(QStringLiteral("--.-- "), this)),
      PnlMwOtherPos(new QWidget(this)),
      LblDev(new QLabel(kHint, this)),
      LedMw(new LedLamp(this)),
      PnlInit(new QLabel(QStringLiteral("INIT"), this)),
      PnlBottom(new QWidget(this)),
      ImgIntfType(new QToolButton(PnlBottom)),
      ImgTimer(new QToolButton(PnlBottom)),
      ImgZurueck(new QToolButton(PnlBottom)),
      ImgReset(new QToolButton(PnlBottom)),
      ImgHelp(new QToolButton(PnlBottom)),
      PnlTexte(new QWidget(this)),
      BtnReset(new QPushButton(PnlTexte)),
      LblMsgDoSaveQuest(new QLabel(PnlTexte)),
      LblMsgMeasEnd(new QLabel(PnlTexte)),
      LblMsgDoClose(new QLabel(PnlTexte)),
      PnlBarcode(new QWidget(this)),
      LblBarcode(new QLabel(QStringLiteral("Barcode"), PnlBarcode)),
      EdtBarcode(new QLineEdit(PnlBarcode)),
      Size(*this),
      loop_(loop),
      diag_(diag),
      clock_(clock),
      poster_(this),
      lifecycle_(*this, diag, std::move(makeEngine), std::move(makeDeviceList)),
      dispatcher_(
          *this, [this] { return lifecycle_.dispatchState(); }, diag),
      keyGate_(clock),
      translator_(&kSourceTexts),

      barcode_(clock, messageBoxes(), diag,
               {[this](const std::string& text) { LblBarcode->setText(QString::fromStdString(text)); },
                [this] { EdtBarcode->clear(); }},
               {[this](const std::string& code) {
                    if (MainWindowEngine* d = engine()) {
                        const SpreadsheetRoad road(*this);
                        d->LoadExcelTable(code);
                    }
                },
                [this] {
                    MainWindowEngine* d = engine();
                    return d ? d->IncomeInspectFolder() : std::string();
                },
                [this] {
                    MainWindowEngine* d = engine();
                    return d ? d->IncomeInspectExt() : std::string();
                }}),
      power_(*this, diag) {
    // The class name the single-instance lookup of other platforms used.
    // The form's name is its block in the language files.
    setObjectName(QStringLiteral("FrmQuorixMain"));
    Size.setBlockName("FrmQuorixMain");
    setWindowTitle(QStringLiteral(" Quorix"));
    setToolTip(kHint);

    PnlMw->setObjectName(QStringLiteral("PnlMw"));
    PnlMw->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont valueFont(QStringLiteral("Arial"));
    valueFont.setBold(true);
    valueFont.setPixelSize(kValueFontHeight);
    PnlMw->setFont(valueFont);
    PnlMw->setAutoFillBackground(true);
    QPalette pal = PnlMw->palette();
    pal.setColor(QPalette::Window, QColor(240, 238, 142));
    PnlMw->setPalette(pal);
    PnlMw->setFrameShape(QFrame::Panel);
    PnlMw->setFrameShadow(QFrame::Sunken);
    PnlMw->setToolTip(kHint);
    PnlMw->setGeometry(toQRect(kValueStart));
    PnlMwOtherPos->setGeometry(toQRect(kValueOtherPos));
    PnlMwOtherPos->hide();
    design_ = {kValueStart, kValueFontHeight, kValueOtherPos};

    LblDev->setObjectName(QStringLiteral("LblDev"));
    QFont devFont = LblDev->font();
    devFont.setBold(true);
    LblDev->setFont(devFont);
    LblDev->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblDev->setGeometry(4, 4, kDesignWidth - kLampSize - 5 - 4 - 4, 20);
    LblDev->hide();

    LedMw->setObjectName(QStringLiteral("LedMw"));
    LedMw->setGeometry(kDesignWidth - kLampSize - 5, 4, kLampSize, kLampSize);
    LedMw->setToolTip(kHint);

    PnlInit->setObjectName(QStringLiteral("PnlInit"));
    PnlInit->setAlignment(Qt::AlignCenter);
    PnlInit->setGeometry(kDesignWidth - 64, kValueStart.top, 56, 30);
    PnlInit->hide();

    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    PnlBottom->setGeometry(0, kDesignHeight - kBottomHeight, kDesignWidth, kBottomHeight);
    PnlBottom->setToolTip(kHint);
    const std::array<std::pair<QToolButton*, const char*>, 5> buttons{{
        {ImgIntfType, "~Funk-Geräte verbinden"},
        {ImgTimer, "~Globaler Timer Start/Stop"},
        {ImgZurueck, ""},
        {ImgReset, "~Reset Messzyklus"},
        {ImgHelp, "~Help"},
    }};
    int x = 4;
    for (const auto& [button, hint] : buttons) {
        button->setGeometry(x, 4, 34, 32);
        button->setIconSize(QSize(28, 28));
        button->setAutoRaise(true);
        button->setToolTip(QString::fromUtf8(hint));
        x += 38;
    }
    ImgIntfType->setObjectName(QStringLiteral("ImgIntfType"));
    ImgTimer->setObjectName(QStringLiteral("ImgTimer"));
    ImgZurueck->setObjectName(QStringLiteral("ImgZurueck"));
    ImgReset->setObjectName(QStringLiteral("ImgReset"));
    ImgHelp->setObjectName(QStringLiteral("ImgHelp"));
    ImgIntfType->setIcon(radioIcon(0));
    ImgTimer->setIcon(symbolIcon(QColor(200, 200, 200), QStringLiteral("T")));
    ImgZurueck->setIcon(symbolIcon(QColor(200, 200, 200), QStringLiteral("<")));
    ImgHelp->setIcon(symbolIcon(QColor(220, 230, 250), QStringLiteral("?")));

    // Texts that are translated with the window and shown elsewhere: the
    // reset picture's caption and the questions and notices.
    PnlTexte->setObjectName(QStringLiteral("PnlTexte"));
    PnlTexte->hide();
    BtnReset->setObjectName(QStringLiteral("BtnReset"));
    BtnReset->setText(QStringLiteral("~Reset"));
    LblMsgDoSaveQuest->setObjectName(QStringLiteral("LblMsgDoSaveQuest"));
    LblMsgDoSaveQuest->setText(QStringLiteral("~Aktuelle Einstellungen Speichern?"));
    LblMsgMeasEnd->setObjectName(QStringLiteral("LblMsgMeasEnd"));
    LblMsgMeasEnd->setText(QStringLiteral("~Messung abgeschlossen"));
    LblMsgDoClose->setObjectName(QStringLiteral("LblMsgDoClose"));
    LblMsgDoClose->setText(QStringLiteral("~Quorix beenden?"));
    drawResetImage(false);

    QObject::connect(ImgIntfType, &QToolButton::clicked, this, [this] { radioClick(); });
    QObject::connect(ImgTimer, &QToolButton::clicked, this, [this] { timerClick(); });
    QObject::connect(ImgReset, &QToolButton::pressed, this, [this] {
        if (lifecycle_.Closing) return;
        drawResetImage(true);
        deviceList().MItResetZyklusClick();
    });
    QObject::connect(ImgReset, &QToolButton::released, this, [this] {
        if (!lifecycle_.Closing) drawResetImage(false);
    });
    QObject::connect(ImgHelp, &QToolButton::clicked, this, [this] {
        if (MainWindowEngine* d = engine()) d->ShowHelp(kHelpContextMain);
    });
    QObject::connect(ImgZurueck, &QToolButton::pressed, this, [this] {
        if (ImgZurueckTag == 1) ImgZurueck->setIcon(symbolIcon(QColor(150, 150, 150), QStringLiteral("<")));
    });
    QObject::connect(ImgZurueck, &QToolButton::released, this, [this] {
        if (ImgZurueckTag != 1) return;
        if (MainWindowEngine* d = engine()) {
            const SpreadsheetRoad road(*this);
            d->DelLastExcelMw();
        }
        // What taking the value back reported shows before the button is redrawn.
        loop_.pumpFor(std::chrono::milliseconds(0));
        ImgZurueck->setIcon(symbolIcon(QColor(200, 200, 200), QStringLiteral("<")));
        ImgZurueckTag = 0;
    });

    PnlBarcode->setObjectName(QStringLiteral("PnlBarcode"));
    LblBarcode->setObjectName(QStringLiteral("LblBarcode"));
    EdtBarcode->setObjectName(QStringLiteral("EdtBarcode"));
    LblBarcode->setGeometry(4, 10, 56, 20);
    EdtBarcode->setAlignment(Qt::AlignCenter);
    QFont barcodeFont(QStringLiteral("Courier New"));
    barcodeFont.setBold(true);
    EdtBarcode->setFont(barcodeFont);
    EdtBarcode->installEventFilter(this);
    PnlBarcode->hide();
    TimerBarcode.setInterval(BarcodeRules::kTimerMs);
    QObject::connect(&TimerBarcode, &QTimer::timeout, this, [this] { barcode_.timerTick(); });

    setMinimumSize(kMinWidth, kMinHeight);
    resize(kDesignWidth, kDesignHeight);

    TimerStart.setInterval(1000);
    TimerCtrl.setInterval(1000);
    TimerFirstMessage.setInterval(1000);
    QObject::connect(&TimerStart, &QTimer::timeout, this, [this] {
        lifecycle_.startTimerTick();
        // A start step builds and opens the device set.
        wakeControlTimer();
    });
    QObject::connect(&TimerCtrl, &QTimer::timeout, this, [this] { controlTimerTick(); });
    // The "double-click here" hint blinks until the first value arrives or
    // the device list window is opened.
    QObject::connect(&TimerFirstMessage, &QTimer::timeout, this, [this] {
        if (!lifecycle_.Closing && !lifecycle_.OnlyInit) LblDev->setVisible(!LblDev->isVisible());
    });
    TimerFirstMessage.start();
}

TFrmQuorixMain::~TFrmQuorixMain() {
    if (powerSource_) powerSource_->setListener(nullptr);
    if (spreadsheetWait_) {
        spreadsheetWait_->setOnWaiting(nullptr);
        spreadsheetWait_->setOnPumping(nullptr);
    }
    poster_.detach();
    if (tray_) tray_->hideIcon();
}

void TFrmQuorixMain::translateForms() {
    if (!multiLang_) return;
    // Switch I leaves the data folder as it finds it.
    multiLang_->Engine().WriteChangeFile = !lifecycle_.OnlyInit;
    multiLang_->DoInit();
    multiLang_->TranslateForm(*this);
    Translate();
}

void TFrmQuorixMain::Translate() {
    drawResetImage(false);
}

void TFrmQuorixMain::formCreate(const CommandLineSwitches& switches, const DataFolderPaths& paths,
                                const AskUsePublicDir& ask) {
    lifecycle_.create(switches, paths, ask);
    if (lifecycle_.OnlyInit) {
        // Switch I: only the "INIT" mark shows until the program ends.
        TimerFirstMessage.stop();
        PnlBottom->hide();
        LblDev->hide();
        PnlInit->show();
        setMinimumSize(0, 0);
        resize(PnlBottom->x() + PnlBottom->width(), PnlBottom->y());
    } else if (switches.IncomeInspect) {
        setMinimumSize(kMinWidth, kMinHeightIncomeInspect);
        PnlBarcode->show();
        barcode_.start(LblBarcode->text().toStdString());
        TimerBarcode.start();
        applyResize();
    }
}

bool TFrmQuorixMain::event(QEvent* e) {
    if (e->type() == WindowMessageEvent::eventType()) {
        // What the control timer watches changes only through the window's
        // messages, buttons and start: each wakes it.
        wakeControlTimer();
        dispatcher_.dispatch(static_cast<WindowMessageEvent*>(e)->message());
        return true;
    }
    return QWidget::event(e);
}

bool TFrmQuorixMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == EdtBarcode && e->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        barcode_.keyReleased(EdtBarcode->text().toStdString(), enter ? BarcodeRules::kEnter : key->key());
    }
    return QWidget::eventFilter(watched, e);
}

void TFrmQuorixMain::closeEvent(QCloseEvent* e) {
    if (spreadsheetRoad_ > 0) {
        // A value waits for the spreadsheet further down this very stack:
        // the call is given up (the value is reported as not written) and
        // the close is taken up again once the stack has unwound.
        if (spreadsheetWait_) spreadsheetWait_->giveUp();
        e->ignore();
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // After the end of the session (or a finished close) the window only
    // goes: no question and no further close step. Qt's quit also closes
    // every window, which must not ask anything once the session ends.
    if (lifecycle_.Closing && !lifecycle_.CloseSema) {
        e->accept();
        return;
    }
    if (!lifecycle_.closeQuery() || !lifecycle_.close()) {
        e->ignore();
        return;
    }
    e->accept();
    TimerFirstMessage.stop();
    poster_.detach();
    trayPlace().hideIcon();
    if (diagWindow_) diagWindow_->close();
    if (onClosed_) onClosed_();
}

void TFrmQuorixMain::mouseDoubleClickEvent(QMouseEvent* e) {
    if (lifecycle_.StartStep > 0 && !lifecycle_.Closing) {
        lifecycle_.WasEditing = true;
        showMainBig();
    }
    QWidget::mouseDoubleClickEvent(e);
}

void TFrmQuorixMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyResize();
}

void TFrmQuorixMain::showEvent(QShowEvent* e) {
    Size.ReadFromPgIni();
    QWidget::showEvent(e);
    applyResize();
    if (!shownOnce_) {
        shownOnce_ = true;
        QTimer::singleShot(kSplashAfterShowMs, this, [] { CloseFrmInfo(); });
    }
}

void TFrmQuorixMain::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // With switch AT every minimise goes on into the tray; after the state
    // change has settled, so the window system is not fought mid-change.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && lifecycle_.AutoStartedMini &&
        !lifecycle_.Closing && !inTray_)
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && !inTray_) toTray();
        });
}

void TFrmQuorixMain::applyResize() {
    if (lifecycle_.OnlyInit) return;
    const int w = width();
    const int h = height();
    PnlBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    PnlBarcode->setGeometry(0, PnlBottom->y() - kBarcodeHeight, w, kBarcodeHeight);
    EdtBarcode->setGeometry(64, 8, std::max(w - 64 - 8, 20), 24);
    const int limitTop = PnlBarcode->isVisible() ? PnlBarcode->y() : PnlBottom->y();
    const int reserved = kBottomHeight + (PnlBarcode->isVisible() ? kBarcodeHeight : 0);
    const ValuePanelPlace place = FitValuePanel(
        design_, {PnlMw->x(), PnlMw->y(), PnlMw->width(), PnlMw->height()}, w, h, reserved, limitTop);
    PnlMw->setGeometry(toQRect(place.rect));
    QFont f = PnlMw->font();
    f.setPixelSize(place.fontHeight);
    PnlMw->setFont(f);
    LedMw->move(w - LedMw->width() - 5, LedMw->y());
    LblDev->resize(std::max(LedMw->x() - LblDev->x() - 4, 1), LblDev->height());
}

// ---- Collaborators --------------------------------------------------------

MainWindowEngine* TFrmQuorixMain::engine() const {
    StartupEngine* d = lifecycle_.engine();
    return d ? d->ForMainWindow() : nullptr;
}

DeviceListWindow& TFrmQuorixMain::deviceList() const {
    static DeviceListWindow none;
    DeviceListWindow* big = lifecycle_.deviceList();
    return big ? *big : none;
}

SoundSink& TFrmQuorixMain::soundSink() {
    // Made on first use, so a program that never sounds never talks to the
    // sound server.
    if (!sound_) {
        ownSound_ = std::make_unique<QtSoundSink>();
        sound_ = ownSound_.get();
    }
    return *sound_;
}

TrayPlace& TFrmQuorixMain::trayPlace() {
    if (!tray_) {
        // The tray shows the program's logo (the hidden picture ImgTray of
        // the window's design).
        ownTray_ = std::make_unique<QtTrayPlace>(QIcon(QuorixLogo(32)), QStringLiteral("Quorix professional"),
                                                 [this] { poster_.post(WM_TRAYICON, 0, WM_LBUTTONDOWN); });
        tray_ = ownTray_.get();
    }
    return *tray_;
}

MeasureEndNotice& TFrmQuorixMain::notice() const {
    static MeasureEndNotice none;
    return notice_ ? *notice_ : none;
}

RadioDialogs& TFrmQuorixMain::dialogs() const {
    if (dialogs_) return *dialogs_;
    auto* self = const_cast<TFrmQuorixMain*>(this);
    if (!ownDialogs_) self->ownDialogs_ = std::make_unique<StandInDialogs>(self->infoWindows());
    return *ownDialogs_;
}

MessageBoxes& TFrmQuorixMain::messageBoxes() {
    if (!forwardBoxes_)
        forwardBoxes_ = std::make_unique<ForwardingMessageBoxes>([this]() -> MessageBoxes& {
            if (boxes_) return *boxes_;
            if (!ownBoxes_) ownBoxes_ = std::make_unique<QtMessageBoxes>(translator_, this);
            return *ownBoxes_;
        });
    return *forwardBoxes_;
}

void TFrmQuorixMain::setTranslator(const tTranslator& translator) {
    translator_ = &translator;
    if (ownBoxes_) ownBoxes_->setTranslator(translator_);
    if (infoWindows_) infoWindows_->setTranslator(translator);
}

InfoWindows& TFrmQuorixMain::infoWindows() {
    if (!infoWindows_) {
        infoWindows_ = std::make_unique<InfoWindows>(loop_, clock_, *translator_);
        infoWindows_->setMainWindow(this);
    }
    return *infoWindows_;
}

bool TFrmQuorixMain::dialogEdits(int device) const {
    return dialogs().EditDeviceOpen() && dialogs().EditedDevice() == device;
}

void TFrmQuorixMain::showTimeoutMessage() {
    MainWindowEngine* d = engine();
    // Two line breaks, each LF then CR, as the message texts hold them.
    // Language block: FrmMainBig
    messageBoxes().ShowMsgDlg(translator_->Translate("~Timeout", "FrmMainBig") + "\n\r\n\r" +
                              (d ? d->StrErrGeraetOff() : std::string()));
}

// ---- LifecycleHost --------------------------------------------------------

void TFrmQuorixMain::bringToFront() {
    if (lifecycle_.Closing) return;
    if (inTray_) {
        fromTray();
        return;
    }
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
}

void TFrmQuorixMain::endSession() {
    lifecycle_.endSession();
    poster_.detach();
}

void TFrmQuorixMain::showSplash() {
    StartupEngine* d = lifecycle_.engine();
    static const tIdentityTranslator identity;
    ShowFrmInfo(this, true, d ? d->Translator() : identity, d ? d->ExeVersionStr() : std::string(), clock_);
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

void TFrmQuorixMain::appendCaption(const std::string& text) {
    setWindowTitle(windowTitle() + QString::fromStdString(text));
}

void TFrmQuorixMain::showMainBig() {
    if (TimerFirstMessage.isActive()) {
        TimerFirstMessage.stop();
        LblDev->setText(QStringLiteral("..."));
        LblDev->show();
    }
    deviceList().Show();
    deviceList().Restore();
}

void TFrmQuorixMain::setValueText(const std::string& text) {
    PnlMw->setText(QString::fromStdString(text));
}

void TFrmQuorixMain::showDeviceLabel() {
    LblDev->show();
}

void TFrmQuorixMain::clickRadioButton() {
    ImgIntfTypeTag = 0;
    radioClick();
}

void TFrmQuorixMain::setStayOnTop() {
    const bool wasVisible = isVisible() && !inTray_;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing the flags hides the window.
    if (wasVisible) show();
}

void TFrmQuorixMain::minimiseToTray() {
    toTray();
}

void TFrmQuorixMain::pumpFor(std::chrono::milliseconds duration) {
    loop_.pumpFor(duration);
}

CloseAnswer TFrmQuorixMain::askSaveSettings() {
    const int answer = messageBoxes().MsgBox(0, "", LblMsgDoSaveQuest->text().toStdString(), "",
                                             msgbox::kYesNoCancel | msgbox::kIconQuestion);
    if (answer == msgbox::kIdYes) return CloseAnswer::Yes;
    if (answer == msgbox::kIdNo) return CloseAnswer::No;
    return CloseAnswer::Cancel;
}

bool TFrmQuorixMain::askQuit() {
    return messageBoxes().MsgBox(0, "", LblMsgDoClose->text().toStdString(), "",
                                 msgbox::kYesNo | msgbox::kIconQuestion) == msgbox::kIdYes;
}

void TFrmQuorixMain::showBoxInUse() {
    // Language block: FrmMainBig
    messageBoxes().ShowMsgDlg(
        translator_->Translate("~Virtuelle Interfacebox bereits belegt!", "FrmMainBig") + "\r\n" +
        translator_->Translate("~Verbindung zuerst trennen", "FrmMainBig"));
}

void TFrmQuorixMain::requestClose() {
    // Out of the start timer's tick, so the close never runs inside a step.
    QTimer::singleShot(0, this, [this] { close(); });
}

// ---- Tray -----------------------------------------------------------------

void TFrmQuorixMain::toTray() {
    // Without a notification area the window is minimised the ordinary way,
    // so the operator can still reach it from the task bar.
    if (!trayPlace().available()) {
        if (!isMinimized()) showMinimized();
        return;
    }
    hide();
    trayPlace().showIcon();
    inTray_ = true;
}

void TFrmQuorixMain::fromTray() {
    trayPlace().hideIcon();
    inTray_ = false;
    showNormal();
    raise();
    activateWindow();
    if (deviceList().IsVisible()) deviceList().Restore();
}

// ---- Suspend and resume -------------------------------------------------

void TFrmQuorixMain::setPowerSource(PowerSource& source) {
    if (powerSource_) powerSource_->setListener(nullptr);
    powerSource_ = &source;
    power_.setSource(&source);
    source.setListener([this](PowerEvent event) {
        // Before the data module exists and once the close began there is
        // no device set to tear down; the sleep is not held for it.
        if (lifecycle_.Closing || !lifecycle_.engine()) {
            if (!IsResume(event) && powerSource_) powerSource_->suspendStepsDone();
            return;
        }
        power_.WMPowerBroadcast(event);
    });
}

StartupEngine* TFrmQuorixMain::powerEngine() {
    return lifecycle_.Closing ? nullptr : lifecycle_.engine();
}

DeviceListWindow* TFrmQuorixMain::powerDeviceList() {
    return lifecycle_.Closing ? nullptr : lifecycle_.deviceList();
}

void TFrmQuorixMain::showPowerException(const std::string& what) {
    QMessageBox::warning(nullptr, QStringLiteral("Exception WMPowerBroadcast"), QString::fromStdString(what));
}

// ---- Buttons and the control timer ----------------------------------------

void TFrmQuorixMain::BtnRf(bool on) {
    if (lifecycle_.Closing) return;
    wakeControlTimer();
    ImgIntfTypeTag = on ? 1 : 0;
    setRadioSymbol(on ? 2 : 0);
    if (MainWindowEngine* d = engine()) d->SetRfOpenSelected(on);
}

void TFrmQuorixMain::BtnTimer(bool on) {
    if (lifecycle_.Closing) return;
    if (on) wakeControlTimer();
    const int tag = on ? 1 : 0;
    if (ImgTimerTag != tag)
        ImgTimer->setIcon(
            symbolIcon(on ? QColor(120, 230, 120) : QColor(200, 200, 200), QStringLiteral("T")));
    ImgTimerTag = tag;
}

void TFrmQuorixMain::radioClick() {
    if (lifecycle_.Closing) return;
    const bool wasOff = ImgIntfTypeTag <= 0;
    deviceList().RFsActivate(ImgIntfTypeTag == 0, false);
    BtnRf(wasOff);
}

void TFrmQuorixMain::timerClick() {
    diag_.AddDebug("ImgTimerClick");
    if (lifecycle_.Closing) return;
    BtnTimer(ImgTimerTag <= 0);
    deviceList().TimersActivate(ImgTimerTag == 1);
}

void TFrmQuorixMain::setRadioSymbol(int state) {
    if (state == radioSymbol_) return;
    radioSymbol_ = state;
    ImgIntfType->setIcon(radioIcon(state));
}

void TFrmQuorixMain::drawResetImage(bool down) {
    // The caption follows the language, so it is drawn, not part of a picture.
    ImgReset->setIcon(symbolIcon(down ? QColor(150, 150, 150) : QColor(220, 220, 220),
                                 BtnReset->text().remove(QLatin1Char('&'))));
}

void TFrmQuorixMain::controlTimerTick() {
    if (lifecycle_.Closing) return;
    if (DoShowHinweis) {
        DoShowHinweis = false;
        notice().DoShow();
    }
    // A transmitter switched on for pairing whose configuration did not
    // arrive within 5 s: the radio-connect window gives up waiting.
    if (blueDatConnectStartTick_ && clock_.nowMs() - *blueDatConnectStartTick_ > kBlueDatConfigWaitMs) {
        blueDatConnectStartTick_.reset();
        if (dialogs().FunkConnectMode() == 3) dialogs().CtrlClose(blueDatConnectDeviceIdx_);
    }
    AntBlink = !AntBlink;
    MainWindowEngine* d = engine();
    const RadioOverview radio = d ? d->Radio() : RadioOverview{};
    int state = 0;
    if (radio.anyRadio) state = radio.allReached ? 3 : (AntBlink && radio.trying ? 2 : 1);
    ImgIntfTypeTag = state;
    setRadioSymbol(state);
    if (!d || !d->CtrlOneButtonTimerActive()) BtnTimer(false);
    // An idle station should not wake the main thread every second.
    if (!controlTimerHasWork(radio)) TimerCtrl.stop();
}

bool TFrmQuorixMain::controlTimerHasWork(const RadioOverview& radio) const {
    // Radio links are watched while there are any: their symbol blinks, and
    // a radio sender counts as unreached once its request timeout has run.
    return DoShowHinweis || blueDatConnectStartTick_.has_value() || radio.anyRadio || ImgTimerTag == 1;
}

void TFrmQuorixMain::startControlTimer() {
    controlTimerOn_ = true;
    TimerCtrl.start();
}

void TFrmQuorixMain::stopControlTimer() {
    controlTimerOn_ = false;
    TimerCtrl.stop();
}

void TFrmQuorixMain::wakeControlTimer() {
    if (controlTimerOn_ && !TimerCtrl.isActive()) TimerCtrl.start();
}

// ---- Message handlers -----------------------------------------------------

void TFrmQuorixMain::pending(const char* handler, const WindowMessage& m) {
    diag_.AddDetail(std::string(handler) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
}

void TFrmQuorixMain::Msg_NewMw(const WindowMessage& m) {
    MainWindowEngine* d = engine();
    if (!d) {
        pending("Msg_NewMw", m);
        return;
    }
    const int dev = m.lParam;
    if (spreadsheetRoad_ > 0) {
        // Another value waits for the spreadsheet further down this stack:
        // this gauge's answers stay queued, in their order, until it is done.
        putOffValues_.insert(dev);
        return;
    }
    // During the start the answers are of no use yet; they are dropped so
    // they are not delivered late.
    if (TimerStart.isActive()) {
        for (int i = 0; i < 5; ++i) d->ClearLastMw(dev);
        return;
    }
    TimerFirstMessage.stop();
    LblDev->show();

    // One message takes what is queued now: each later answer brings its own
    // message, and an engine that failed to take an answer off the queue
    // cannot hold the main thread here for ever.
    std::size_t budget = d->Devices().At(dev).LstAntworten.Size();
    for (; budget > 0; --budget) {
        // The set is looked up again each time: delivering may run nested
        // message handling.
        if (dev >= d->Devices().Count()) return;
        tDevice& device = d->Devices().At(dev);
        if (device.LstAntworten.Empty()) return;
        d->ScanNewMwStr(dev);
        if (device.ActMesswertStr.empty()) {
            d->ClearLastMw(dev);
            continue;
        }
        if (dialogEdits(dev)) {
            d->ClearLastMw(dev);
            device.MesswertReady = true;
            diag_.AddDebug("MW verworfen wg. EditFenster: " + std::to_string(dev));
            continue;
        }
        showMainValue(device);
        deviceList().RefreshMwStr(dev);
        d->ClearLastMw(dev);
        diag_.AddDebug(std::to_string(dev) + ": MW SENDEN " + device.ActMesswertStr + " " +
                       std::to_string(device.ActMesswertParam));
        if (!device.CycleStopped) {
            int result = 0;
            {
                const SpreadsheetRoad road(*this);
                result = d->SendNewMw(dev);
            }
            // The set may have changed while the value waited.
            if (dev >= d->Devices().Count()) return;
            afterDelivery(dev, d->Devices().At(dev), result);
        }
        deviceList().RefreshLblDest(dev);
    }
}

void TFrmQuorixMain::setSpreadsheetWait(SpreadsheetWaitPump& wait) {
    spreadsheetWait_ = &wait;
    wait.setOnWaiting([this](bool waiting) { showSpreadsheetWaiting(waiting); });
    // A rebuild, load, delete or suspend asked for meanwhile would free the
    // device whose value is being written: the set is held while the
    // windows' events are handled.
    wait.setOnPumping([this](bool pumping) { deviceList().HoldSetForDelivery(pumping); });
}

void TFrmQuorixMain::showSpreadsheetWaiting(bool waiting) {
    if (waiting) {
        textBeforeWaiting_ = LblDev->text();
        // Language block: FrmQuorixMain
        const QString text = QString::fromStdString(
            translator_->Translate("~Warte auf die Tabellenkalkulation …", "FrmQuorixMain"));
        LblDev->setText(text);
        LblDev->setToolTip(text);
        LblDev->show();
    } else {
        // What the value's delivery reports replaces this at once.
        LblDev->setText(textBeforeWaiting_);
        LblDev->setToolTip(QString());
    }
}

void TFrmQuorixMain::afterDelivery(int dev, tDevice& device, int result) {
    MainWindowEngine* d = engine();
    if (result < 0 || result == kSendNotDelivered) {
        holdFailedDelivery(dev);
        return;
    }
    if (result == kSendDelivered || result == kSendCycleFinished) clearFailedDelivery();
    // The spreadsheet and the text file report every value they took; the
    // keyboard and the box do not, so their row would keep what an earlier
    // target left there (a finished measuring cycle) though values arrive.
    if (result == kSendDelivered && (device.MwZielAppl == zaKeybd || device.MwZielAppl == zaBox))
        deviceList().RefreshErrorMsg(dev, 0);
    if (result == kSendDelivered) {
        diag_.AddDebug(std::to_string(dev) + ": MW GESENDET");
        const SignalSounds sounds = d->Sounds();
        if (sounds.onValue) playSignal(sounds.valueWav);
        if (device.InterfaceType_ == itZorvUSB) device.AktAction.store(daNone);
    } else if (result == kSendCycleFinished) {
        deviceList().TimerDeactivate(dev);
        device.SetErrorTxt(LblMsgMeasEnd->text().toStdString());
        if (!inTray_) {
            raise();
            activateWindow();
        }
        const std::uint64_t generation = lifecycle_.dispatchState().generation;
        poster_.post(WM_ERRORMSG, 101, dev, {}, generation);
        poster_.post(WM_ANFORDERTIME, 0, dev, {}, generation);
        const SignalSounds sounds = d->Sounds();
        const std::uint64_t now = clock_.nowMs();
        // Several gauges ending their cycle together sound once.
        if (sounds.onCycleEnd && (!endSoundTick_ || now - *endSoundTick_ > kEndSoundPauseMs)) {
            endSoundTick_ = now;
            playSignal(sounds.cycleEndWav);
        }
    }
}

void TFrmQuorixMain::holdFailedDelivery(int dev) {
    failedDelivery_ = dev;
    LedMw->setColor(QColor(255, 0, 0));
    LedMw->setActive(true);
    MainWindowEngine* d = engine();
    if (!d || dev < 0 || dev >= d->Devices().Count()) return;
    const tDevice& device = d->Devices().At(dev);
    const std::string error = device.GetErrorTxt();
    QString text = QString::fromStdString(device.DeviceName);
    if (!error.empty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + QString::fromStdString(error);
    LblDev->setText(text);
    LblDev->setToolTip(text);
    LblDev->show();
}

void TFrmQuorixMain::clearFailedDelivery() {
    if (!failedDelivery_) return;
    failedDelivery_.reset();
    LedMw->setColor(QColor(0, 255, 0));
    // The name of the delivered value's device is on display already.
    LblDev->setToolTip(QString());
}

void TFrmQuorixMain::playSignal(const std::string& wavFile) {
    SoundSink& sink = soundSink();
    if (!sink.hasOutputDevice()) return;
    if (const auto wave = existingWave(wavFile))
        sink.playWave(*wave);
    else
        sink.beep(kBeepHz, kBeepMs);
}

void TFrmQuorixMain::showMainValue(const tDevice& device) {
    const QString name = QString::fromStdString(device.DeviceName);
    if (device.ActMesswertStr == "OFF") {
        // A released switch shows only over a switch state; a gauge value
        // on display stays.
        if (PnlMw->text() == QStringLiteral("ON  ") || PnlMw->text() == QStringLiteral("OFF ")) {
            PnlMw->setText(QStringLiteral("OFF "));
            LblDev->setText(name);
        }
        return;
    }
    // The value text is UTF-8 already (see docs/valuetext.md): shown as it
    // stands, so an angle keeps its degree sign.
    PnlMw->setText(QString::fromStdString(device.ActMesswertStr) + QLatin1Char(' '));
    LblDev->setText(name);
    // A value not yet delivered does not end a failure on display.
    if (device.ActMesswertStr != "no data" && !failedDelivery_) LedMw->setColor(QColor(0, 255, 0));
    LedMw->setActive(true);
    PnlMw->repaint();
}

void TFrmQuorixMain::Msg_ErrorMsg(const WindowMessage& m) {
    if (m.wParam != 0) {
        LedMw->setColor(QColor(255, 0, 0));
        LedMw->setActive(true);
    }
    // A target that reports a value as not taken (also one that answers
    // after the value was handed on) holds the failure in this window.
    if (m.lParam >= 0 && (m.wParam == kErrExcel || m.wParam == kErrTextFile)) holdFailedDelivery(m.lParam);
    if (m.lParam < 0) {
        MainWindowEngine* d = engine();
        const std::string text = d ? d->GeneralErrorTxt() : std::string();
        diag_.AddLog("Error: " + text);
        messageBoxes().ShowMsgDlg(text);
        return;
    }
    deviceList().RefreshErrorMsg(m.lParam, m.wParam);
    if (m.wParam == 101) {
        notice().AddMsgDevice(m.lParam);
        DoShowHinweis = true;
    }
}

void TFrmQuorixMain::Msg_LedState(const WindowMessage& m) {
    const int state = m.wParam & 0xFF;
    if (state > lsYELLOW_Flash) return;
    const auto led = static_cast<tLedState>(state);
    deviceList().RefreshLed(m.lParam, led);
    LedMw->show();
    // The lamp's return to lime (and a new request's yellow) leaves a failed
    // delivery on display; the row has its own lamp.
    if (failedDelivery_) return;
    LedMw->setColor(ledColor(led));
    LedMw->setActive(true);
}

void TFrmQuorixMain::RefreshAnforderTime(const WindowMessage& m) {
    deviceList().RefreshAnforderTime(m.lParam);
}

void TFrmQuorixMain::RefreshTimerOnOff(const WindowMessage& m) {
    deviceList().RefreshTimerOnOff(m.lParam, m.wParam == 1);
}

void TFrmQuorixMain::RefreshFunkSym(const WindowMessage& m) {
    deviceList().RefreshFunkSym(m.lParam, m.wParam & 0xFF);
    if (MainWindowEngine* d = engine(); d && d->CtrlAllFunksOff()) BtnRf(false);
}

void TFrmQuorixMain::FunkConnected(const WindowMessage& m) {
    deviceList().RefreshFunkSym(m.lParam, m.wParam & 0xFF);
    if (dialogs().FunkConnectMode() > 0) dialogs().CtrlClose(m.lParam);
}

void TFrmQuorixMain::RefreshId(const WindowMessage& m) {
    deviceList().RefreshId(m.lParam);
    if (dialogs().EditDeviceOpen()) dialogs().RefreshId(m.lParam);
}

void TFrmQuorixMain::RefreshDeviceParams(const WindowMessage& m) {
    // Only the device settings dialog shows parameter data.
    if (dialogs().EditDeviceOpen()) dialogs().RefreshDeviceParams(m.lParam, m.wParam);
}

void TFrmQuorixMain::Msg_SchrittZurueck(const WindowMessage& m) {
    const bool possible = m.lParam != 0;
    ImgZurueckTag = possible ? 1 : 0;
    ImgZurueck->setIcon(
        symbolIcon(possible ? QColor(250, 200, 120) : QColor(200, 200, 200), QStringLiteral("<")));
    deviceList().SetSchrittZurueckEnabled(possible);
    // A step back moved the walks of the gauges it took back: their rows
    // name the cell the next value goes to again.
    if (!possible)
        if (MainWindowEngine* d = engine())
            for (int i = 0; i < d->Devices().Count(); ++i) deviceList().RefreshLblDest(i);
}

void TFrmQuorixMain::RefreshDeviceType(const WindowMessage& m) {
    deviceList().RefreshDeviceType(m.lParam);
}

void TFrmQuorixMain::RefreshStateMsg(const WindowMessage& m) {
    deviceList().RefreshStateMsg(m.lParam, m.wParam);
}

void TFrmQuorixMain::HandleAntMessage(const WindowMessage& m) {
    if (MainWindowEngine* d = engine())
        d->HandleAntMessage(m.lParam, m.wParam);
    else
        pending("HandleAntMessage", m);
}

void TFrmQuorixMain::HandleFM2Message(const WindowMessage& m) {
    const int dev = m.lParam;
    if (MainWindowEngine* d = engine())
        d->HandleFM2Message(dev, m.wParam, m.payload);
    else
        pending("HandleFM2Message", m);
    // The pairing steps concern only a radio-connect window that waits.
    RadioDialogs& w = dialogs();
    if (w.FunkConnectMode() <= 0) return;
    switch (m.wParam) {
        case 5:  // new transmitter id read
            w.CtrlClose(dev);
            if (dialogEdits(dev)) w.ShowDeviceName();
            break;
        case 6:  // id occupied
            w.CtrlClose(dev);
            if (dialogEdits(dev)) w.MsgIdOccupied();
            break;
        case 7:  // id accepted
        case 8:  // wrong id
            if (w.EditDeviceOpen()) w.SetSendRequestResult(m.wParam == 7);
            w.CtrlClose(dev);
            break;
        case 9:  // timeout
            showTimeoutMessage();
            w.CtrlClose(dev);
            break;
        default:
            break;
    }
}

void TFrmQuorixMain::HandleBlueDatMessage(const WindowMessage& m) {
    const int dev = m.lParam;
    diag_.AddDebug("BD-Message: " + std::to_string(m.wParam));
    MainWindowEngine* d = engine();
    if (d) d->HandleBlueDatMessage(dev, m.wParam, m.payload);
    RadioDialogs& w = dialogs();
    switch (m.wParam) {
        case 3:  // paired
        case 4:
            if (w.FunkConnectMode() > 0) w.CtrlClose(dev);
            if (w.EditDeviceOpen()) {
                // Language block: FrmMainBig
                if (m.wParam == 4) w.InfoShow(translator_->Translate("~Bitte warten.", "FrmMainBig"));
                if (dialogEdits(dev)) {
                    w.ShowDeviceName();
                    w.ShowConnectSerNr();
                }
            }
            break;
        case 8:  // timeout
            w.InfoRelease();
            showTimeoutMessage();
            if (w.FunkConnectMode() > 0) w.CtrlClose(dev);
            break;
        case 10:  // transmitter on
            if (d) d->SetBlueDatOn(dev, true);
            if (w.FunkConnectMode() == 3) {
                blueDatConnectStartTick_ = clock_.nowMs();
                blueDatConnectDeviceIdx_ = dev;
            }
            break;
        case 11:  // transmitter off
            if (d) d->SetBlueDatOn(dev, false);
            if (w.FunkConnectMode() == 2) w.CtrlClose(dev);
            break;
        case 12:  // configuration read
            blueDatConnectStartTick_.reset();
            if (w.FunkConnectMode() == 3) w.CtrlClose(dev);
            if (dialogEdits(dev)) {
                w.ShowDeviceName();
                w.ShowConnectSerNr();
                w.ShowRequestTimeout();
            }
            break;
        case 13:  // go to configuration
            if (w.EditDeviceOpen()) {
                w.InfoRelease();
                if (dialogEdits(dev)) w.BlueDatCmdGotoConfig();
            }
            break;
        default:
            break;
    }
}

void TFrmQuorixMain::HandleSteuteMessage(const WindowMessage& m) {
    if (MainWindowEngine* d = engine()) d->HandleSteuteMessage(m.wParam, m.lParam);
    deviceList().HandleSteuteMessage(m.wParam, m.lParam);
}

void TFrmQuorixMain::HandleSteuteError(const WindowMessage& m) {
    deviceList().HandleSteuteError(m.wParam);
}

void TFrmQuorixMain::Msg_WinKey(const WindowMessage& m) {
    const DispatchState s = lifecycle_.dispatchState();
    const KeyVerdict verdict = keyGate_.onKey(s.closing || s.allStopped);
    if (verdict == KeyVerdict::Ignored) return;
    diag_.AddDebug("Msg_WINKEY " + std::to_string(m.wParam));
    if (verdict != KeyVerdict::HandedOn) return;
    if (MainWindowEngine* d = engine()) d->KeyboardAnforderung(static_cast<std::uint16_t>(m.wParam & 0xFFFF));
}

void TFrmQuorixMain::TrayIcon(const WindowMessage& m) {
    if (m.lParam == WM_LBUTTONDOWN) bringToFront();
}

void TFrmQuorixMain::TrayRestore(const WindowMessage&) {
    bringToFront();
}

}  // namespace quorix
