#include "tools/elvarin/QtMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/display/DisplayWait.h"

namespace quorix::elvarin {

QtMessages::QtMessages(int& argc, char** argv) : argc_(argc), argv_(argv) {}

QtMessages::~QtMessages() = default;

bool QtMessages::ensureApplication() {
    if (app_) return true;
    if (noDisplay_) return false;
    // Qt tries its X display once and aborts when it does not answer; a
    // display that stays silent for a few seconds gets the message on
    // standard error.
    using namespace std::chrono_literals;
    if (const auto display = XDisplayQtWillOpen(std::getenv("QT_QPA_PLATFORM"),
                                                std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
        display && !WaitForXDisplay(*display, 3s)) {
        noDisplay_ = true;
        return false;
    }
    app_ = std::make_unique<QApplication>(argc_, argv_);
    ReleaseXDisplayWait();  // Qt has its own connection now
    return true;
}

void QtMessages::ShowMessage(const std::string& text) {
    if (!ensureApplication()) return stderr_.ShowMessage(text);
    // wait-gate: Elvarin runs no loop of its own, the box is its top level
    QMessageBox::information(nullptr, QStringLiteral("Elvarin"), QString::fromStdString(text));
}

void QtMessages::ShowError(const std::string& text) {
    if (!ensureApplication()) return stderr_.ShowError(text);
    // wait-gate: Elvarin runs no loop of its own, the box is its top level
    QMessageBox::critical(nullptr, QStringLiteral("Elvarin"), QString::fromStdString(text));
}

void QtMessages::Log(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace quorix::elvarin
