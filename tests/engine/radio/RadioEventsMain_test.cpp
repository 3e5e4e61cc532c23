// The radio messages the main thread hands to devices: ANT link events,
// FM2 and blue-DAT events with their text in the message, steute telegrams
// with the foot switch's debounce.
#include <gtest/gtest.h>

#include <functional>

#include "engine/device/DeviceAnswerOps.h"
#include "links/ant/AntLinkEvent.h"
#include "tests/engine/radio/RadioTestSupport.h"

namespace quorix::test {
namespace {

class MainThreadRadio : public RadioRig {};

// Open and close events only set `IsOpen`. A failed acknowledged send matters only while an
// identity write is under way: there each failure is resent until the third, which drops the
// action.
TEST_F(MainThreadRadio, AntLinkEventsOpenCloseAndResendAnIdentityWriteTwice) {
    MakeIdleStick();
    tDevice& d = AddAntDevice();
    Attach();
    events.HandleAntMessage(d, aeChannelOpened);
    EXPECT_TRUE(d.IsOpen);
    events.HandleAntMessage(d, aeChannelClosed);
    EXPECT_FALSE(d.IsOpen);

    // A failed transfer outside an identity write changes nothing.
    d.AktAction = daAnforder1;
    events.HandleAntMessage(d, aeAckSendFailed);
    // Under a plain request the try counter is not even touched.
    EXPECT_EQ(d.ANT_TryCount, 0);

    d.AktAction = daSetSerNr;
    for (int i = 0; i < 3; ++i) {
        // Failures fall at t+100, t+200 and t+300, so the resend ticks can be told apart.
        context.clock.advance(100);
        events.HandleAntMessage(d, aeAckSendFailed);
    }
    using Resend = std::pair<int, tDeviceAction>;
    // Two resends for device 0 with the same action; the third failure is not resent.
    EXPECT_EQ(host.resent, (std::vector<Resend>{{0, daSetSerNr}, {0, daSetSerNr}}));
    EXPECT_EQ(d.AktAction.load(), daNone);
    // After three failures the clock stands at t+300, and the start tick is t+200: the time of the
    // second failure, when the last resend went out.
    EXPECT_EQ(d.AnforderStartTick, context.clock.nowMs() - 100);
}

TEST_F(MainThreadRadio, FM2PairingNamesTheDeviceWithTheCleanedId) {
    tDevice& d = AddFM2Device();
    Attach();
    d.DeviceName = d.PortName();
    d.FM2_Pairing = true;
    // The id is split into two literals because a single `"\x01CD"` would read the hex escape as
    // `\x01CD`. The id carries control bytes to show that the name is cleaned while the stored id
    // is not.
    events.HandleFM2Message(d, fmeNewId,
                            "AB\x01"
                            "CD\r\x7F");
    EXPECT_EQ(d.DeviceName, "ABCD");
    EXPECT_EQ(d.FM2Device->Id,
              "AB\x01"
              "CD\r\x7F");
    EXPECT_TRUE(d.FM2Device->WasConnected);
    EXPECT_FALSE(d.FM2_Pairing);
    // The successful pairing posts exactly one error message for device 0, with code 0.
    ASSERT_EQ(MessagesFor(0, WM_ERRORMSG).size(), 1u);
    EXPECT_EQ(MessagesFor(0, WM_ERRORMSG)[0].wParam, 0);

    // Outside a pairing, or with a name of its own, the name stays.
    d.DeviceName = "Bench 1";
    // Pairing already ended, so neither the name nor the stored id is replaced.
    events.HandleFM2Message(d, fmeNewId, "ZZZZZZZZ");
    EXPECT_EQ(d.DeviceName, "Bench 1");
    EXPECT_EQ(d.FM2Device->Id,
              "AB\x01"
              "CD\r\x7F");

    d.FM2_Pairing = true;
    events.HandleFM2Message(d, fmeTimeout, "");
    EXPECT_FALSE(d.FM2_Pairing);
    events.HandleFM2Message(d, fmeOpened, "");
    EXPECT_TRUE(d.IsOpen);
    events.HandleFM2Message(d, fmeClosed, "");
    EXPECT_FALSE(d.IsOpen);
    // Raw event codes outside the named ones; across everything since the pairing only one more
    // error message appears.
    events.HandleFM2Message(d, 6, "X");
    events.HandleFM2Message(d, 8, "X");
    EXPECT_EQ(MessagesFor(0, WM_ERRORMSG).size(), 2u);
}

// A second FM2 device is added so that every post must carry index 1, not 0.
TEST_F(MainThreadRadio, FM2ValueComesFromTheMessage) {
    AddFM2Device();
    tDevice& d = AddFM2Device();
    Attach();
    d.AktAction = daAnforder1;
    events.HandleFM2Message(d, fmeNewValue, "+012.345");
    // The value text is queued unchanged as a single last part, and the request is cleared.
    EXPECT_EQ(Queue(d), (std::vector<tAntwort>{{"+012.345", kAntwortLastPart}}));
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_TRUE(d.SenderOn);
    EXPECT_EQ(d.FM2Device->LastValTick, context.clock.nowMs());
    std::vector<std::pair<std::uint32_t, std::int32_t>> posted;
    for (const auto& m : poster.messages()) {
        EXPECT_EQ(m.lParam, 1);
        EXPECT_EQ(m.generation, kGeneration);
        posted.emplace_back(m.msg, m.wParam);
    }
    // Exactly these four posts, in this order, for one value.
    EXPECT_EQ(posted, (std::vector<std::pair<std::uint32_t, std::int32_t>>{
                          {WM_NEWMW, 0}, {WM_LEDSTATE, 1}, {WM_FUNKSYM, 2}, {WM_ERRORMSG, 0}}));
}

// Each part but the last is queued with flag 1 and the last with 0. A trailing semicolon yields an
// empty last part, and empty text still queues one empty part.
TEST_F(MainThreadRadio, BlueDatValuesAreSplitAtSemicolons) {
    struct Case {
        const char* text;
        std::vector<tAntwort> queued;
    };
    const Case cases[] = {
        {"1.2;3.4;5.6", {{"1.2", 1}, {"3.4", 1}, {"5.6", 0}}},
        {"7.8", {{"7.8", 0}}},
        {"1.2;", {{"1.2", 1}, {"", 0}}},
        {"", {{"", 0}}},
    };
    tDevice& d = AddBlueDatDevice();
    Attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Queue, posts and action are reset so each case's counts stand alone.
        d.LstAntworten.Clear();
        poster.clear();
        d.AktAction = daAnforder1;
        const tBlueDatLinkUpdate u = events.HandleBlueDatMessage(d, {bdeNewValues, c.text, std::nullopt});
        EXPECT_EQ(Queue(d), c.queued);
        // One new-value post per queued part: three for the first case, one for empty text.
        EXPECT_EQ(MessagesFor(0, WM_NEWMW).size(), c.queued.size());
        EXPECT_EQ(u.LastValTick, context.clock.nowMs());
        // Value messages carry no id in the update.
        EXPECT_FALSE(u.Id);
        EXPECT_EQ(d.AktAction.load(), daNone);
        EXPECT_TRUE(d.SenderOn);
        EXPECT_EQ(MessagesFor(0, WM_FUNKSYM).at(0).wParam, 2);
        EXPECT_EQ(MessagesFor(0, WM_ERRORMSG).at(0).wParam, 0);
    }
}

TEST_F(MainThreadRadio, BlueDatPairingTransmitterStateAndConfiguration) {
    tDevice& d = AddBlueDatDevice();
    Attach();
    d.DeviceName = d.PortName();
    d.BlueDat_Pairing = true;
    // The update returns the raw id with its newline, while the device name is the cleaned text
    // and the timeout comes from the message.
    tBlueDatLinkUpdate u = events.HandleBlueDatMessage(d, {bdePaired, "BD-0042\n", 3000});
    EXPECT_EQ(u.Id, "BD-0042\n");
    EXPECT_EQ(d.DeviceName, "BD-0042");
    EXPECT_EQ(d.RequestTimeout, 3000);
    EXPECT_FALSE(d.BlueDat_Pairing);
    EXPECT_EQ(MessagesFor(0, WM_ERRORMSG).size(), 1u);
    // Paired again without a pairing running: connected, nothing taken over.
    u = events.HandleBlueDatMessage(d, {bdePairedAgain, "OTHER", 9000});
    EXPECT_FALSE(u.Id);
    EXPECT_EQ(d.RequestTimeout, 3000);
    EXPECT_EQ(MessagesFor(0, WM_ERRORMSG).size(), 2u);

    poster.clear();
    // Transmitter off sets the host's error text and posts code 105 with symbol state 1; switching
    // back on posts 0 and 2.
    events.HandleBlueDatMessage(d, {bdeSenderOff, "", std::nullopt});
    EXPECT_EQ(d.GetErrorTxt(), "Transmitter off");
    EXPECT_EQ(MessagesFor(0, WM_ERRORMSG).at(0).wParam, 105);
    EXPECT_EQ(MessagesFor(0, WM_FUNKSYM).at(0).wParam, 1);
    poster.clear();
    events.HandleBlueDatMessage(d, {bdeSenderOn, "", std::nullopt});
    EXPECT_EQ(MessagesFor(0, WM_ERRORMSG).at(0).wParam, 0);
    EXPECT_EQ(MessagesFor(0, WM_FUNKSYM).at(0).wParam, 2);

    events.HandleBlueDatMessage(d, {bdeConfigRead, "", 4500});
    EXPECT_EQ(d.RequestTimeout, 4500);
    d.BlueDat_Pairing = true;
    events.HandleBlueDatMessage(d, {bdeTimeout, "", std::nullopt});
    EXPECT_FALSE(d.BlueDat_Pairing);
    events.HandleBlueDatMessage(d, {bdeOpened, "", std::nullopt});
    EXPECT_TRUE(d.IsOpen);
    events.HandleBlueDatMessage(d, {bdeClosed, "", std::nullopt});
    EXPECT_FALSE(d.IsOpen);
}

// Presses and releases are debounced separately, each against its own last accepted time.
// Accepting a press clears the release time and vice versa, and the window is inclusive. For
// example, a press at 950 ms blocks another at 1450 ms but not one at 1451 ms.
TEST_F(MainThreadRadio, SteuteSwitchDebounceTable) {
    struct Step {
        const char* name;
        std::uint64_t atMs;
        bool pressed;
        const char* queued;  // nullptr: nothing
    };
    const Step steps[] = {
        {"pressed", 0, true, "ON "},
        {"pressed again within 400 ms", 400, true, nullptr},
        {"released soon after", 450, false, "OFF"},
        {"released again within 500 ms", 900, false, nullptr},
        {"pressed: the release cleared the press time", 950, true, "ON "},
        {"pressed exactly 500 ms later is still one", 1450, true, nullptr},
        {"pressed 501 ms later counts", 1451, true, "ON "},
        {"released after a press: the press cleared the release time", 1451, false, "OFF"},
    };
    constexpr std::int32_t kAdr = 0x12AB34;
    AddSteuteDevice(0x111111);
    tDevice& d = AddSteuteDevice(kAdr);
    Attach();
    const std::uint64_t start = context.clock.nowMs();
    std::vector<tAntwort> expected;
    std::size_t posts = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Steps hold absolute times from `start`, so the clock is advanced by the difference; the
        // steps must be in ascending order.
        context.clock.advance(start + s.atMs - context.clock.nowMs());
        // 0x10 is a press telegram and 0x00 a release.
        events.HandleSteuteMessage(s.pressed ? 0x10 : 0x00, kAdr);
        if (s.queued) expected.push_back({s.queued, kAntwortLastPart});
        EXPECT_EQ(Queue(d), expected);
        // A new-value post goes to device 1 for every telegram, even one the debounce drops.
        EXPECT_EQ(MessagesFor(1, WM_NEWMW).size(), ++posts);
    }
    // The address picks the device, so the other steute device at index 0 never gets an answer.
    EXPECT_TRUE(set.At(0).LstAntworten.Empty());

