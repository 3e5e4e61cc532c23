#include "tools/elvarin/QtMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace quorix::elvarin {

QtMessages::QtMessages(int& argc, char** argv) : argc_(argc), argv_(argv) {}

QtMessages::~QtMessages() = default;

void QtMessages::ensureApplication() {
    if (!app_) app_ = std::make_unique<QApplication>(argc_, argv_);
}

void QtMessages::ShowMessage(const std::string& text) {
    ensureApplication();
    QMessageBox::information(nullptr, QStringLiteral("Elvarin"), QString::fromStdString(text));
}

void QtMessages::ShowError(const std::string& text) {
    ensureApplication();
    QMessageBox::critical(nullptr, QStringLiteral("Elvarin"), QString::fromStdString(text));
}

void QtMessages::Log(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace quorix::elvarin
