#pragma once

#include <cstdint>

namespace quorix {

// Numbers of the messages that workers, link callbacks and the main thread
// post to the main window. They are fixed: the keyboard hook and the link
// layers rely on them. Unless noted, LParam is the device number.
inline constexpr std::uint32_t WM_USER = 0x0400;

inline constexpr std::uint32_t WM_NEWMW = 0x0400;           // answers queued; WParam 0, 1 display only, 2 newest
inline constexpr std::uint32_t WM_RESERVED_0401 = 0x0401;   // accepted and ignored
inline constexpr std::uint32_t WM_ERRORMSG = 0x0402;        // WParam error/state number; LParam device or -1
inline constexpr std::uint32_t WM_LEDSTATE = 0x0403;        // WParam low byte: tLedState
inline constexpr std::uint32_t WM_ANFORDERTIME = 0x0404;    // refresh the request-timer countdown
inline constexpr std::uint32_t WM_TIMERONOFF = 0x0405;      // WParam 1 on, 0 off
inline constexpr std::uint32_t WM_FUNKSYM = 0x0406;         // WParam radio symbol state 0/1/2
inline constexpr std::uint32_t WM_FUNKCONNECTED = 0x0407;   // first radio connection
inline constexpr std::uint32_t WM_REFRESHID = 0x0409;       // identity read or changed
inline constexpr std::uint32_t WM_DEVICEPARAMS = 0x040A;    // WParam 0/2 ready, 1 no answer, 3 radio failure
inline constexpr std::uint32_t WM_SCHRITTZURUECK = 0x040B;  // LParam 1: last spreadsheet value can be taken back
inline constexpr std::uint32_t WM_DEVICETYPE = 0x040C;      // device type read
inline constexpr std::uint32_t WM_STATEMSG = 0x040D;        // state text set
inline constexpr std::uint32_t WM_REFRESHDEST = 0x040E;     // the cell of a spreadsheet value moved
inline constexpr std::uint32_t WM_TRAYICON = 0x0432;        // LParam: mouse message on the tray icon
inline constexpr std::uint32_t WM_TRAYRESTORE = 0x0433;     // restore from the tray, as a left click on the icon
inline constexpr std::uint32_t WM_ANTMESSAGE = 0x04CC;      // WParam ANT channel event
inline constexpr std::uint32_t WM_FM2MESSAGE = 0x052D;      // WParam FM2 event
inline constexpr std::uint32_t WM_BLUEDATMESSAGE = 0x0591;  // WParam blue-DAT event
inline constexpr std::uint32_t WM_STEUTEMESSAGE = 0x05F5;   // WParam event byte, LParam 24-bit switch address
inline constexpr std::uint32_t WM_STEUTEERROR = 0x05F6;     // WParam 1 receiver silent, 0 answers again
inline constexpr std::uint32_t WM_WINKEY = 0x1667;          // WParam virtual key code

// The left-button-down mouse message carried by WM_TRAYICON.
inline constexpr std::int32_t WM_LBUTTONDOWN = 0x0201;

}  // namespace quorix
