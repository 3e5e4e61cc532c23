#include "ui/mainwindow/SmallWindowSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "engine/settings/Translator.h"

namespace quorix {

QString TranslatedText(const tTranslator& translator, const QString& source, const QString& form) {
    if (!source.startsWith(QLatin1Char('~'))) return source;
    return QString::fromStdString(translator.Translate(source.toStdString(), form.toStdString()));
}

void TranslateSmallWindow(QWidget& form, const tTranslator& translator) {
    const QString context = form.objectName();
    form.setWindowTitle(TranslatedText(translator, form.windowTitle(), context));
    for (QLabel* label : form.findChildren<QLabel*>())
        label->setText(TranslatedText(translator, label->text(), context));
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>())
        button->setText(TranslatedText(translator, button->text(), context));
    for (QPlainTextEdit* box : form.findChildren<QPlainTextEdit*>()) {
        QStringList lines = box->toPlainText().split(QLatin1Char('\n'));
        for (QString& line : lines) line = TranslatedText(translator, line, context);
        box->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

void CentreOnScreen(QWidget& window) {
    const QWidget* owner = window.parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace quorix
