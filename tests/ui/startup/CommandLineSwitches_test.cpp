/*
 * Tests parseCommandLine, which maps program arguments to the boolean flags of
 * CommandLineSwitches. Each table row names the one flag its arguments should set, or nullptr for
 * none. The expected struct is built from that pointer to member, so every other flag must keep
 * its default. The rows cover each switch word, mixed case, and arguments that must not match.
 */
#include "ui/startup/CommandLineSwitches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/support/CaseName.h"

namespace quorix {
namespace {

struct SwitchCase {
    std::vector<std::string> args;
    bool CommandLineSwitches::*flag;  // the one flag the arguments set; nullptr: none
};

// Lets gtest print a failing row as its quoted arguments instead of raw struct bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << '"' << a << "\" ";
}

class SwitchTable : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTable, SetsExactlyItsFlag) {
    const auto& c = GetParam();
    const CommandLineSwitches got = parseCommandLine(c.args);
    CommandLineSwitches want;
    // want starts default-constructed, as for no arguments; only the row's flag is set through the
    // member pointer, and == compares the whole struct.
    if (c.flag) want.*(c.flag) = true;
    EXPECT_EQ(got, want);
}

using S = CommandLineSwitches;
// CaseName names each instance. A switch must equal a whole argument, ignoring case, so prefixes,
// leading signs, blanks, doubled or extra letters, and the two non-ASCII rows set nothing.
INSTANTIATE_TEST_SUITE_P(
    EverySwitch, SwitchTable,
    ::testing::Values(SwitchCase{{"D"}, &S::DemoMode}, SwitchCase{{"I"}, &S::OnlyInit},
                      SwitchCase{{"P"}, &S::EverPairing}, SwitchCase{{"AT"}, &S::AutoStartedMini},
                      SwitchCase{{"SERVICE"}, &S::Service}, SwitchCase{{"NOSRCH"}, &S::NoSrch},
                      SwitchCase{{"TEST"}, &S::Test}, SwitchCase{{"II"}, &S::IncomeInspect},
                      SwitchCase{{"NOID"}, &S::NoId}, SwitchCase{{"HK61"}, &S::Hk61},
                      SwitchCase{{"NOHOOK"}, &S::NoHook}, SwitchCase{{"DIAG"}, &S::Diag},
                      SwitchCase{{"DIAGLOG"}, &S::DiagLog}, SwitchCase{{"DETAIL"}, &S::Detail},
                      // any case
                      SwitchCase{{"diaglog"}, &S::DiagLog}, SwitchCase{{"Service"}, &S::Service},
                      SwitchCase{{"i"}, &S::OnlyInit},
                      // matched whole only: no prefixes, dashes, blanks or longer words
                      SwitchCase{{"DIA"}, nullptr}, SwitchCase{{"-D"}, nullptr}, SwitchCase{{"/I"}, nullptr},
                      SwitchCase{{" D"}, nullptr}, SwitchCase{{"DD"}, nullptr},
                      SwitchCase{{"NOHOOKS"}, nullptr}, SwitchCase{{""}, nullptr},
                      // a non-ASCII letter never becomes a switch letter (dotless i)
                      SwitchCase{{"\xC4\xB1"}, nullptr}, SwitchCase{{"ni\xC3\xB6"}, nullptr}), quorix::test::CaseName());

TEST(CommandLineSwitchesTest, AnyOrderAnyNumberOthersIgnored) {
    // The file name and --verbose are skipped, and diag given twice still only sets Diag.
    const std::vector<std::string> args{"detail", "station.qzc", "diag", "D", "diag", "--verbose"};
    const CommandLineSwitches got = parseCommandLine(args);
    CommandLineSwitches want;
    want.Detail = true;
    want.Diag = true;
    want.DemoMode = true;
    EXPECT_EQ(got, want);
}

TEST(CommandLineSwitchesTest, NoArgumentsNoSwitches) {
    // No arguments give exactly the default-constructed struct.
    EXPECT_EQ(parseCommandLine({}), CommandLineSwitches{});
}

}  // namespace
}  // namespace quorix
