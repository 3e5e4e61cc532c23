#include "ui/runtime/WindowMessageDispatcher.h"

#include <array>
#include <exception>
#include <string>

#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"

namespace quorix {
namespace {

enum class Target {
    None,            // LParam is no device number
    Device,          // LParam is a device number
    DeviceOrGeneral  // a device number, or -1 for a general error
};

enum Guard : unsigned {
    kClosing = 1,
    kAllStopped = 2,
};

struct Route {
    std::uint32_t msg;
    unsigned guards;
    Target target;
    void (MainWindowHandlers::*handler)(const WindowMessage&);
};

using H = MainWindowHandlers;
constexpr unsigned kStd = kClosing | kAllStopped;

constexpr std::array kRoutes{
    Route{WM_NEWMW, kStd, Target::Device, &H::Msg_NewMw},
    Route{WM_ERRORMSG, kStd, Target::DeviceOrGeneral, &H::Msg_ErrorMsg},
    Route{WM_LEDSTATE, kClosing, Target::Device, &H::Msg_LedState},
    Route{WM_ANFORDERTIME, kStd, Target::Device, &H::RefreshAnforderTime},
    Route{WM_TIMERONOFF, kStd, Target::Device, &H::RefreshTimerOnOff},
    Route{WM_FUNKSYM, kStd, Target::Device, &H::RefreshFunkSym},
    Route{WM_FUNKCONNECTED, kStd, Target::Device, &H::FunkConnected},
    Route{WM_REFRESHID, kStd, Target::Device, &H::RefreshId},
    Route{WM_DEVICEPARAMS, kStd, Target::Device, &H::RefreshDeviceParams},
    Route{WM_SCHRITTZURUECK, kStd, Target::None, &H::Msg_SchrittZurueck},
    Route{WM_DEVICETYPE, kStd, Target::Device, &H::RefreshDeviceType},
    Route{WM_STATEMSG, kStd, Target::Device, &H::RefreshStateMsg},
    Route{WM_REFRESHDEST, kStd, Target::Device, &H::RefreshLblDest},
    Route{WM_ANTMESSAGE, kStd, Target::Device, &H::HandleAntMessage},
    Route{WM_FM2MESSAGE, kStd, Target::Device, &H::HandleFM2Message},
    Route{WM_BLUEDATMESSAGE, kStd, Target::Device, &H::HandleBlueDatMessage},
    Route{WM_STEUTEMESSAGE, kStd, Target::None, &H::HandleSteuteMessage},
    Route{WM_STEUTEERROR, kStd, Target::None, &H::HandleSteuteError},
    Route{WM_WINKEY, 0, Target::None, &H::Msg_WinKey},
    Route{WM_TRAYICON, 0, Target::None, &H::TrayIcon},
    Route{WM_TRAYRESTORE, 0, Target::None, &H::TrayRestore},
};

std::string hex(std::uint32_t v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s = "0x0000";
    for (int i = 5; i >= 2; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return s;
}

}  // namespace

bool WindowMessageDispatcher::dispatch(const WindowMessage& m) {
    const Route* route = nullptr;
    for (const auto& r : kRoutes)
        if (r.msg == m.msg) route = &r;
    if (!route) return false;  // 0x0401 and unknown numbers: accepted and ignored

    const DispatchState s = state_();
    if ((route->guards & kClosing) && s.closing) return false;
    if ((route->guards & kAllStopped) && s.allStopped) return false;
    if (route->target != Target::None) {
        const bool general = route->target == Target::DeviceOrGeneral && m.lParam == -1;
        if (!general) {
            if (m.lParam < 0 || m.lParam >= s.deviceCount) return false;
            // A message stamped with an earlier device set names a device
            // that may have been renumbered since; unstamped ones come from
            // the main thread itself.
            if (m.generation != 0 && m.generation != s.generation) return false;
        }
    }
    if (m.msg == WM_BLUEDATMESSAGE && (m.wParam & 0xFF) == 0) return false;

    try {
        (handlers_.*(route->handler))(m);
    } catch (const std::exception& e) {
        // Qt's event dispatch does not survive an exception, so every
        // handler failure ends here, with a line that says where it came from.
        diag_.AddLog("Message " + hex(m.msg) + " " + std::to_string(m.wParam) + " " +
                     std::to_string(m.lParam) + " failed: " + e.what());
    } catch (...) {
        diag_.AddLog("Message " + hex(m.msg) + " " + std::to_string(m.wParam) + " " +
                     std::to_string(m.lParam) + " failed");
    }
    return true;
}

}  // namespace quorix
