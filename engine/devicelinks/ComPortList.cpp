/*
 * Builds the list of COM numbers 1 to 256 with their states. Every port starts free, set bits in
 * the COM database mark ports reserved, and serial-comm registry lines turn reserved ports into
 * plugged ones. While scanning those lines, it records Bluetooth modem ports and, for Silab ports,
 * tries to set up a tSteuteReceiver through the probe. A receiver whose port is no longer listed
 * is dropped. GetComPorts fills the list once unless asked again, and StateOf reads it.
 * EnumComPorts_1_2 separately lists COM1 and COM2 when their paths exist and open.
 */
#include "engine/devicelinks/ComPortList.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "engine/devicelinks/UsbSerialIdentity.h"
#include "foundation/ByteCodes.h"
#include "foundation/DiagLog.h"
#include "foundation/NumberText.h"
#include "foundation/SystemInfo.h"
#include "links/steute/SteuteReceiver.h"
#include "links/serial/TComm.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"

namespace quorix {
namespace {

std::string PortText(int com) {
    return "COM " + std::to_string(com);
}

// The whole text as a decimal integer ("+" allowed), -1 otherwise.
int ToIntOrMinus1(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // An empty text, a lone "+", trailing characters such as "12a" or a value too big for int all
    // give -1.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return -1;
    return value;
}

bool Working(const tSteuteProbe& probe) {
    // A receiver counts as working only when the slot exists, holds a receiver and that receiver
    // has answered.
    return probe.Receiver != nullptr && *probe.Receiver != nullptr && (*probe.Receiver)->Answered();
}

}  // namespace

void tComPortList::GetComPorts(bool again, const SystemInfo& info, const tSteuteProbe& probe) {
    // Without `again`, a filled list is kept; the first call always fills it.
    if (!again && Filled) return;
    FillListComPorts_3_256(info, probe);
    Filled = true;
}

int tComPortList::StateOf(int com) const {
    // Numbers outside the list (0, negatives, above its size) read as free.
    if (com < 1 || com > static_cast<int>(Entries.size())) return cpsFree;
    return Entries[static_cast<std::size_t>(com - 1)].State;
}

void tComPortList::FillListComPorts_3_256(const SystemInfo& info, const tSteuteProbe& probe) {
    // Every fill starts over from all ports free, so states from an earlier fill never linger.
    Entries.assign(kComPortCount, {});
    for (int n = 1; n <= kComPortCount; ++n)
        Entries[static_cast<std::size_t>(n - 1)] = {PortText(n), cpsFree};

    // A missing key leaves the previous text.
    info.GetRegValueStr(RegRoot::LocalMachine, kComNameArbiterKey, "ComDB", ComDBStr);
    FrmDiag().Add("ComDB Str Lenght: " + std::to_string(ComDBStr.size()));

    // Byte k is the two characters at 3k; bit j of it reserves COM 8k + j + 1.
    for (std::size_t pos = 0, k = 0; pos < ComDBStr.size(); pos += 3, ++k) {
        // For example, bit 2 of byte 1 (characters 3 and 4) reserves COM 11.
        const std::uint8_t byte = HexCharsToByte(std::string_view(ComDBStr).substr(pos, 2));
        for (int j = 0; j < 8; ++j) {
            const std::size_t p = 8 * k + static_cast<std::size_t>(j);
            // Set bits beyond COM 256 are only logged; the list never grows past kComPortCount.
            if (p >= static_cast<std::size_t>(kComPortCount)) {
                if ((byte >> j) & 1) FrmDiag().Add("Error: ComPort Number > 256");
            } else if ((byte >> j) & 1) {
                Entries[p] = {PortText(static_cast<int>(p) + 1) + " (occupied)", cpsReserved};
            }
        }
    }

    std::vector<std::string> lines;
    info.GetRegValueList(RegRoot::LocalMachine, kSerialCommKey, lines);
    BthPorts.clear();

    std::vector<int> silabPorts;
    for (const std::string& line : lines) {
        // Both flags are tested on the whole line, so one line can count as Silab and Bluetooth at
        // once.
        const bool silab = line.find("Silab") != std::string::npos;
        const std::size_t bth = line.find("BthModem");
        const bool bluetooth = bth != std::string::npos;
        // The Bluetooth entry is added before the number is parsed, so it keeps port 0 when the
        // line has no valid COM number.
        if (bluetooth) BthPorts.push_back({line.substr(bth), 0});

        // Each line stands alone: no number carries over from the one before.
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        const std::string_view data = std::string_view(line).substr(bar + 1);
        if (data.substr(0, 3) != "COM") continue;
        const int n = ToIntOrMinus1(LeadingNumStr(data.substr(3)));
        if (n < 1 || n > kComPortCount) {
            FrmDiag().Add("Error: ComPort Number not in 1..256");
            continue;
        }
        tComPortEntry& entry = Entries[static_cast<std::size_t>(n - 1)];
        // Only a port the database reserved becomes plugged; a listed port that was still free
        // stays free and unlabelled.
        if (entry.State == cpsReserved) {
            entry = {PortText(n) + " (plugged)", cpsPlugged};
            FrmDiag().AddLog("COM" + std::to_string(n) + " plugged");
        }
        if (silab) {
            silabPorts.push_back(n);
            // A receiver is tried only while none is working, so once one answers, later Silab
            // lines leave it alone. Fits, when set, must accept the port first.
            if (probe.Receiver != nullptr && probe.Create && !Working(probe) &&
                (!probe.Fits || probe.Fits(n))) {
                *probe.Receiver = probe.Create(n);
                // A receiver that has not answered right after creation is discarded, which leaves
                // the slot empty for the next Silab port.
                if (!Working(probe)) probe.Receiver->reset();
            }
        }
        // back() is this line's entry, since the bluetooth flag pushed it above.
        if (bluetooth) BthPorts.back().Port = n;
    }

    // A receiver whose own port is no longer present has been pulled.
    if (Working(probe)) {
        const int port = (*probe.Receiver)->Port();
        if (std::find(silabPorts.begin(), silabPorts.end(), port) == silabPorts.end())
            probe.Receiver->reset();
    }
}

tSteuteProbe DefaultSteuteProbe(std::unique_ptr<tSteuteReceiver>& slot, MessagePoster& poster,
                                const Clock& clock, MainLoop* loop, const ComPortMap& map,
                                std::string sysfsRoot) {
    tSteuteProbe probe;
    probe.Receiver = &slot;
    // poster, clock and map are captured by reference, so they must outlive the probe. Each call
    // makes a new receiver with its own TComm on the given COM number.
    probe.Create = [&poster, &clock, loop, &map](int com) {
        return std::make_unique<tSteuteReceiver>(
            com, poster, clock, loop, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map));
    };
    probe.Fits = UsbIdentityFits(map, std::move(sysfsRoot), std::array{kSteuteReceiverUsbIdentity});
    return probe;
}

std::vector<std::string> EnumComPorts_1_2(const ComPortMap& map,
                                          const std::function<bool(int com)>& canOpen) {
    std::vector<std::string> ports;
    for (int com = 1; com <= 2; ++com) {
        const auto path = map.pathOf(com);
        std::error_code ec;
        // A COM number with no mapped path, or whose path does not exist, is skipped without an
        // open. ec keeps exists from throwing.
        if (!path || !std::filesystem::exists(*path, ec)) continue;
        bool opens = false;
        // A given canOpen decides alone; otherwise a real TComm is opened and closed at once.
        if (canOpen) {
            opens = canOpen(com);
        } else {
            TComm comm(std::make_unique<TermiosSerialPort>(), map);
            comm.SetPort(static_cast<std::uint16_t>(com));
            opens = comm.Open();
            comm.Close();
        }
        if (opens) ports.push_back("COM" + std::to_string(com));
    }
    return ports;
}

}  // namespace quorix
