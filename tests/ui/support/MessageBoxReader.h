#pragma once

// The operator reading each modal message box the program shows and
// pressing its OK button, or the answer asked for (or closing it when it has
// neither): the tests see what a person would have seen, and whether the
// wait gate knew of the box while it showed.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

#include "ui/runtime/WaitGate.h"

namespace quorix::test {

// Answers the boxes from the first turn of an event loop after it is made
// until it goes; keeps their texts in their order.
class MessageBoxReader {
  public:
    explicit MessageBoxReader(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts.push_back(box->text().toStdString());
            gateWaited.push_back(WaitGate::main().waiting());
            if (QAbstractButton* chosen = box->button(answer))
                chosen->click();
            else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        poll_.start(10);
    }
    std::vector<std::string> texts;
    // For each box: a wait of the gate ran while it showed.
    std::vector<bool> gateWaited;

  private:
    QTimer poll_;
};

}  // namespace quorix::test
