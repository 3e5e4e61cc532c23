#include "ui/widgets/QtMessageBoxes.h"
#include "ui/runtime/ModalWait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <memory>
#include <utility>

#include "engine/settings/Translator.h"

namespace quorix {
namespace {

const tTranslator& identity() {
    static const tIdentityTranslator t;
    return t;
}

// The message dialog: centred on the screen and brought to the front
// once it knows its size.
class MsgDlg final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect r = s->geometry();
            move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
        }
        raise();
        activateWindow();
    }
};

// A stay-on-top window taken off the top while a box shows over it (changing
// a window's flags hides it; it is shown again at once).
class OffTop {
  public:
    explicit OffTop(QWidget* owner)
        : owner_(owner),
          onTop_(owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)),
          wasVisible_(owner && owner->isVisible()) {
        if (!onTop_) return;
        owner_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (wasVisible_) owner_->show();
    }
    OffTop(const OffTop&) = delete;
    OffTop& operator=(const OffTop&) = delete;
    // Once the box has gone; the owner may have gone before it.
    void restore() {
        if (!std::exchange(onTop_, false) || !owner_) return;
        owner_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (wasVisible_) owner_->show();
    }

  private:
    QPointer<QWidget> owner_;
    bool onTop_;
    bool wasVisible_;
};

QString caption() {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Quorix") : name;
}

int fromButton(int button) {
    switch (button) {
        case QMessageBox::Ok:
            return msgbox::kIdOk;
        case QMessageBox::Yes:
            return msgbox::kIdYes;
        case QMessageBox::No:
            return msgbox::kIdNo;
        default:
            return msgbox::kIdCancel;
    }
}

}  // namespace

std::string MsgBoxText(const tTranslator& translator, const std::string& blockName, const std::string& text,
                       const std::string& suffix) {
    return translator.Translate(text, blockName.empty() ? "MESSAGE" : blockName) + " " + suffix;
}

QString MessageDisplayText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

int ShowMessageBox(std::unique_ptr<QMessageBox> box, bool ownerOffTop) {
    WaitGate& gate = WaitGate::main();
    // A wait of the program's own runs further down: it has a bound to keep
    // and values to pass on, so nothing may wait for the operator here.
    const bool insideBoundedWait = gate.holds(WaitGate::Holds::DeviceSet);
    if (insideBoundedWait && box->standardButtons() != QMessageBox::Ok) {
        // A question cannot be answered without waiting: refused as a
        // dialog is.
        gate.refuses(WaitGate::Action::OpenDialog);
        return msgbox::kIdCancel;
    }
    auto top = std::make_shared<OffTop>(ownerOffTop ? box->parentWidget() : nullptr);
    if (insideBoundedWait) {
        QMessageBox* shown = box.release();
        // A modal dialog further down blocks every window but its own: the
        // notice goes over it, or the operator could not press its OK. The
        // dialog may end before the notice is read (its Cancel, a rebuild
        // closing it) and is freed then: the notice goes back to a window
        // that outlives it first, and stays until it is read.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && (!shown->parentWidget() || shown->parentWidget()->window() != modal)) {
            const QPointer<QWidget> owner = shown->parentWidget();
            shown->setParent(modal, shown->windowFlags());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                QObject::connect(dialog, &QDialog::finished, shown, [shown, owner] {
                    shown->setParent(owner ? owner->window() : nullptr, shown->windowFlags());
                    shown->show();
                });
        }
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowModality(Qt::NonModal);
        // When it is closed, not when it is freed: a parent being freed
        // frees the box with it, and the owner is then half gone.
        QObject::connect(shown, &QDialog::finished, shown, [top] { top->restore(); });
        shown->show();
        return msgbox::kIdOk;
    }
    const int result = fromButton(ExecModal(*box));
    box.reset();
    top->restore();
    return result;
}

int ShowMsgDlg(QWidget* form, const std::string& msg) {
    return ShowMessageBox(std::make_unique<MsgDlg>(QMessageBox::NoIcon, caption(), MessageDisplayText(msg),
                                                   QMessageBox::Ok, form),
                          true);
}

int ShowListBoxMsg(QWidget* form, const QListWidget& listBox) {
    std::string text;
    for (int i = 0; i < listBox.count(); ++i) text += listBox.item(i)->text().toStdString() + "\n\r";
    return ShowMsgDlg(form, text);
}

QtMessageBoxes::QtMessageBoxes(const tTranslator* translator, QWidget* owner)
    : translator_(translator ? translator : &identity()), owner_(owner) {}

void QtMessageBoxes::setTranslator(const tTranslator* translator) {
    translator_ = translator ? translator : &identity();
}

QWidget* QtMessageBoxes::owner() const {
    return owner_ ? owner_.data() : QApplication::activeWindow();
}

std::unique_ptr<QMessageBox> QtMessageBoxes::makeBox(const std::string& blockName, const std::string& text,
                                                     const std::string& suffix, unsigned flags) {
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (flags & 0xF) {
        case msgbox::kOkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case msgbox::kYesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case msgbox::kYesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        default:
            break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
        case msgbox::kIconError:
            icon = QMessageBox::Critical;
            break;
        case msgbox::kIconQuestion:
            icon = QMessageBox::Question;
            break;
        case msgbox::kIconWarning:
            icon = QMessageBox::Warning;
            break;
        case msgbox::kIconInformation:
            icon = QMessageBox::Information;
            break;
        default:
            break;
    }
    // Language block: MESSAGE
    const QString title = QString::fromStdString(translator_->Translate("~Hinweis", "MESSAGE"));
    const QString shown = MessageDisplayText(MsgBoxText(*translator_, blockName, text, suffix));
    return std::make_unique<QMessageBox>(icon, title, shown, buttons, owner());
}

int QtMessageBoxes::MsgBox(int, const std::string& blockName, const std::string& text,
                           const std::string& suffix, unsigned flags) {
    return ShowMessageBox(makeBox(blockName, text, suffix, flags));
}

void QtMessageBoxes::AskLater(int, const std::string& blockName, const std::string& text,
                              const std::string& suffix, unsigned flags, std::function<void(int)> answered) {
    QMessageBox* box = makeBox(blockName, text, suffix, flags).release();
    // The question outlives the event that asked it: it belongs to a window
    // that lasts (the outermost one of its owner), never to a notice or a
    // dialog that may close before it is answered.
    if (QWidget* parent = box->parentWidget()) {
        QWidget* lasting = parent->window();
        while (lasting->parentWidget()) lasting = lasting->parentWidget()->window();
        if (lasting != parent) box->setParent(lasting, box->windowFlags());
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Answered exactly once: with the button pressed, or as Cancel when the
    // box goes without one (its window freed), so the asker is never left
    // waiting.
    auto once = std::make_shared<std::function<void(int)>>(std::move(answered));
    QObject::connect(box, &QMessageBox::finished, box, [box, once] {
        QAbstractButton* pressed = box->clickedButton();
        if (auto answer = std::exchange(*once, nullptr))
            answer(pressed ? fromButton(box->standardButton(pressed)) : msgbox::kIdCancel);
    });
    QObject::connect(box, &QObject::destroyed, [once] {
        if (auto answer = std::exchange(*once, nullptr)) answer(msgbox::kIdCancel);
    });
    box->show();
}

void QtMessageBoxes::ShowMsgDlg(const std::string& text) {
    quorix::ShowMsgDlg(owner(), text);
}

}  // namespace quorix
