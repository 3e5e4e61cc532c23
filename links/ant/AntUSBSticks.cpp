/*
 * Keeps the program's stick slots: owned_ holds each stick object, while active_ holds the pointer
 * that the library callbacks reach through one template entry point per slot. Create frees any old
 * stick in a slot before it builds the new one, and Free resets the owner, whose destructor closes
 * the stick and unregisters it. GetNumDevices keeps one library copy loaded just for counting and
 * reloads it only when the file path changes. Each callback loads its slot's atomic pointer and
 * returns false when the slot is empty or when the stick throws.
 */
#include "links/ant/AntUSBSticks.h"

#include <algorithm>
#include <exception>
#include <string>

#include "foundation/DiagLog.h"

namespace quorix {

tAntUSBSticks AntUSBSticks;

tAntUSBSticks::~tAntUSBSticks() {
    FreeAll();
}

tAntUSBStick* tAntUSBSticks::Create(int index, tAntUSBStick::Setup setup) {
    if (index < 0 || index >= kSlots) return nullptr;
    // The old stick is destroyed before the new one is built, so two sticks never share a slot.
    Free(index);
    owned_[static_cast<std::size_t>(index)] = std::make_unique<tAntUSBStick>(index, std::move(setup));
    return owned_[static_cast<std::size_t>(index)].get();
}

void tAntUSBSticks::Free(int index) {
    if (index < 0 || index >= kSlots) return;
    // The destructor closes the stick (its library joins the reader thread)
    // and leaves the callback slot before the object goes.
    owned_[static_cast<std::size_t>(index)].reset();
}

void tAntUSBSticks::FreeAll() {
    for (int i = 0; i < kSlots; ++i) Free(i);
}

tAntUSBStick* tAntUSBSticks::Get(int index) const {
    if (index < 0 || index >= kSlots) return nullptr;
    return owned_[static_cast<std::size_t>(index)].get();
}

unsigned tAntUSBSticks::GetNumDevices(const std::filesystem::path& libraryFolder) {
    const auto file = AntLibrary::stickFile(libraryFolder, 0);
    // A loaded copy is reused while the path stays the same. After a failed load countLibrary_ is
    // null, so the next call tries again.
    if (!countLibrary_ || countLibraryFile_ != file) {
        std::string error;
        countLibrary_ = AntLibrary::load(file, error);
        countLibraryFile_ = file;
        if (!countLibrary_) {
            // The hardware watch asks on every tick; one line says it.
            if (!missingReported_.exchange(true))
                FrmDiag().AddLog("ANT library not available, ANT is off: " + error);
            return 0;
        }
    }
    missingReported_ = false;
    // Clamped to kSlots: if the library reports six sticks, the count is 4, since only slots 0..3
    // exist.
    return std::min<unsigned>(countLibrary_->functions().ANT_GetNumDevices(), kSlots);
}

void tAntUSBSticks::Register(int index, tAntUSBStick* stick) {
    if (index < 0 || index >= kSlots) return;
    active_[static_cast<std::size_t>(index)].store(stick);
}

void tAntUSBSticks::Unregister(int index, tAntUSBStick* stick) {
    if (index < 0 || index >= kSlots) return;
    // The slot is cleared only while it still points to this stick, so freeing an old stick cannot
    // unhook a newer stick registered at the same index.
    tAntUSBStick* expected = stick;
    active_[static_cast<std::size_t>(index)].compare_exchange_strong(expected, nullptr);
}

template <int I>
bool tAntUSBSticks::AntResponseFunc(std::uint8_t channel, std::uint8_t messageCode) {
    // Nothing may escape into the library's C code.
    try {
        tAntUSBStick* stick = AntUSBSticks.active_[I].load();
        return stick && stick->ANTProtocolEventProcess(channel, messageCode);
    } catch (...) {
        return false;
    }
}

template <int I>
bool tAntUSBSticks::AntChannelEventFunc(std::uint8_t channel, std::uint8_t messageCode) {
    try {
        tAntUSBStick* stick = AntUSBSticks.active_[I].load();
        return stick && stick->ANTChannelEventProcess(channel, messageCode);
    } catch (...) {
        return false;
    }
}

ANT_RESPONSE_FUNC tAntUSBSticks::ResponseFunc(int index) {
    // Maps a slot to its instantiation; an index outside 0..3 gives nullptr.
    static constexpr std::array<ANT_RESPONSE_FUNC, kSlots> funcs{&AntResponseFunc<0>, &AntResponseFunc<1>,
                                                                 &AntResponseFunc<2>, &AntResponseFunc<3>};
    return index >= 0 && index < kSlots ? funcs[static_cast<std::size_t>(index)] : nullptr;
}

ANT_EVENT_FUNC tAntUSBSticks::ChannelEventFunc(int index) {
    static constexpr std::array<ANT_EVENT_FUNC, kSlots> funcs{
        &AntChannelEventFunc<0>, &AntChannelEventFunc<1>, &AntChannelEventFunc<2>, &AntChannelEventFunc<3>};
    return index >= 0 && index < kSlots ? funcs[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace quorix
