/*
 * Tests the radio-gauge parameter code. It checks how decimal texts are packed into five-byte
 * values and unpacked again, and how read and write exchanges run for each gauge type.
 * AntParamsTest plays the radio callback: it takes the message the exchange last sent, lets
 * AntParamGauge answer it, and hands the replies to the exchange on a separate thread. Each
 * message is identified by the letter in its byte 2, and the tests compare these letter sequences.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/params/AntDeviceParams.h"
#include "sim/paramgauge/AntParamGauge.h"
#include "tests/engine/params/ParamsRig.h"

namespace quorix::test {
namespace {

using Bytes5 = std::array<std::uint8_t, 5>;

// Each text is packed with its inch flag and compared with the expected five bytes. Commas are
// accepted as the decimal separator.
TEST(AntValueTest, PackingTable) {
    struct Case {
        const char* text;
        bool inch;
        Bytes5 bytes;
    };
    const Case cases[] = {
        {"-12.345", false, {0xB4, 0x45, 0x23, 0x01, 0x00}},
        {"12.5", false, {0x14, 0x25, 0x01, 0x00, 0x00}},
        {"0,25", true, {0x28, 0x25, 0x00, 0x00, 0x00}},
        {"+7", false, {0x04, 0x07, 0x00, 0x00, 0x00}},
        {"99999999", false, {0x04, 0x99, 0x99, 0x99, 0x99}},
        {"1.2345678", false, {0x74, 0x78, 0x56, 0x34, 0x12}},
        {"-0.000", false, {0x34, 0x00, 0x00, 0x00, 0x00}},
        {"", false, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto packed = AntEncodeValue(c.text, c.inch);
        ASSERT_TRUE(packed.has_value());
        EXPECT_EQ(*packed, c.bytes);
        // The decoded text is compared with the input, with commas turned into points, so the
        // texts that do not come back in the same spelling are left out of this check.
        if (*c.text != '\0' && *c.text != '+' && std::string_view(c.text) != "-0.000") {
            std::string expected(c.text);
            std::replace(expected.begin(), expected.end(), ',', '.');
            EXPECT_EQ(AntDecodeValue(*packed), expected);
        }
    }
}

// Texts with more digits than five bytes hold, texts that are not numbers, and a lone sign or
// point are all refused.
TEST(AntValueTest, ValuesThatDoNotFitAreRefused) {
    for (const char* text :
         {"1.23456789", "0.00000001", "100000000", "123456789.5", "12a", "1.2.3", "-", "."})
        EXPECT_FALSE(AntEncodeValue(text, false).has_value()) << text;
    EXPECT_EQ(AntDecodeValue(Bytes5{0x04, 0xA1, 0, 0, 0}), "") << "no BCD";
}

// A radio gauge whose answers the test hands over as the radio callback
// would, from its own thread.
class AntParamsTest : public ParamsRig {
  protected:
    // Builds a paired radio gauge from the text gauge description, with a wait of 500 ticks. The
    // type ID selects which items a read asks for, and firmware defaults to 10.
    tDevice& Radio(std::uint8_t typeId, std::int32_t firmware = 10) {
        rDeviceDescr d = TextGauge();
        d.AntwortWaitTicksDefault = 500;
        tDevice& dev = Ant(std::move(d));
        dev.TypeID = typeId;
        dev.Firmware = firmware;
        ant->SetWasPaired(true);
        return dev;
    }

    // Starts `action` in a worker pass and answers every message until the
    // action ends; the answers arrive on another thread.
    void Exchange(tDeviceAction action, bool answer = true) {
        device->NextAction = action;
        Pass();
        std::size_t handled = 0;
        // At most 200 rounds are run; the loop stops as soon as the action is back at daNone.
        for (int i = 0; i < 200 && device->AktAction.load() != daNone; ++i) {
            const auto sent = ant->SendedBytes();
            AntParamGauge::Message m{};
            // The message the exchange sent last is the first m.size() bytes of what the radio
            // holds.
            std::copy_n(sent.begin(), m.size(), m.begin());
            // With answer false the loop stops at once. Otherwise a message equal to the one just
            // handled means nothing new was sent, so the loop stops too. last survives between
            // calls, but the first round of each call is never compared with it.
            if (!answer || (handled > 0 && m == last)) break;
            last = m;
            ++handled;
            messages.push_back(m);
            const auto replies = gauge.answer(m);
            // Replies reach the exchange from another thread, as the radio would deliver them.
            // Writes go to ReceiveAntSetAck and reads to ReceiveAntDeviceParams, and the thread is
            // joined before the next round reads what was sent.
            std::thread callback([&] {
                for (const auto& r : replies) {
                    if (action == daSetDeviceParams)
                        exchange.ReceiveAntSetAck(*device, 0, env, r);
                    else
                        exchange.ReceiveAntDeviceParams(*device, 0, env, r);
                }
            });
            callback.join();
            // A message the gauge does not answer ends the loop.
            if (replies.empty()) break;
        }
    }

    // The letters of all handled messages in order, for example "PK" for a gauge that only asks
    // for presets and the lock.
    std::string Letters() const {
        std::string out;
        for (const auto& m : messages) out += static_cast<char>(m[2]);
        return out;
    }

    AntParamGauge gauge;
    AntParamGauge::Message last{};
    std::vector<AntParamGauge::Message> messages;
};

TEST_F(AntParamsTest, AFullReadAsksForEachItemOfTheFamily) {
    struct Case {
        const char* name;
        std::uint8_t typeId;
        const char* letters;
    };
    for (const Case& c : {Case{"27HKRi: presets and lock only", 6, "PK"}, Case{"57HKR", 5, "PXWK"},
                          Case{"861HKR", 11, "UPXWPXWPXWKOGBHl"}}) {
        SCOPED_TRACE(c.name);
        Radio(c.typeId);
        messages.clear();
        poster.clear();
        Exchange(daGetDeviceParams);
        EXPECT_EQ(Letters(), c.letters);
        EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
    }
    // The set numbers travel in the top bits of byte 1.
    EXPECT_EQ(messages[1][1], 32);
    EXPECT_EQ(messages[7][1], 96);
    // The parameters are those of the last case read.
    const rDeviceParams p = Params();
    EXPECT_EQ(p.PresetTol[2].Preset, "12.500");
    EXPECT_EQ(p.PresetTol[0].Tol0, "-0.020");
    EXPECT_EQ(p.PresetTol[0].Tol1, "0.020");
    EXPECT_EQ(p.PresetTol[0].TolW, 8);
    EXPECT_EQ(p.SperrBytes, "12345");
    EXPECT_EQ(p.OffMinutes, "010");
    EXPECT_EQ(p.Faktor, "1.5000");
    EXPECT_EQ(p.PresetTolAktiv, 0);
    EXPECT_EQ(p.ModusBytes, "ABCD");
    EXPECT_EQ(p.Direction, '+');
    EXPECT_EQ(p.LedTime, 2);
}

TEST_F(AntParamsTest, ARefusedResolutionIsMarkedAndTheReadGoesOn) {
    Radio(8);  // a comparator with resolution
    // The refused resolution is stored as -1, and the read still ends with result 0, going on to
    // the presets right after R.
    gauge.refuse('R');
    Exchange(daGetDeviceParams);
    EXPECT_EQ(Params().Resolution, -1);
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
    EXPECT_EQ(Letters().substr(0, 3), "URP");
}

TEST_F(AntParamsTest, AWriteSendsBothLimitsOfTheChangedSet) {
    // After a full read, Tol1 of set 3 and the warning limit and mode of set 1 are changed.
    Radio(11);
    Exchange(daGetDeviceParams);
    poster.clear();
    rDeviceParams p = Params();
    p.PresetTol[2].Tol1 = "0.05";
    p.PresetTol[0].TolW = 7;
    p.PresetTol[0].TolWMode = 'N';
    store.SetDeviceParams(p);
    messages.clear();
    Exchange(daSetDeviceParams);
    // Only changed sets are sent: W for set 1's warning limit, then Y and Z for set 3. Both of set
    // 3's messages carry that set's number, so both limits are sent although only Tol1 changed.
    ASSERT_EQ(Letters(), "WYZ");
    EXPECT_EQ(messages[0][3], 0x70);
    EXPECT_EQ(messages[0][4], 'N');
    EXPECT_EQ(messages[1][1], 96);
    EXPECT_EQ(messages[2][1], 96);
    // The last message carries the packed "0.05", the same five bytes that the simulated gauge now
    // stores for that set.
    EXPECT_EQ((Bytes5{messages[2][3], messages[2][4], messages[2][5], messages[2][6], messages[2][7]}),
              (Bytes5{0x24, 0x05, 0, 0, 0}));
    EXPECT_EQ(gauge.set(2).Tol1, (Bytes5{0x24, 0x05, 0, 0, 0}));
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{2});
}

// A preset with more digits than fit is neither sent nor counted as sent: only the lock goes out,
// and the data error flag is set.
TEST_F(AntParamsTest, AValueThatDoesNotFitIsNotSent) {
    Radio(5);
    Exchange(daGetDeviceParams);
    rDeviceParams p = Params();
    p.PresetTol[0].Preset = "1.23456789";
    p.SperrBytes = "987";
    store.SetDeviceParams(p);
    messages.clear();
    Exchange(daSetDeviceParams);
    EXPECT_EQ(Letters(), "K");
    EXPECT_EQ(store.Images().AdDataError, 1);
    EXPECT_EQ(gauge.lock(), (std::array<std::uint8_t, 3>{'9', '8', '7'}));
}

// answered gives how many messages are answered before the gauge falls silent. A gauge that
// answers nothing yields result 1, and a transfer broken after two answers yields 3.
TEST_F(AntParamsTest, ASilentGaugeIsReportedAsNotAnsweringABrokenTransferAsFailed) {
    struct Case {
        const char* name;
        std::uint8_t typeId;
        int answered;  // messages answered before the gauge goes silent
        std::int32_t expected;
    };
    for (const Case& c : {Case{"861HKR silent from the start", 11, 0, 1},
                          Case{"57HKR whose first steps send nothing", 5, 0, 1},
                          Case{"861HKR silent after two answers", 11, 2, 3}}) {
        SCOPED_TRACE(c.name);
        Radio(c.typeId);
        poster.clear();
        device->NextAction = daGetDeviceParams;
        Pass();
        // These answers are handed over on the test thread, one round per answered message, before
        // the silence begins.
        for (int i = 0; i < c.answered; ++i) {
            const auto sent = ant->SendedBytes();
            AntParamGauge::Message m{};
            std::copy_n(sent.begin(), m.size(), m.begin());
            for (const auto& r : gauge.answer(m)) exchange.ReceiveAntDeviceParams(*device, 0, env, r);
        }
        // The worker then runs until the exchange has given up, and the action must be back at
        // daNone.
        RunFor(10'000, 50);
        EXPECT_EQ(device->AktAction.load(), daNone);
        EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{c.expected});
    }
}

}  // namespace
}  // namespace quorix::test
