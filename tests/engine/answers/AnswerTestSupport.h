#pragma once

// A device on a test description with the environment of a worker pass:
// a recording poster, the fake clock of the test context and recorded
// pauses.

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/answers/AnswerReading.h"
#include "engine/device/Device.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix::test {

inline constexpr std::uint64_t kGeneration = 42;

class AnswerFixture {
  public:
    AnswerFixture() = default;

    // A device without link on the catalogue's description `kabel`.
    tDevice& MakeDevice(std::string_view kabel, tInterfaceType_ kind = itFTD2USB) {
        devices.push_back(
            std::make_unique<tDevice>(kind, tLinkRef{}, 0, static_cast<int>(devices.size()), context));
        tDevice& d = *devices.back();
        const int index = DescrIndex(kind, kabel);
        EXPECT_GT(index, 0) << kabel;
        d.SetDescription(Catalogue(), index);
        d.NewCreated = false;
        return d;
    }

    // The device's answer `text` interpreted for `action`.
    void Interpret(tDevice& d, tDeviceAction action, std::string_view text, bool isEndChars = true) {
        d.AktAction = action;
        d.AktAntwort = std::string(text);
        InterpretAntwort(d, d.LstDeviceIndex, env, isEndChars);
    }

    std::vector<tAntwort> Queued(tDevice& d) {
        return d.LstAntworten.WithLock(
            [](const std::deque<tAntwort>& e) { return std::vector<tAntwort>(e.begin(), e.end()); });
    }

    std::vector<std::int32_t> WParams(std::uint32_t msg) const {
        std::vector<std::int32_t> out;
        for (const WindowMessage& m : poster.messagesOf(msg)) out.push_back(m.wParam);
        return out;
    }

    std::uint64_t Now() const { return context.clock.nowMs(); }

    FakeDeviceContext context;
    RecordingPoster poster;
    std::vector<std::chrono::milliseconds> pauses;
    tDeviceLinkEnv link{poster,          context.clock,
                        nullptr,         [this](std::chrono::milliseconds ms) { pauses.push_back(ms); },
                        "Port not open", "Transmitter off",
                        kGeneration};
    tDeviceWorkEnv env{.Link = link, .Context = context};
    std::vector<std::unique_ptr<tDevice>> devices;
};

}  // namespace quorix::test
