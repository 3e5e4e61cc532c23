#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace quorix {

// A channel record of a receiver whose device number says "free".
inline constexpr std::int32_t kChannelFree = 99999;

// The fixed channel table of a radio receiver (32 channels of an FM2
// transceiver, 8 of an ANT stick or the blue-DAT receiver). `Record` is the
// receiver's own record type with at least `bool Assigned` and
// `std::int32_t LstDeviceIndex`. Every update is made under the receiver's
// lock (the one of its action queue), since the main thread, the worker and
// library callbacks all touch the table.
template <typename Record, std::size_t N>
class tChannelTable {
public:
    explicit tChannelTable(std::mutex& lock) : lock_(lock) { ClearAllAssigments(); }

    static constexpr std::size_t size() { return N; }

    // False (and nothing stored) for a channel outside the table.
    bool SetChannelAssigned(std::size_t channelIdx, bool assigned, std::int32_t lstDeviceIndex) {
        if (channelIdx >= N) return false;
        std::lock_guard lock(lock_);
        records_[channelIdx].Assigned = assigned;
        records_[channelIdx].LstDeviceIndex = lstDeviceIndex;
        return true;
    }

    void ClearAllAssigments() {
        std::lock_guard lock(lock_);
        for (auto& r : records_) {
            r.Assigned = false;
            r.LstDeviceIndex = kChannelFree;
        }
    }

    // A copy of one record, read under the lock.
    Record get(std::size_t channelIdx) const {
        std::lock_guard lock(lock_);
        return records_.at(channelIdx);
    }

    // Runs `change(record)` under the lock.
    template <typename F>
    bool update(std::size_t channelIdx, F&& change) {
        if (channelIdx >= N) return false;
        std::lock_guard lock(lock_);
        change(records_[channelIdx]);
        return true;
    }

    // The channel used by device `lstDeviceIndex`, or -1.
    int FindDevice(std::int32_t lstDeviceIndex) const {
        std::lock_guard lock(lock_);
        for (std::size_t i = 0; i < N; ++i)
            if (records_[i].Assigned && records_[i].LstDeviceIndex == lstDeviceIndex) return static_cast<int>(i);
        return -1;
    }

private:
    std::mutex& lock_;
    std::array<Record, N> records_{};
};

}  // namespace quorix
