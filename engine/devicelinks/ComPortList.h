#pragma once

// The program's views of the machine's serial ports: all 256 COM numbers
// with what the COM database reserves and what is present, the Bluetooth
// serial ports, the steute receiver found among the USB-serial bridges, and
// which of COM1 and COM2 can be opened (RS-232 gauges are searched there
// only). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorix {

class Clock;
class ComPortMap;
class MainLoop;
class MessagePoster;
class SystemInfo;
class tSteuteReceiver;

inline constexpr int kComPortCount = 256;

// State of a COM number in the list.
enum tComPortState : int {
    cpsFree = 0,      // not reserved
    cpsReserved = 1,  // reserved in the COM database, not present
    cpsPlugged = 2,   // reserved and present
    cpsBox = 3,       // the port of an active emulated box (set by the box dialog)
};

struct tComPortEntry {
    std::string Text;  // "COM 5", "COM 5 (occupied)", "COM 5 (plugged)"
    int State = cpsFree;
    friend bool operator==(const tComPortEntry&, const tComPortEntry&) = default;
};

// A present Bluetooth serial port: the port line from "BthModem" on, and its
// COM number (0 when the line carries none).
struct tBthComPort {
    std::string Text;
    int Port = 0;
    friend bool operator==(const tBthComPort&, const tBthComPort&) = default;
};

// How the list looks for the steute receiver among the USB-serial bridges.
struct tSteuteProbe {
    // Where the working receiver is kept; none: no probing at all.
    std::unique_ptr<tSteuteReceiver>* Receiver = nullptr;
    // Makes a receiver on a COM number (it probes the port as it is made).
    std::function<std::unique_ptr<tSteuteReceiver>(int com)> Create;
    // The adapter behind the COM number has a USB identity a receiver can
    // have; only such ports are probed. Empty: every bridge port fits.
    std::function<bool(int com)> Fits;
};

// The probe the program uses: receivers on the serial component over `map`,
// made only on adapters with a steute receiver's USB identity (read from the
// sysfs tree at `sysfsRoot`). All arguments must outlive the probe.
tSteuteProbe DefaultSteuteProbe(std::unique_ptr<tSteuteReceiver>& slot, MessagePoster& poster,
                                const Clock& clock, MainLoop* loop, const ComPortMap& map,
                                std::string sysfsRoot = "/sys");

struct tComPortList {
    // Entry i stands for COM i + 1 (LstComPorts); empty until filled.
    std::vector<tComPortEntry> Entries;
    bool Filled = false;
    std::vector<tBthComPort> BthPorts;
    // The COM database bitmap as text: two upper-case hex digits per byte,
    // joined by ",". Kept as read; it is never made longer.
    std::string ComDBStr;

    // Fills the list when `again` or when it was never filled.
    void GetComPorts(bool again, const SystemInfo& info, const tSteuteProbe& probe);
    // Builds the list, the Bluetooth ports and the COM database text, and
    // looks for the steute receiver: a working receiver whose port has gone
    // is freed, one is made on the first fitting bridge port that answers.
    void FillListComPorts_3_256(const SystemInfo& info, const tSteuteProbe& probe);

    // State of a COM number; cpsFree outside 1..256 or before filling.
    int StateOf(int com) const;
};

// "COM1" and/or "COM2" for each of the two that the map names, whose device
// exists and that can be opened (and is closed again at once). `canOpen`
// replaces the opening for tests; by default a serial component on `map`.
std::vector<std::string> EnumComPorts_1_2(const ComPortMap& map,
                                          const std::function<bool(int com)>& canOpen = {});

}  // namespace quorix
