// quorix-demo-station: the station file of the simulated measuring station.
//   quorix-demo-station gauges        the demo gauges: COM number TAB kind, one a line
//   quorix-demo-station keys          COM number TAB request key TAB text file (in the
//                                     data folder), one a line
//   quorix-demo-station write DIR     writes the station file of data folder DIR
//   quorix-demo-station check DIR     builds DIR's device set as QuorixProf does and
//                                     compares it with the demo (gauges must be served)
#include <iostream>
#include <string_view>

#include "tools/demo-station/DemoStation.h"

namespace {

int usage() {
    std::cerr << "usage: quorix-demo-station gauges | keys | write DATA_DIR | check DATA_DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view mode = argv[1];
    if (mode == "gauges" && argc == 2) {
        for (const quorix::DemoGauge& g : quorix::kDemoGauges) std::cout << g.com << '\t' << g.kind << '\n';
        return 0;
    }
    if (mode == "keys" && argc == 2) {
        for (const quorix::DemoGauge& g : quorix::kDemoGauges)
            std::cout << g.com << '\t' << g.requestKey << '\t' << g.targetFile << '\n';
        return 0;
    }
    if (argc != 3) return usage();
    if (mode == "write") return quorix::WriteDemoStation(argv[2], std::cerr) ? 0 : 1;
    if (mode == "check") return quorix::CheckDemoStation(argv[2], std::cout, std::cerr) ? 0 : 1;
    return usage();
}
