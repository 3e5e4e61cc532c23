// A radio gauge's parameters read, written and read back for real: the
// device's work cycle runs on a worker thread, the gauge's answers come back
// through the ANT library's callback thread and the radio events, against
// the stick simulator with a parameter-aware gauge behind it. Both threads
// move the exchange's steps, so this is also what the thread checkers see.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/engine/params/radio/RadioWorkerRig.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;
using sim::AntStickSimulator;

using RadioParamsOnStick = RadioWorkerRig;

// The command letters of the parameter messages a gauge received.
std::string Letters(const std::vector<AntParamGauge::Message>& messages) {
    std::string out;
    for (const auto& m : messages) out += static_cast<char>(m[2]);
    return out;
}

// The runs of one letter: "UPPXXX" gives U 1, P 2, X 3.
std::vector<std::pair<char, std::size_t>> Runs(const std::string& letters) {
    std::vector<std::pair<char, std::size_t>> runs;
    for (const char l : letters) {
        if (runs.empty() || runs.back().first != l)
            runs.emplace_back(l, 1);
        else
            ++runs.back().second;
    }
    return runs;
}

TEST_F(RadioParamsOnStick, AReadAWriteAndTheReadBackRunOverTheStick) {
    Gauge(11, [this](const AntStickSimulator::Payload& p) { return gauge.answerOnAir(p); });

    ASSERT_EQ(Run(daGetDeviceParams), 0);
    EXPECT_EQ(Letters(gauge.received()), "UPXWPXWPXWKOGBHl");
    rDeviceParams p = store.Images().DeviceParams;
    EXPECT_EQ(p.PresetTol[0].Preset, "12.500");
    EXPECT_EQ(p.PresetTol[2].Tol0, "-0.020");
    EXPECT_EQ(p.PresetTol[2].Tol1, "0.020");
    EXPECT_EQ(p.SperrBytes, "12345");
    EXPECT_EQ(p.Faktor, "1.5000");
    EXPECT_EQ(p.Direction, '+');
    EXPECT_EQ(store.ReadFrom(), 0);

    p.PresetTol[0].Preset = "-12.345";
    p.PresetTol[2].Tol1 = "0.05";
    p.Direction = '-';
    store.SetDeviceParams(p);
    const std::size_t readMessages = gauge.received().size();
    ASSERT_EQ(Run(daSetDeviceParams), 2);
    const auto all = gauge.received();
    EXPECT_EQ(Letters({all.begin() + static_cast<std::ptrdiff_t>(readMessages), all.end()}), "PYZH");
    EXPECT_EQ(gauge.set(0).Preset, (std::array<std::uint8_t, 5>{0xB4, 0x45, 0x23, 0x01, 0x00}));
    EXPECT_EQ(gauge.set(2).Tol1, (std::array<std::uint8_t, 5>{0x24, 0x05, 0x00, 0x00, 0x00}));
    EXPECT_EQ(store.Images().AdDataError, 0);

    ASSERT_EQ(Run(daGetDeviceParams), 0);
    const rDeviceParams back = store.Images().DeviceParams;
    EXPECT_EQ(back.PresetTol[0].Preset, "-12.345");
    EXPECT_EQ(back.PresetTol[2].Tol0, "-0.020");
    EXPECT_EQ(back.PresetTol[2].Tol1, "0.05");
    EXPECT_EQ(back.Direction, '-');
    EXPECT_EQ(store.Images().DeviceParamsOld.PresetTol[0].Preset, "-12.345");
}

// The gauge confirms every message but stops answering after `answered`
// parameter messages: the worker's repeats and its last try race with the
// callback thread's confirmations and answers.
struct SilentCase {
    const char* name;
    int answered;
    std::int32_t expected;  // 1: no answer at all, 3: the transfer broke off
    const char* letters;    // what reached the gauge
};

class SilentRadioGauge : public RadioParamsOnStick, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentRadioGauge, EndsTheReadAfterThreeTries) {
    const SilentCase& c = GetParam();
    answersLeft = c.answered;
    Gauge(11, [this](const AntStickSimulator::Payload& p) -> std::vector<AntStickSimulator::Payload> {
        std::lock_guard lock(hookMutex);
        auto answers = gauge.answerOnAir(p);
        if (p[2] == 0) return answers;
        if (answersLeft == 0) return {};
        --answersLeft;
        return answers;
    });
    EXPECT_EQ(Run(daGetDeviceParams, 50), c.expected);
    // The last try may still be on its way to the gauge (stick queue, wire)
    // when the worker reports the read as ended.
    // An answered message may go out again when its answer comes later
    // than the worker waits (a loaded machine), three times at most; the
    // unanswered last one goes out exactly three times.
    const auto want = Runs(c.letters);
    WaitUntil(
        [&] {
            const auto got = Runs(Letters(gauge.received()));
            return !got.empty() && got.back().first == want.back().first &&
                   got.back().second >= want.back().second;
        },
        2s);
    const std::string letters = Letters(gauge.received());
    const auto got = Runs(letters);
    ASSERT_EQ(got.size(), want.size()) << letters;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << letters;
        if (i + 1 == got.size()) {
            EXPECT_EQ(got[i].second, want[i].second) << letters;
        } else {
            EXPECT_LE(got[i].second, 3u) << letters;
        }
    }
    EXPECT_EQ(device->ANT_TryCount, 0);
    // Nothing was read, so nothing may be written on the strength of it.
    EXPECT_EQ(store.ReadFrom(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentRadioGauge,
                         ::testing::Values(SilentCase{"SilentFromTheStart", 0, 1, "UUU"},
                                           SilentCase{"SilentAfterTwoAnswers", 2, 3, "UPXXX"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix::test
