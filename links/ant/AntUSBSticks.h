#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>

#include "links/ant/AntUSBStick.h"
#include "platform/ant/AntApi.h"
#include "platform/ant/AntLibrary.h"

namespace quorix {

// The four ANT stick slots of the program. The device engine creates and
// frees the sticks here; the library callbacks, which carry no user pointer,
// find their stick through the slot of the stick number.
//
// Create, Free and FreeAll run on the main thread. A stick becomes reachable
// for its callbacks in its Init and stops being reachable when it is closed
// and freed; its library joins its reader thread on close, so no callback
// runs on a freed stick.
class tAntUSBSticks {
  public:
    static constexpr int kSlots = 4;

    tAntUSBSticks() = default;
    ~tAntUSBSticks();
    tAntUSBSticks(const tAntUSBSticks&) = delete;
    tAntUSBSticks& operator=(const tAntUSBSticks&) = delete;

    // A new stick in slot `index` (an old one there is freed first); nullptr
    // for an index outside 0..3.
    tAntUSBStick* Create(int index, tAntUSBStick::Setup setup);
    // Closes and frees the stick of a slot.
    void Free(int index);
    void FreeAll();
    // The stick of a slot, or nullptr.
    tAntUSBStick* Get(int index) const;

    // The number of sticks the library reports (ANT_GetNumDevices), at most
    // four; 0 when the library of `libraryFolder` cannot be loaded, which is
    // logged once. The library stays loaded for the next count: the hardware
    // watch counts on every tick, and loading and unloading a library each
    // time costs far more than the count itself. Main thread.
    unsigned GetNumDevices(const std::filesystem::path& libraryFolder);

    // Called by a stick's Init and destructor: makes it the target of the
    // callbacks of its stick number, or stops that.
    void Register(int index, tAntUSBStick* stick);
    void Unregister(int index, tAntUSBStick* stick);

    // The callback entry points of stick `index` handed to the library.
    static ANT_RESPONSE_FUNC ResponseFunc(int index);
    static ANT_EVENT_FUNC ChannelEventFunc(int index);

  private:
    template <int I>
    static bool AntResponseFunc(std::uint8_t channel, std::uint8_t messageCode);
    template <int I>
    static bool AntChannelEventFunc(std::uint8_t channel, std::uint8_t messageCode);

    std::array<std::unique_ptr<tAntUSBStick>, kSlots> owned_;
    std::array<std::atomic<tAntUSBStick*>, kSlots> active_{};
    std::atomic<bool> missingReported_{false};
    std::unique_ptr<AntLibrary> countLibrary_;
    std::filesystem::path countLibraryFile_;
};

// The program's stick slots.
extern tAntUSBSticks AntUSBSticks;

}  // namespace quorix
