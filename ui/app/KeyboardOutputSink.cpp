/*
 * Opens an XTest key sink on the X platform and installs it as the keyboard emulation's output,
 * logging the reason when it cannot. The destructor uninstalls it.
 */
#include "ui/app/KeyboardOutputSink.h"

#include <QGuiApplication>
#include <string>

#include "engine/dispatch/HookBinding.h"
#include "foundation/DiagLog.h"
#include "foundation/KeyboardEmulation.h"
#include "platform/keyboard/XTestKeySink.h"

namespace quorix {

KeyboardOutputSink::KeyboardOutputSink() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    std::string error;
    sink_ = XTestKeySink::open({}, error);
    if (sink_) {
        // The hook then knows these presses for the program's own.
        sink_->setPressObserver(&ExpectOwnKeyPress);
        keyboardEmulation().setSink(sink_.get());
    } else {
        FrmDiag().AddLog("Keyboard output not available: " + error);
    }
}

KeyboardOutputSink::~KeyboardOutputSink() {
    // Uninstalled before sink_ is destroyed, so the emulation holds no pointer to it.
    if (sink_) keyboardEmulation().setSink(nullptr);
}

}  // namespace quorix
