#include "ui/widgets/QtMessageBoxes.h"
#include "ui/runtime/ModalWait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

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

int ShowMsgDlg(QWidget* form, const std::string& msg) {
    QPointer<QWidget> owner(form);
    const bool onTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const bool wasVisible = owner && owner->isVisible();
    // Changing a window's flags hides it; it is shown again at once.
    if (onTop) {
        owner->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (wasVisible) owner->show();
    }
    int result = msgbox::kIdCancel;
    {
        MsgDlg box(QMessageBox::NoIcon, caption(), MessageDisplayText(msg), QMessageBox::Ok, owner);
        result = fromButton(ExecModal(box));
    }
    if (onTop && owner) {
        owner->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (wasVisible) owner->show();
    }
    return result;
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
    std::unique_ptr<QMessageBox> box = makeBox(blockName, text, suffix, flags);
    if (box->standardButtons() == QMessageBox::Ok && WaitGate::main().waiting()) {
        // A notice that asks nothing, inside a wait (a value waiting for the
        // spreadsheet, a rebuild): shown without a loop of its own, so the
        // wait below keeps its bound and nothing waits for the operator.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box.release()->show();
        return msgbox::kIdOk;
    }
    return fromButton(ExecModal(*box));
}

void QtMessageBoxes::AskLater(int, const std::string& blockName, const std::string& text,
                              const std::string& suffix, unsigned flags, std::function<void(int)> answered) {
    QMessageBox* box = makeBox(blockName, text, suffix, flags).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
        QAbstractButton* pressed = box->clickedButton();
        answered(pressed ? fromButton(box->standardButton(pressed)) : msgbox::kIdCancel);
    });
    box->show();
}

void QtMessageBoxes::ShowMsgDlg(const std::string& text) {
    quorix::ShowMsgDlg(owner(), text);
}

}  // namespace quorix
