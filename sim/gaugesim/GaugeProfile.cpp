#include "sim/gaugesim/GaugeProfile.h"

namespace quorix {

namespace {

// The gauges answer in the shapes their descriptions cut values from: the
// value alone ended by CR; a channel field before the value; a command echo
// and a comma; a fixed-width value padded to 15 characters.
std::vector<GaugeProfile> profiles() {
    std::vector<GaugeProfile> p;
    p.push_back({"Opto Duplex",
                 {"?\r"},
                 {{"RST\r", "RST\r"}, {"ID?\r", "T 123456789 S 12345678\r"}, {"SN?\r", "12345678\r"}},
                 "",
                 "12.5",
                 "",
                 "\r"});
    p.push_back({"5300usb",
                 {"?\r"},
                 {{"RST\r", "RST\r"}, {"ID?\r", "T 123456789 S 12345678\r"}, {"SN?\r", "12345678\r"}},
                 "",
                 "12.500",
                 "",
                 "\r"});
    p.push_back({"3481/3483", {"V_"}, {}, "01,", "12.500", "", "\r\n"});
    p.push_back({"K73xxvasti", {"M\r"}, {{"I\r", "I,K7305\r"}}, "M,", "12.5", "", "\r"});
    p.push_back(
        {"730HKu",
         {"?\r"},
         {{"SET\r", "SET\r"}, {"PRE\r", "PRE\r"}, {"ART?\r", "ART 123456789\r"}, {"SN?\r", "SN 12345678\r"}},
         "",
         "12.50",
         "",
         "\r"});
    p.push_back({"615M", {"?\r"}, {}, "", "    12.500", "  mm ", "\r\n"});
    p.push_back({"Lintrova", {"R1\r"}, {{"XX1\r", "XX1\r"}}, "", "12.500", "", "\r\n"});
    p.push_back({"931WJM", {}, {}, "", "12.500", "", "\r\n"});
    p.push_back({"TRB4", {}, {}, "", "12.5", " mm", "\r"});
    return p;
}

}  // namespace

std::optional<GaugeProfile> GaugeProfile::byName(std::string_view name) {
    for (auto& p : profiles()) {
        if (p.name == name) return p;
    }
    return std::nullopt;
}

std::vector<std::string> GaugeProfile::names() {
    std::vector<std::string> n;
    for (const auto& p : profiles()) n.push_back(p.name);
    return n;
}

}  // namespace quorix