    // A switch no device knows: nothing.
    poster.clear();
    events.HandleSteuteMessage(0x10, 0x654321);
    EXPECT_TRUE(poster.messages().empty());
    // After `Detach` a known address is ignored too.
    events.Detach();
    events.HandleSteuteMessage(0x10, kAdr);
    EXPECT_TRUE(poster.messages().empty());
}

// `lParam` indexes the attached set, and a stale generation is refused. Generation 0 and the
// current generation both find the device.
TEST_F(MainThreadRadio, LinkMessagesFindTheirDeviceOnlyInTheCurrentSet) {
    AddBlueDatDevice();
    AddBlueDatDevice();
    WindowMessage m;
    m.msg = WM_BLUEDATMESSAGE;
    m.lParam = 1;
    EXPECT_EQ(events.DeviceOf(m), nullptr);
    Attach();
    EXPECT_EQ(events.DeviceOf(m), &set.At(1));
    m.generation = kGeneration;
    EXPECT_EQ(events.DeviceOf(m), &set.At(1));
    m.generation = kGeneration - 1;
    EXPECT_EQ(events.DeviceOf(m), nullptr);
    m.generation = 0;
    // Indices outside 0..1 find nothing, negative ones included.
    for (const int index : {-1, 2, 1000}) {
        m.lParam = index;
        EXPECT_EQ(events.DeviceOf(m), nullptr);
    }
}

