/*
 * Shows a small stay-on-top, non-modal notice window with one or two bold centred lines, and keeps
 * at most one such window for the program. InfoWindows translates the caption and first text, asks
 * holds_ whether a new window is needed, builds one over the given form or the main window, and
 * hands the texts to SetTexts. SetTexts sizes the labels and bevel through LayoutInfoWindow,
 * centres the window and pumps pending events so it paints before the announced work starts.
 * RemoveInfo and RemoveAllInfo close the window only when holds_ answers Close; closing hides it
 * and frees it later.
 */
#include "ui/widgets/TInfoWind.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <chrono>

#include "engine/settings/Translator.h"
#include "foundation/DiagLog.h"
#include "ui/runtime/ModalWait.h"

namespace quorix {
namespace {

// The client size the window starts with; SetTexts later replaces it with the size
// LayoutInfoWindow computes.
constexpr int kClientWidth = 151;
constexpr int kClientHeight = 71;
constexpr int kBevelLeft = 4;
constexpr int kBevelTop = 6;
constexpr int kLabelLeft = 15;
constexpr int kLabel1Top = 15;

QFont boldArial(const QFont& base) {
    QFont f = base;
    f.setFamily(QStringLiteral("Arial"));
    f.setBold(true);
    return f;
}

}  // namespace

TInfoWind::TInfoWind(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      BvlText(new QFrame(this)),
      LBlMsg1(new QLabel(this)),
      LblMsg2(new QLabel(this)) {
    setObjectName(QStringLiteral("InfoWind"));
    setFont(boldArial(font()));
    setModal(false);
    BvlText->setObjectName(QStringLiteral("BvlText"));
    BvlText->setFrameShape(QFrame::Panel);
    BvlText->setLineWidth(2);
    BvlText->setFrameShadow(QFrame::Sunken);
    // With these numbers the bevel starts at 4,6 and is 151 - 12 = 139 wide and 71 - 12 = 59 high.
    BvlText->setGeometry(kBevelLeft, kBevelTop, kClientWidth - 3 * kBevelLeft, kClientHeight - 2 * kBevelTop);
    for (QLabel* l : {LBlMsg1, LblMsg2}) {
        l->setFont(boldArial(font()));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    LBlMsg1->setObjectName(QStringLiteral("LBlMsg1"));
    LblMsg2->setObjectName(QStringLiteral("LblMsg2"));
    LBlMsg1->move(kLabelLeft, kLabel1Top);
    // The second label starts directly below the first one, at the first label's hinted height.
    LblMsg2->move(kLabelLeft, kLabel1Top + LBlMsg1->sizeHint().height());
    setFixedSize(kClientWidth, kClientHeight);
}

void TInfoWind::SetTexts(const QString& text1, const QString& text2) {
    // An empty first text keeps the label's earlier text, while the second text is always
    // replaced; an empty second text is measured as 0 by 0 and its label hidden.
    if (!text1.isEmpty()) LBlMsg1->setText(text1);
    LblMsg2->setText(text2);
    const QSize s1 = LBlMsg1->sizeHint();
    const QSize s2 = text2.isEmpty() ? QSize(0, 0) : LblMsg2->sizeHint();
    InfoLayoutInput in;
    in.labelLeft = LBlMsg1->x();
    in.label1Top = LBlMsg1->y();
    in.label1Width = s1.width();
    in.label1Height = s1.height();
    in.label2Width = s2.width();
    in.label2Height = s2.height();
    in.hasText2 = !text2.isEmpty();
    in.bevelLeft = BvlText->x();
    in.clientWidth = width();
    const InfoLayout out = LayoutInfoWindow(in);
    LBlMsg1->setGeometry(in.labelLeft, in.label1Top, out.labelWidth, in.label1Height);
    LblMsg2->setGeometry(in.labelLeft, out.label2Top, out.labelWidth, s2.height());
    LblMsg2->setVisible(in.hasText2);
    // A negative bevel width from the layout leaves the bevel's width as it was; its height always
    // follows the layout.
    if (out.bevelWidth >= 0) BvlText->resize(out.bevelWidth, BvlText->height());
    BvlText->resize(BvlText->width(), out.bevelHeight);
    setFixedSize(out.clientWidth, out.clientHeight);
    // Centred over the owner, or the primary screen without one.
    QRect over;
    // The owner's frame is used only while the owner is shown; otherwise the window centres on the
    // primary screen.
    if (QWidget* owner = parentWidget(); owner && owner->isVisible())
        over = owner->frameGeometry();
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        over = s->geometry();
    // Example: an owner frame at 100,100 of 800 by 600 and a window of 151 by 71 give 100 + 324 =
    // 424 and 100 + 264 = 364.
    move(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
    show();
    raise();
    repaint();
    // Painted at once, before the work it announces starts.
    PumpPending(false);
}

InfoWindows::InfoWindows(MainLoop& loop, const Clock& clock, const tTranslator& translator)
    : loop_(loop), translator_(&translator), holds_(clock, loop) {}

// A window still held is freed here; after closeWindow, or once its owner has freed it, the
// pointer is null and nothing is deleted.
InfoWindows::~InfoWindows() {
    delete window_.data();
}

void InfoWindows::ShowInfo(int publicId, const std::string& blockName, const std::string& caption,
                           const std::string& text1, const std::string& text2, std::uint32_t minTime) {
    show(mainWindow_, publicId, blockName, caption, text1, text2, minTime);
}

void InfoWindows::ShowInfoForm(QWidget* form, int publicId, const std::string& blockName,
                               const std::string& caption, const std::string& text1, const std::string& text2,
                               std::uint32_t minTime) {
    show(form, publicId, blockName, caption, text1, text2, minTime);
}

void InfoWindows::show(QWidget* owner, int publicId, const std::string& blockName, const std::string& caption,
                       const std::string& text1, const std::string& text2, std::uint32_t minTime) {
    const std::string block = blockName.empty() ? "MESSAGE" : blockName;
    std::string shownCaption = caption;
    std::string shownText1 = text1;
    // With publicId -1 the caption and first text show as given; the second text is never
    // translated.
    if (publicId != -1) {
        // Language block: MESSAGE
        shownCaption = translator_->Translate(caption.empty() ? "~Hinweis" : caption, "MESSAGE");
        shownText1 = translator_->Translate(text1, block);
    }
    // The answer from holds_ is taken on every call, before the check for a missing window.
    const bool creates = holds_.Show(minTime);
    // A window whose owner has gone is made anew.
    if (creates || !window_) {
        // A failure to build the window is reported to holds_ and written to the diagnostic log
        // instead of passing on to the caller.
        try {
            delete window_.data();
            window_ = new TInfoWind(owner);
        } catch (const std::exception& e) {
            holds_.ShowFailed();
            FrmDiag().AddLog(std::string("Info window not shown: ") + e.what());
            return;
        }
    }
    window_->setWindowTitle(QString::fromStdString(shownCaption));
    window_->SetTexts(QString::fromStdString(shownText1), QString::fromStdString(text2));
}

void InfoWindows::RemoveInfo() {
    if (holds_.RemoveInfo() == InfoWindowHolds::Removal::Close) closeWindow();
}

void InfoWindows::RemoveAllInfo() {
    if (holds_.RemoveAllInfo() == InfoWindowHolds::Removal::Close) closeWindow();
}

void InfoWindows::closeWindow() {
    if (!window_) return;
    window_->hide();
    // Freed once the events that still refer to it have run.
    window_->deleteLater();
    // Cleared at once, so a show arriving before the deferred delete builds a new window instead
    // of using the one being freed.
    window_ = nullptr;
}

}  // namespace quorix
