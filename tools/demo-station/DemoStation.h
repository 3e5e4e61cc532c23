#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>

namespace quorix {

// One gauge of the demonstration station: the catalogue kind the simulator
// serves on the COM number, the request key that asks it for a value and the
// text file (inside the data folder) its values go to.
struct DemoGauge {
    int com;
    std::string_view kind;  // cable identifier of the catalogue and the simulator
    std::string_view name;
    std::string_view requestKey;
    std::string_view targetFile;
};

// The serial gauges of the device set sit on COM1 and COM2; the demo takes
// both.
inline constexpr std::array<DemoGauge, 2> kDemoGauges{{
    {1, "Opto Duplex", "Caliper", "F5", "DAT/Caliper.txt"},
    {2, "730HKu", "730HK gauge", "F6", "DAT/Gauge730HK.txt"},
}};

// Writes the station file of the data folder (the one QuorixProf reads from
// it) with the demo gauges, through the data module's own writer. Problems
// go to `err`; false then.
bool WriteDemoStation(const std::string& dataDir, std::ostream& err);

// Builds the device set of the data folder as QuorixProf does (COM map from
// its PORTS.INI, trial open of COM1 and COM2, the station file) and compares
// it with the demo gauges. One line per device goes to `out`.
bool CheckDemoStation(const std::string& dataDir, std::ostream& out, std::ostream& err);

}  // namespace quorix