// Values and switch states of every radio kind are queued as answers: the
// request they answer is marked answered, and they become the last answer.
TEST_F(MainThreadRadio, RadioAnswersAreQueuedAsAnswersOfTheRequest) {
    constexpr std::int32_t kAdr = 0x0A0B0C;
    tDevice& fm2 = AddFM2Device();
    tDevice& blueDat = AddBlueDatDevice();
    tDevice& steute = AddSteuteDevice(kAdr);
    Attach();
    struct Case {
        const char* what;
        tDevice& device;
        std::function<void()> answer;
        const char* last;
    };
    const Case cases[] = {
        {"FM2 value", fm2, [&] { events.HandleFM2Message(fm2, fmeNewValue, "+012.345"); }, "+012.345"},
        {"blue-DAT values", blueDat,
         [&] {
             events.HandleBlueDatMessage(blueDat, {bdeNewValues, "1.2;3.4", std::nullopt});
         },
         "3.4"},
        {"steute press", steute, [&] { events.HandleSteuteMessage(0x10, kAdr); }, "ON "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an open request, and the answer must close it.
        SetWasAnforderung(c.device, true);
        c.answer();
        bool answeredRequest = false;
        // The last answer is the newest queued part, so blue-DAT's "1.2;3.4" gives "3.4".
        EXPECT_EQ(MsgAntwort(c.device, &answeredRequest), c.last);
        EXPECT_TRUE(answeredRequest);
        EXPECT_FALSE(WasAnforderung(c.device));
    }
}

// A radio gauge's worker sleeps until something comes for it: every frame
// the main thread hands to a device wakes that device's worker, none other.
TEST_F(MainThreadRadio, EveryFrameHandedToADeviceWakesItsWorker) {
    MakeIdleStick();
    tDevice& ant = AddAntDevice();
    tDevice& fm2 = AddFM2Device();
    tDevice& blueDat = AddBlueDatDevice();
    tDevice& steute = AddSteuteDevice(7);
    Attach();
    struct Case {
        const char* what;
        tDevice& device;
        std::function<void()> frame;
    };
    const Case cases[] = {
        {"an ANT link event", ant, [&] { events.HandleAntMessage(ant, aeChannelOpened); }},
        {"an FM2 value", fm2, [&] { events.HandleFM2Message(fm2, fmeNewValue, "1.25"); }},
        {"a blue-DAT value", blueDat,
         [&] {
             events.HandleBlueDatMessage(blueDat, {bdeNewValues, "2.5", {}});
         }},
        {"a steute telegram", steute, [&] { events.HandleSteuteMessage(0x10, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `Consume` reports a pending wake and clears it; draining all four first keeps wakes from
        // earlier cases out of this check.
        for (const Case& other : cases) other.device.WorkerWake.Consume();
        c.frame();
        for (const Case& other : cases)
            EXPECT_EQ(other.device.WorkerWake.Consume(), &other.device == &c.device) << other.what;
    }
}

TEST(RadioIdText, ControlCharactersAreDropped) {
    EXPECT_EQ(tRadioEvents::CleanRadioId("AB12CD34"), "AB12CD34");
    // Passing the length keeps the embedded NUL bytes, which the C-string constructor would stop
    // at. The escape and DEL bytes go, and the printable "[2J" stays.
    EXPECT_EQ(tRadioEvents::CleanRadioId(std::string("A\0B\tC\x1b[2J\x7f", 11)), "ABC[2J");
    // Only control bytes are dropped; bytes above 0x7F stay.
    EXPECT_EQ(tRadioEvents::CleanRadioId("\xc4rger"), "\xc4rger");
}

}  // namespace
}  // namespace quorix::test
