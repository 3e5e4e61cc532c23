// Text answers as a gauge may send them, read by read, assembled at the
// description's end characters and interpreted for a running command.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>
#include <string_view>

#include "engine/answers/AnswerReading.h"
#include "fuzz/FuzzDevice.h"

using namespace quorix;

namespace {

constexpr std::array<std::string_view, 6> kTypes{
    "", "Vastigon K7305", "Dornatrix 5301W", "Rivulan VT40", "Dornatrix 5300W", "Stelvik 929"};
constexpr std::array<tInterfaceType_, 3> kKinds{itFTD2USB, itRS232, itBThCom};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The world is built once and kept for the whole run; each input only replaces its device. Two
    // part numbers are added and the list is sorted before any input is read.
    static fuzz::FuzzWorld* world = [] {
        auto* w = new fuzz::FuzzWorld;
        w->pars.LstPartNumbers.Add("Dornatrix 5301W", 123456789);
        w->pars.LstPartNumbers.Add("Caliper Q", 777);
        w->pars.LstPartNumbers.Sort();
        return w;
    }();
    FuzzedDataProvider in(data, size);
    const tInterfaceType_ kind = kKinds[in.ConsumeIntegralInRange<std::size_t>(0, kKinds.size() - 1)];
    // The description index is drawn within the catalogue list of the chosen kind, from 0 to its
    // size minus 1.
    const auto listSize = static_cast<int>(tDeviceCatalogue::BuiltIn().List(kind).size());
    tDevice& d = world->NewDevice(kind, in.ConsumeIntegralInRange<int>(0, listSize - 1));
    // A description of its own, so that the end characters can be any.
    tDeviceDescr descr = *d.DeviceDescr;
    if (in.ConsumeBool()) {
        descr.Data.AntwortEndChars = in.ConsumeRandomLengthString(5);
        descr.Data.AntwortPartEndChars = in.ConsumeRandomLengthString(5);
    }
    descr.Data.AntwortPlausPos = in.ConsumeIntegralInRange<int>(-2, 20);
    descr.Data.AntwortPlausStr = in.ConsumeRandomLengthString(4);
    descr.Data.AntwortPlausLen = in.ConsumeIntegralInRange<int>(-2, 20);
    // The device now points at this local copy, which lives only until the function returns, so
    // DeviceDescr is set to nullptr before the device is destroyed.
    d.DeviceDescr = &descr;
    d.DeviceType = std::string(kTypes[in.ConsumeIntegralInRange<std::size_t>(0, kTypes.size() - 1)]);
    d.MaxMinAnforder = in.ConsumeBool();
    d.NewCreated = in.ConsumeBool();
    world->env.DemoMode = in.ConsumeBool();

    while (in.remaining_bytes() > 0) {
        // Each read gets its own action from 0 to daSkip and its own flag for an outstanding
        // request.
        d.AktAction = static_cast<tDeviceAction>(in.ConsumeIntegralInRange<int>(0, daSkip));
        d.WasAnforderung = in.ConsumeBool();
        const std::string read = in.ConsumeRandomLengthString(700);
        // Reads are fed one after another, so an answer can be split across reads or several
        // answers can arrive in one.
        TakeTextInput(d, 0, world->env, read);
        QUORIX_FUZZ_CHECK(d.sKomplettAntwort.size() <= kMaxCollectedAnswer);
        // The answer list is checked under its lock: every entry is marked as last part or more
        // parts, and a non-empty list must end with a last part.
        d.LstAntworten.WithLock([](const std::deque<tAntwort>& entries) {
            for (const tAntwort& a : entries)
                QUORIX_FUZZ_CHECK(a.Param == kAntwortLastPart || a.Param == kAntwortMoreParts);
            if (!entries.empty()) QUORIX_FUZZ_CHECK(entries.back().Param == kAntwortLastPart);
        });
        for (char c : d.GetErrorTxt()) QUORIX_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
    }
    d.DeviceDescr = nullptr;
    // The device is destroyed at the end of each input, and the log lines waiting for a window are
    // discarded.
    world->device.reset();
    fuzz::FuzzWorld::DropLogLines();
    return 0;
}
