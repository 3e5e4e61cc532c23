// The main window's widgets as designed, what its buttons and timers are
// wired to, and the resize rule that keeps the value's shape.

#include <QKeyEvent>
#include <array>

#include "ui/mainwindow/ButtonPictures.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/WaitGate.h"
#include "ui/startup/MainWindowEngine.h"

namespace quorix {
namespace {

// The window as designed, in client pixels. Everything below the value
// follows the bottom edge; the lamp follows the right edge.
constexpr int kDesignWidth = 262;
constexpr int kDesignHeight = 149;
constexpr int kBottomHeight = 40;
constexpr int kMinWidth = 278;
constexpr int kMinHeight = 138;
// The normal minimum height plus the barcode strip: 138 + 40 = 178, so the strip never squeezes
// the value panel further.
constexpr int kMinHeightIncomeInspect = 178;
constexpr int kBarcodeHeight = 40;
// PanelRect fields are left, top, width, height, in that order (see toQRect). At this start place
// the value panel's top at 26 sits just below LblDev, which spans y 4 to 24.
constexpr PanelRect kValueStart{4, 26, 255, 82};
constexpr PanelRect kValueOtherPos{4, 48, 255, 82};
constexpr int kValueFontHeight = 21;
constexpr int kLampSize = 20;
// Help context handed to ShowHelp by the help button.
constexpr std::uint32_t kHelpContextMain = 65792;

// Language block: FrmQuorixMain
const QString kHint = QStringLiteral("~Hier Doppelklicken");

// Converts a PanelRect to a QRect field by field.
QRect toQRect(const PanelRect& r) {
    return {r.left, r.top, r.width, r.height};
}

}  // namespace

TFrmQuorixMain::TFrmQuorixMain(MainLoop& loop, DiagLog& diag, MainLifecycle::EngineFactory makeEngine,
                               MainLifecycle::DeviceListFactory makeDeviceList, const Clock& clock)
    : QWidget(nullptr),
      loop_(loop),
      diag_(diag),
      clock_(clock),
      lifecycle_(*this, diag, std::move(makeEngine), std::move(makeDeviceList)),
      handlers_({[this](bool possible) { showStepBack(possible); }, [this] { bringToFront(); }}, peers_,
                values_, radio_, lifecycle_, diag_, clock_) {
    // The class name the single-instance lookup of other platforms used.
    // The form's name is its block in the language files.
    setObjectName(QStringLiteral("FrmQuorixMain"));
    Size.setBlockName("FrmQuorixMain");
    setWindowTitle(QStringLiteral(" Quorix"));
    setToolTip(kHint);
    // The widgets get their designed geometry before the buttons are connected. The timers come
    // last, so the hint starts blinking only once LblDev is built.
    setUpValueArea();
    setUpButtons();
    setUpTexts();
    setUpBarcode();
    connectButtons();
    // The minimum is set before resize, so the designed size is bounded by it.
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kDesignWidth, kDesignHeight);
    setUpTimers();
}

void TFrmQuorixMain::formCreate(const CommandLineSwitches& switches, const DataFolderPaths& paths,
                                const AskUsePublicDir& ask) {
    // Runs before the engine is looked up, since peers_.engine() may be null until then.
    lifecycle_.create(switches, paths, ask);
    // Every road of the engine to the spreadsheet (values, skips, step back,
    // barcode) passes the window's, beside its wait gate.
    if (MainWindowEngine* d = peers_.engine()) {
        // The engine keeps a pointer into values_; the ValueMessages destructor sets it back to
        // null.
        d->SetSpreadsheetRoad(&values_.spreadsheetRoad());
        // A skip's end of the measuring cycle is told as a value's.
        d->SetCycleEndedHandler(
            [this](int device, bool valueWritten) { values_.cycleEnded(device, valueWritten); });
    }
    // The OnlyInit mode stops the blinking hint and hides the value's device label and the button
    // row.
    if (lifecycle_.OnlyInit) {
        // Switch I: only the "INIT" mark shows until the program ends.
        TimerFirstMessage.stop();
        PnlBottom->hide();
        LblDev->hide();
        PnlInit->show();
        // Without clearing the minimum, the shrink below would stop at 278 by 138.
        setMinimumSize(0, 0);
        // The window shrinks to the area above the bottom panel: as wide as the panel's right
        // edge, as high as its top. At design size that is 262 by 109.
        resize(PnlBottom->x() + PnlBottom->width(), PnlBottom->y());
    } else if (switches.IncomeInspect) {
        setMinimumSize(kMinWidth, kMinHeightIncomeInspect);
        PnlBarcode->show();
        barcode_.start(LblBarcode->text().toStdString());
        TimerBarcode.start();
        // Showing the strip changes what applyResize reserves, so the layout is fitted again at
        // once.
        applyResize();
    }
}

