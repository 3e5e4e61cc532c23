#pragma once

// The operator reading each message box the program shows and pressing its
// OK button (or closing it when it has none): the tests see what a person
// would have seen.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

namespace quorix::test {

// Answers the boxes from the first turn of an event loop after it is made
// until it goes; keeps their texts in their order.
class MessageBoxReader {
  public:
    MessageBoxReader() {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts.push_back(box->text().toStdString());
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        poll_.start(10);
    }
    std::vector<std::string> texts;

  private:
    QTimer poll_;
};

}  // namespace quorix::test
