#include "ui/startup/CommandLineSwitches.h"

#include <array>
#include <string_view>

namespace quorix {
namespace {

struct SwitchRow {
    std::string_view name;
    bool CommandLineSwitches::*flag;
};

using S = CommandLineSwitches;
constexpr std::array kSwitches{
    SwitchRow{"D", &S::DemoMode},         SwitchRow{"I", &S::OnlyInit},       SwitchRow{"P", &S::EverPairing},
    SwitchRow{"AT", &S::AutoStartedMini}, SwitchRow{"SERVICE", &S::Service},  SwitchRow{"NOSRCH", &S::NoSrch},
    SwitchRow{"TEST", &S::Test},          SwitchRow{"II", &S::IncomeInspect}, SwitchRow{"NOID", &S::NoId},
    SwitchRow{"HK61", &S::Hk61},          SwitchRow{"NOHOOK", &S::NoHook},    SwitchRow{"DIAG", &S::Diag},
    SwitchRow{"DIAGLOG", &S::DiagLog},    SwitchRow{"DETAIL", &S::Detail},
};

// ASCII only: every switch is ASCII, and a full Unicode upper-casing could
// turn a foreign letter into a switch letter (the dotless i into "I").
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

CommandLineSwitches parseCommandLine(std::span<const std::string> args) {
    CommandLineSwitches out;
    for (const auto& arg : args) {
        const std::string upper = upperAscii(arg);
        for (const auto& row : kSwitches)
            if (upper == row.name) out.*(row.flag) = true;
    }
    return out;
}

}  // namespace quorix