void TFrmQuorixMain::setUpValueArea() {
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
    // FitValuePanel scales from this designed rectangle and font height on every resize.
    design_ = {kValueStart, kValueFontHeight, kValueOtherPos};

    LblDev->setObjectName(QStringLiteral("LblDev"));
    LblDev->setText(kHint);
    QFont devFont = LblDev->font();
    devFont.setBold(true);
    LblDev->setFont(devFont);
    LblDev->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Width 262 - 20 - 5 - 4 - 4 = 229, so the label ends at x 233, 4 px left of the lamp at x
    // 237.
    LblDev->setGeometry(4, 4, kDesignWidth - kLampSize - 5 - 4 - 4, 20);
    LblDev->hide();

    LedMw->setObjectName(QStringLiteral("LedMw"));
    LedMw->setGeometry(kDesignWidth - kLampSize - 5, 4, kLampSize, kLampSize);
    LedMw->setToolTip(kHint);

    PnlInit->setObjectName(QStringLiteral("PnlInit"));
    PnlInit->setAlignment(Qt::AlignCenter);
    // At x 262 - 64 = 198 with width 56, the INIT mark ends at 254, level with the value panel's
    // top.
    PnlInit->setGeometry(kDesignWidth - 64, kValueStart.top, 56, 30);
    PnlInit->hide();
}

void TFrmQuorixMain::setUpButtons() {
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    // At design size the bottom panel starts at y 149 - 40 = 109.
    PnlBottom->setGeometry(0, kDesignHeight - kBottomHeight, kDesignWidth, kBottomHeight);
    PnlBottom->setToolTip(kHint);
    // Each button paired with its tooltip. The step-back button has an empty tooltip.
    const std::array<std::pair<QToolButton*, const char*>, 5> buttons{{
        {ImgIntfType, "~Funk-Geräte verbinden"},
        {ImgTimer, "~Globaler Timer Start/Stop"},
        {ImgZurueck, ""},
        {ImgReset, "~Reset Messzyklus"},
        {ImgHelp, "~Help"},
    }};
    // Buttons are 34 px wide on a 38 px step, so they sit at x 4, 42, 80, 118 and 156 with 4 px
    // gaps.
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
    ImgIntfType->setIcon(RadioIcon(0));
    ImgTimer->setIcon(TimerIcon(false));
    ImgZurueck->setIcon(StepBackIcon(StepBackLook::Inactive));
    ImgHelp->setIcon(SymbolIcon(QColor(220, 230, 250), QStringLiteral("?")));
}

void TFrmQuorixMain::setUpTexts() {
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
    // Draws the reset button's released look, the same call the released handler makes.
    drawResetImage(false);
}

void TFrmQuorixMain::setUpBarcode() {
    PnlBarcode->setObjectName(QStringLiteral("PnlBarcode"));
    LblBarcode->setObjectName(QStringLiteral("LblBarcode"));
    EdtBarcode->setObjectName(QStringLiteral("EdtBarcode"));
    LblBarcode->setGeometry(4, 10, 56, 20);
    EdtBarcode->setAlignment(Qt::AlignCenter);
    QFont barcodeFont(QStringLiteral("Courier New"));
    barcodeFont.setBold(true);
    EdtBarcode->setFont(barcodeFont);
    // Routes the edit's key events through eventFilter below.
    EdtBarcode->installEventFilter(this);
    PnlBarcode->hide();
    // The timer only ticks the barcode rules; it is started in formCreate for IncomeInspect alone.
    TimerBarcode.setInterval(BarcodeRules::kTimerMs);
    QObject::connect(&TimerBarcode, &QTimer::timeout, this, [this] { barcode_.timerTick(); });
}

// The callbacks the barcode rules use to set the label text and to clear the edit.
BarcodeRules::View TFrmQuorixMain::barcodeView() {
    return {[this](const std::string& text) { LblBarcode->setText(QString::fromStdString(text)); },
            [this] { EdtBarcode->clear(); }};
}

// Three callbacks: load the table for a scanned code, and the folder and extension to look in. The
// last two give an empty string when there is no engine.
BarcodeRules::Target TFrmQuorixMain::barcodeTarget() {
    return {[this](const std::string& code) {
                // Another workbook opened under a value being written (or a
                // rebuild): refused, and the operator scans again after it.
                if (WaitGate::main().refuses(WaitGate::Action::Barcode)) return;
                if (MainWindowEngine* d = peers_.engine()) d->LoadExcelTable(code);
            },
            [this] {
                MainWindowEngine* d = peers_.engine();
                return d ? d->IncomeInspectFolder() : std::string();
            },
            [this] {
                MainWindowEngine* d = peers_.engine();
                return d ? d->IncomeInspectExt() : std::string();
            }};
}

