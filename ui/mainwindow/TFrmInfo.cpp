/*
 * Shows the product info window in two ways. The short splash is heap-made, non-modal and tracked
 * by file-level globals. The about box is modal, lives on the caller's stack and is cut off above
 * its progress bar. The splash's 20 ms timer fills the progress bar with the time elapsed since
 * prepare. A click on the window or any child closes it, and a clicked splash deletes itself on
 * close. CloseFrmInfo, SplashShown and ShownSplash let other code end or query the splash.
 */
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/runtime/ModalWait.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <algorithm>

#include "foundation/Clock.h"
#include "ui/mainwindow/SmallWindowSupport.h"
#include "ui_TFrmInfo.h"

// Resources of a static library are registered by hand.
static void initMainWindowResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper lies outside quorix.
    Q_INIT_RESOURCE(mainwindow);
}

namespace quorix {
namespace {

bool gSplashShown = false;
QPointer<tFrmInfo> gSplash;

void setPixelFont(QWidget* widget, int pixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

}  // namespace

QPixmap QuorixLogo(int size) {
    // The resources must be registered before the ":/" path can be found.
    initMainWindowResources();
    QSvgRenderer renderer(QStringLiteral(":/mainwindow/QuorixLogo.svg"));
    QPixmap pixmap(size, size);
    // The transparent fill keeps areas the SVG does not paint from showing uninitialised pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

tFrmInfo::tFrmInfo(QWidget* owner, bool shortShow, const Clock& clock)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ShortShow(shortShow),
      ui_(std::make_unique<Ui::tFrmInfo>()),
      clock_(clock) {
    ui_->setupUi(this);
    setFixedSize(size());
    QPalette white = ui_->PnlInfo->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui_->PnlInfo->setPalette(white);
    setPixelFont(ui_->LblProduct, 48);
    setPixelFont(ui_->LblProfLight, 32);
    ui_->ImgLogo->setPixmap(QuorixLogo(ui_->ImgLogo->width()));
    // The timer is started only for the short show, in prepare.
    Timer.setInterval(20);
    connect(&Timer, &QTimer::timeout, this, [this] { timerTick(); });
    connect(ui_->BtnClose, &QPushButton::clicked, this, [this] { clicked(); });
    // A click anywhere closes the window, also on its labels and pictures.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

tFrmInfo::~tFrmInfo() {
    // The check runs while the QPointer still holds this object, so only the tracked splash clears
    // the shown flag.
    if (gSplash == this) gSplashShown = false;
}

void tFrmInfo::prepare(const tTranslator& translator, const std::string& version) {
    TranslateSmallWindow(*this, translator);
    ui_->LblProfLight->setText(QStringLiteral("Professional"));
    ui_->LblVersion->setText(QString::fromStdString(version));
    StartTick = clock_.nowMs();
    if (ShortShow) Timer.start();
}

void tFrmInfo::timerTick() {
    const std::uint64_t elapsed = clock_.nowMs() - StartTick;
    // Elapsed time beyond kProgressMs keeps the bar at kProgressMs.
    ui_->ProgressBar->setValue(static_cast<int>(std::min<std::uint64_t>(elapsed, kProgressMs)));
    // The bar is repainted at once rather than at the next paint event.
    ui_->ProgressBar->repaint();
}

bool tFrmInfo::eventFilter(QObject* watched, QEvent* e) {
    // The close button's own press is let through so that its clicked signal closes the window.
    // Presses elsewhere run clicked and are eaten.
    if (e->type() == QEvent::MouseButtonPress && watched != ui_->BtnClose) {
        clicked();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void tFrmInfo::mousePressEvent(QMouseEvent* e) {
    clicked();
    e->accept();
}

void tFrmInfo::clicked() {
    Timer.stop();
    // Only the splash is heap-made, so only it deletes itself on close, and it stops being
    // tracked.
    if (ShortShow) {
        gSplashShown = false;
        gSplash = nullptr;
        // Freed once the click's event is done with it.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    close();
}

void ShowFrmInfo(QWidget* owner, bool shortShow, const tTranslator& translator, const std::string& version,
                 const Clock& clock) {
    if (shortShow) {
        // One splash at a time.
        CloseFrmInfo();
        auto* splash = new tFrmInfo(owner, true, clock);
        // The splash has no close button; a click anywhere on it closes it.
        splash->ui().BtnClose->hide();
        splash->prepare(translator, version);
        CentreOnScreen(*splash);
        gSplash = splash;
        gSplashShown = true;
        splash->show();
        return;
    }
    tFrmInfo about(owner, false, clock);
    about.ui().ProgressBar->hide();
    // The about box is cut off at the top of the hidden progress bar, and the white panel is
    // shortened to match.
    about.setFixedSize(about.width(), about.ui().ProgressBar->y());
    about.ui().PnlInfo->resize(about.width(), about.ui().ProgressBar->y());
    about.prepare(translator, version);
    CentreOnScreen(about);
    ExecModal(about);
}

void CloseFrmInfo() {
    // Nothing happens unless a splash is tracked as shown.
    if (!gSplashShown) return;
    gSplashShown = false;
    if (tFrmInfo* splash = gSplash.data()) {
        gSplash = nullptr;
        splash->Timer.stop();
        splash->close();
        // deleteLater frees the splash once control is back in the event loop.
        splash->deleteLater();
    }
}

bool SplashShown() {
    return gSplashShown;
}

tFrmInfo* ShownSplash() {
    return gSplash.data();
}

}  // namespace quorix
