// The parameter pages of radio gauges offscreen: the device's work cycle on
// its worker thread, the answers through the ANT library's callback thread
// from the stick simulator with a parameter-aware gauge behind it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <array>
#include <thread>

#include "engine/params/AntDeviceParams.h"
#include "tests/engine/params/radio/RadioWorkerRig.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/ui/devicedialog/ParamPagesRig.h"
#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/widgets/TNumEdit.h"

namespace quorix::test {
namespace {

class ParamPagesRadio : public RadioWorkerRig {
  protected:
    // The link counts as connected once a message to the gauge went through:
    // a first exchange gets it there.
    bool Connect(tDevice& d) {
        d.NextAction = daGetDeviceParams;
        return WaitUntil(
            [&] {
                loop.runPending();
                return d.AntDevice_->IsConnected.load() && d.AktAction.load() == daNone &&
                       d.NextAction.load() == daNone;
            },
            8s);
    }

    // Each wait step lets real time pass for the threads and moves the fake
    // clock of the answer waits on by as much.
    PagesHarness h{store, poster, context.clock, [this] {
                       std::this_thread::sleep_for(2ms);
                       context.clock.advance(2);
                       loop.runPending();
                   }};
};

struct RadioCase {
    const char* name;
    std::uint8_t typeId;
    const char* deviceType;
    ParamTab tab;
    const char* edit;
    const char* typed;
    // The lock bytes the gauge reports, in its family's layout, with no
    // bit of a box the page hides set.
    std::array<std::uint8_t, 3> lock;
    // Paired at this station before (a 57HKR has its page only then).
    bool wasPaired = false;
};

class RadioFamilies : public ParamPagesRadio, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(RadioFamilies, ReadChangeSendAndReadBackOverTheStick) {
    const RadioCase& c = GetParam();
    gauge.setLock(c.lock);
    tDevice& d =
        Gauge(c.typeId, [this](const AntStickSimulator::Payload& p) { return gauge.answerOnAir(p); });
    d.DeviceType = std::string(c.deviceType);
    d.AntDevice_->SetWasPaired(c.wasPaired);
    // A radio gauge's values carry the decimals of its display; its first
    // measured value has set them before the dialog opens.
    d.ValueFormat.Update([](tValueFormat& f) { f.Decimals = 3; });
    ASSERT_NE(d.AntDevice_, nullptr);
    // The parameter tab shows once the gauge's channel reports the link.
    ASSERT_TRUE(Connect(d));
    ASSERT_TRUE(h.Open(d));
    EXPECT_TRUE(h.visible[c.tab]);
    EXPECT_TRUE(h.messages.empty());
    auto* edit = h.Find<TNumEdit>(c.edit);
    ASSERT_NE(edit, nullptr);
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);
    if (c.tab == ParamTab::Erweitert) {
        // The 27HKRi has no tolerances and no locks for them.
        for (const char* name : {"PnlTol", "CBxABS", "CBxTol", "CBxSetTol"})
            EXPECT_TRUE(h.Find<QWidget>(name)->isHidden()) << name;
    }
    PagesHarness::Type(*edit, c.typed);
    ASSERT_TRUE(h.send.isEnabled());
    const std::size_t before = gauge.received().size();
    QTest::mouseClick(&h.send, Qt::LeftButton);
    EXPECT_TRUE(h.messages.empty()) << (h.messages.empty() ? "" : h.messages.front());
    // The send writes exactly the value changed: each write message as its
    // letter and set number.
    std::vector<std::string> writes;
    const auto received = gauge.received();
    for (std::size_t i = before; i < received.size(); ++i) {
        const AntParamGauge::Message& m = received[i];
        const bool read = m[3] == '?' || (m[2] == 'U' && m[3] == 0);
        if (!read) writes.push_back(std::string(1, static_cast<char>(m[2])) + std::to_string(m[1] >> 5));
    }
    EXPECT_EQ(writes, std::vector<std::string>{"P1"});
    const auto preset = gauge.set(0).Preset;
    EXPECT_EQ(AntDecodeValue(std::span<const std::uint8_t, 5>(preset)), "2.500");
    EXPECT_DOUBLE_EQ(edit->Value(), 2.5) << "the read-back filled the page";
    EXPECT_FALSE(h.send.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Families, RadioFamilies,
    ::testing::Values(
        RadioCase{"HKR861",
                  11,
                  "Tremosal 861HKR",
                  ParamTab::DN5300W,
                  "NEdPreset_DN5300W",
                  "2.5",
                  {0x10, 0x00, 0x00}},
        RadioCase{"HKR61",
                  10,
                  "Tremosal 61HKR",
                  ParamTab::Erweitert61HKR,
                  "NEdPreset_61HKR",
                  "2.5",
                  {0x12, 0x34, 0x50}},
        RadioCase{
            "HKR27i", 6, "Tremosal 27HKRi", ParamTab::Erweitert, "NEdPreset", "2.5", {0x31, 0x30, 0x30}},
        RadioCase{"HKR57",
                  5,
                  "Varlo 57HKR",
                  ParamTab::Erweitert57HKR,
                  "NEdOrigin_57HKR",
                  "2.5",
                  {0x31, 0x30, 0x30},
                  true},
        RadioCase{"DN5300WComparator",
                  7,
                  "Dornatrix 5300W",
                  ParamTab::DN5300W,
                  "NEdPreset_DN5300W",
                  "2.5",
                  {0x10, 0x00, 0x00}},
        RadioCase{"Touch3485",
                  12,
                  "Brakenol 3485R (Touch)",
                  ParamTab::DN5300W,
                  "NEdPreset_DN5300W",
                  "2.5",
                  {0x10, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page that hides lock boxes (the 27HKRi's generic page has no "ABS",
// "Tol" and "SetTol"; the 861HKR's dial page no scale division, MAX/MIN
// and direction) keeps their bits as the gauge reported them: the page
// read unchanged has nothing to send, and a send writes them back as read
// with only the box the operator clicked changed.
struct HiddenLocksCase {
    const char* name;
    std::uint8_t typeId;
    const char* deviceType;
    const char* edit;
    std::vector<const char*> hiddenBoxes;
    // The gauge's lock bytes, the hidden boxes' bits set.
    std::array<std::uint8_t, 3> lock;
    const char* clicked;  // a lock box the page shows
    std::array<std::uint8_t, 3> clickedBit;
};

class HiddenLocks : public ParamPagesRadio, public ::testing::WithParamInterface<HiddenLocksCase> {};

TEST_P(HiddenLocks, KeepWhatTheGaugeReported) {
    const HiddenLocksCase& c = GetParam();
    gauge.setLock(c.lock);
    tDevice& d =
        Gauge(c.typeId, [this](const AntStickSimulator::Payload& p) { return gauge.answerOnAir(p); });
    d.DeviceType = std::string(c.deviceType);
    d.ValueFormat.Update([](tValueFormat& f) { f.Decimals = 3; });
    ASSERT_TRUE(Connect(d));
    ASSERT_TRUE(h.Open(d));
    for (const char* name : c.hiddenBoxes) EXPECT_TRUE(h.Find<QCheckBox>(name)->isHidden()) << name;
    auto* edit = h.Find<TNumEdit>(c.edit);
    ASSERT_NE(edit, nullptr);
    // The edit typed and typed back: the page is as read.
    const QString read = edit->text();
    PagesHarness::Type(*edit, "2.5");
    PagesHarness::Type(*edit, read);
    EXPECT_FALSE(h.send.isEnabled()) << "nothing changed; locks " << h.pages->Context().Params.SperrBytes;

    auto* box = h.Find<QCheckBox>(c.clicked);
    ASSERT_TRUE(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_TRUE(h.send.isEnabled());
    QTest::mouseClick(&h.send, Qt::LeftButton);
    EXPECT_TRUE(h.messages.empty()) << (h.messages.empty() ? "" : h.messages.front());
    std::array<std::uint8_t, 3> expected = c.lock;
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] ^= c.clickedBit[i];
    EXPECT_EQ(gauge.lock(), expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, HiddenLocks,
                         ::testing::Values(
                             // Simple family: a lock character per byte; "ABS" is bit 1 of the
                             // second, "Tol" and "SetTol" bits 0 and 1 of the third.
                             HiddenLocksCase{"HKR27i",
                                             6,
                                             "Tremosal 27HKRi",
                                             "NEdPreset",
                                             {"CBxABS", "CBxTol", "CBxSetTol"},
                                             {0x30, 0x32, 0x33},
                                             "CBxLockUnlock",
                                             {0x01, 0x00, 0x00}},
                             // Extended family: a lock character per half byte; the scale
                             // division is bit 3 of the third character (0x80 of the second
                             // byte), MAX/MIN and direction bits 0 and 3 of the fourth (0x01,
                             // 0x08 of the second byte).
                             HiddenLocksCase{"HKR861",
                                             11,
                                             "Tremosal 861HKR",
                                             "NEdPreset_DN5300W",
                                             {"CBxSkalenteilung", "CbxMaxMin_DN5300W", "CBxDirection"},
                                             {0x00, 0x89, 0x00},
                                             "CBxLock_DN5300W",
                                             {0x10, 0x00, 0x00}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The gauge stops answering in the middle of a read: the failed radio
// transfer is shown with its own hint.
TEST_F(ParamPagesRadio, ABrokenTransferShowsTheRadioHint) {
    answersLeft = 2;
    tDevice& d =
        Gauge(11, [this](const AntStickSimulator::Payload& p) -> std::vector<AntStickSimulator::Payload> {
            std::lock_guard lock(hookMutex);
            auto answers = gauge.answerOnAir(p);
            if (p[2] == 0) return answers;
            if (answersLeft == 0) return {};
            --answersLeft;
            return answers;
        });
    d.DeviceType = std::string("Tremosal 861HKR");
    // Connected by hand: no exchange may use up the gauge's answers.
    d.AntDevice_->IsConnected = true;
    // The repeats wait on the fake clock: the waits' steps move it on.
    ASSERT_TRUE(h.Open(d));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_NE(h.messages[0].find("Bitte mit ungehinderter Funkstrecke erneut versuchen!"), std::string::npos)
        << h.messages[0];
    EXPECT_FALSE(h.send.isEnabled());
}

TEST_F(ParamPagesRadio, ANotConnectedGaugeHasNoParameterTab) {
    tDevice& d = Gauge(11, [this](const AntStickSimulator::Payload& p) { return gauge.answerOnAir(p); });
    ASSERT_NE(d.AntDevice_, nullptr);
    ASSERT_TRUE(Connect(d));
    StopWorker();
    d.AntDevice_->IsConnected = false;
    h.pages = std::make_unique<ParamPages>(ParamPagesEnv{});
    h.ctx.Device = &d;
    h.ctx.DeviceIndex = 0;
    std::map<ParamTab, bool> shown;
    ParamPagesEnv e;
    e.SetTabVisible = [&](ParamTab t, bool v) { shown[t] = v; };
    ParamPages pages(std::move(e));
    pages.InitData(h.ctx);
    for (ParamTab t : kParamTabs) EXPECT_FALSE(shown[t]) << TabSheetName(t);
    d.AntDevice_->IsConnected = true;
    pages.ConnectionChanged(h.ctx);
    EXPECT_TRUE(shown[ParamTab::DN5300W]);
}

}  // namespace
}  // namespace quorix::test