bool TFrmQuorixMain::eventFilter(QObject* watched, QEvent* e) {
    // Key releases are used, so the edit's text already holds the typed key.
    if (watched == EdtBarcode && e->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Return and Enter both count as the barcode rules' kEnter; any other key passes its Qt
        // key code.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        barcode_.keyReleased(EdtBarcode->text().toStdString(), enter ? BarcodeRules::kEnter : key->key());
    }
    // The event is always passed on, so the edit still handles the key itself.
    return QWidget::eventFilter(watched, e);
}

void TFrmQuorixMain::connectButtons() {
    QObject::connect(ImgIntfType, &QToolButton::clicked, this, [this] { radioClick(); });
    QObject::connect(ImgTimer, &QToolButton::clicked, this, [this] { timerClick(); });
    // Reset acts on press, not on click. While the program closes, both press and release are
    // ignored.
    QObject::connect(ImgReset, &QToolButton::pressed, this, [this] {
        if (lifecycle_.Closing) return;
        drawResetImage(true);
        peers_.deviceList().MItResetZyklusClick();
    });
    QObject::connect(ImgReset, &QToolButton::released, this, [this] {
        if (!lifecycle_.Closing) drawResetImage(false);
    });
    QObject::connect(ImgHelp, &QToolButton::clicked, this, [this] {
        if (MainWindowEngine* d = peers_.engine()) d->ShowHelp(kHelpContextMain);
    });
    QObject::connect(ImgZurueck, &QToolButton::pressed, this, [this] {
        // The down look is shown only when ImgZurueckTag is 1; stepBackReleased handles the
        // release.
        if (ImgZurueckTag == 1) ImgZurueck->setIcon(StepBackIcon(StepBackLook::Down));
    });
    QObject::connect(ImgZurueck, &QToolButton::released, this, [this] { stepBackReleased(); });
}

void TFrmQuorixMain::setUpTimers() {
    // Both timers get 1 s intervals here but are not started here.
    TimerStart.setInterval(1000);
    TimerCtrl.setInterval(1000);
    QObject::connect(&TimerStart, &QTimer::timeout, this, [this] {
        lifecycle_.startTimerTick();
        // A start step builds and opens the device set.
        wakeControlTimer();
    });
    QObject::connect(&TimerCtrl, &QTimer::timeout, this, [this] { controlTimerTick(); });
    // The "double-click here" hint blinks until the first value arrives or
    // the device list window is opened, on the beat the other blinks follow.
    TimerFirstMessage.setOnBeat([this] {
        // The blink callback does nothing while closing or in the OnlyInit mode, though the timer
        // may still beat.
        if (!lifecycle_.Closing && !lifecycle_.OnlyInit) LblDev->blink();
    });
    TimerFirstMessage.start();
}

void TFrmQuorixMain::applyResize() {
    // The shrunken OnlyInit layout from formCreate is kept as it is.
    if (lifecycle_.OnlyInit) return;
    const int w = width();
    const int h = height();
    PnlBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    // The barcode strip is always placed directly above the bottom panel, even while hidden, so
    // showing it needs no further move.
    PnlBarcode->setGeometry(0, PnlBottom->y() - kBarcodeHeight, w, kBarcodeHeight);
    // The edit starts at x 64, after the label (4 + 56 = 60, plus 4) and keeps 8 px on the right,
    // so it is 206 wide at w 278. Its width never drops below 20.
    EdtBarcode->setGeometry(64, 8, std::max(w - 64 - 8, 20), 24);
    // At h 178 with the strip shown, the bottom panel is at 138 and the strip at 98. The value
    // panel is then bounded at 98, and 80 px are reserved.
    const int limitTop = PnlBarcode->isVisible() ? PnlBarcode->y() : PnlBottom->y();
    const int reserved = kBottomHeight + (PnlBarcode->isVisible() ? kBarcodeHeight : 0);
    // FitValuePanel gets the design, the current rectangle and the free space. It returns both the
    // new rectangle and the font height.
    const ValuePanelPlace place = FitValuePanel(
        design_, {PnlMw->x(), PnlMw->y(), PnlMw->width(), PnlMw->height()}, w, h, reserved, limitTop);
    PnlMw->setGeometry(toQRect(place.rect));
    QFont f = PnlMw->font();
    f.setPixelSize(place.fontHeight);
    PnlMw->setFont(f);
    // The lamp keeps 5 px to the right edge at its designed y.
    LedMw->move(w - LedMw->width() - 5, LedMw->y());
    // The device label stretches to 4 px before the lamp, never narrower than 1 px.
    LblDev->resize(std::max(LedMw->x() - LblDev->x() - 4, 1), LblDev->height());
}

}  // namespace quorix
