#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "probelib/ProbeClock.h"
#include "probelib/ProbeContext.h"
#include "probelib/ProbeList.h"
#include "probelib/UsbBus.h"
#include "probelib/Zelbrin.h"

namespace quorix {

// The whole state of the probe library: probe list, open probes, polling and
// streaming. The exported C functions forward to one process-wide instance;
// tests make their own instances on a simulated bus.
class ProbeLibrary {
  public:
    struct Environment {
        std::function<std::unique_ptr<UsbBus>()> makeBus;
        const ProbeClock* clock = nullptr;
        // The user's simulation mode setting: 1, 2 or 3, anything else none.
        std::function<int()> simulationMode;
        UsbVersion usbVersion;
        bool realtimeThread = false;
    };

    static constexpr int kMaxStreamingProbes = 256;
    static constexpr std::uint32_t kSimulationBits =
        QZV_FLAG_SIMULATION_1 | QZV_FLAG_SIMULATION_2 | QZV_FLAG_SIMULATION_3;

    explicit ProbeLibrary(Environment environment);
    ~ProbeLibrary();
    ProbeLibrary(const ProbeLibrary&) = delete;
    ProbeLibrary& operator=(const ProbeLibrary&) = delete;

    int initialize(std::int32_t* count);
    int free();
    int getDevice(std::int32_t index, std::uint8_t* record);
    int getVersion(std::int32_t* version) const;
    int open(std::uint8_t* record, std::uint32_t flags);
    int close(std::uint8_t* record);
    int getPolynom(qzvHandle probe, double* coefficients);
    int getConfigData(qzvHandle probe, char* buffer, std::int32_t* length);
    int setConfigData(qzvHandle probe, const char* text, std::int32_t length, const char* name);
    int getCorrectionData(qzvHandle probe, char* buffer, std::int32_t* length);
    int setCorrectionData(qzvHandle probe, const char* text, std::int32_t length);
    int updateFirmware(qzvHandle probe, const std::uint8_t* image, std::int32_t length);
    int pollData(std::int32_t count, const qzvHandle* probes, double* values);
    int registerDataCallback(qzvDataCallback callback, std::int32_t count, const qzvHandle* probes,
                             void* user);
    int unregisterDataCallback();
    int registerErrorCallback(qzvErrorCallback callback);
    int unregisterErrorCallback();

    std::uint32_t sequenceErrors() const { return sequenceErrors_.load(); }
    int openProbes() const { return openProbes_.load(); }

  private:
    struct Streaming;
    enum StartStop : unsigned { kStop = 1, kDrain = 2, kStart = 4, kStartHighRate = 8 };

    std::shared_ptr<ProbeContext> find(qzvHandle probe);
    int checkedContext(qzvHandle probe, std::shared_ptr<ProbeContext>& context);
    int openAttempt(std::uint8_t* record, std::uint32_t flags, bool& retry);
    // Stops the probe and forgets its handle; refused (-1) while the probe
    // belongs to a registered streaming set.
    int closeContext(std::uint8_t* record, const std::shared_ptr<ProbeContext>& context);
    // Whether the calling thread is an acquisition thread whose set holds
    // the probe. Under lock_.
    static bool onOwnAcquisitionThread(const ProbeContext& context);
    void readBlocks(std::uint8_t* record, ProbeContext& context);
    int startStop(ProbeContext& context, unsigned what);                         // under lock_
    double sampleValue(const ProbeContext& context, std::uint32_t count) const;  // under lock_
    bool pollOne(ProbeContext& context, double* values);
    void acquire(Streaming& streaming);
    // Waits `bound` or until the streaming set is unregistered.
    static void waitOrStop(Streaming& streaming, std::chrono::milliseconds bound);
    // Tells the error callback that the sample reads of a probe fail.
    void reportReadFailure(Streaming& streaming, std::size_t column, int rc);
    // Calls the error callback, if one is registered, outside every lock.
    void reportError(std::int32_t code, const char* text);
    void handlePacket(Streaming& streaming, std::size_t column, std::span<const std::uint8_t> packet);
    // Joins streaming threads that were retired by an unregister from their
    // own callback. False when the calling thread is one of them.
    bool joinRetired();

    Environment env_;
    std::mutex initLock_;  // initialise and free, one at a time
    std::atomic<bool> initialised_{false};

    mutable std::mutex lock_;                                     // the library lock
    std::shared_ptr<UsbBus> bus_;                                 // lock_
    ProbeList list_;                                              // lock_
    bool listed_ = false;                                         // lock_
    std::map<qzvHandle, std::shared_ptr<ProbeContext>> handles_;  // lock_
    qzvHandle nextHandle_ = 0;                                    // lock_
    std::shared_ptr<Streaming> streaming_;                        // lock_
    std::condition_variable acquisitionEnded_;                    // with lock_
    std::atomic<int> openProbes_{0};

    std::mutex registration_;  // register and unregister of the data callback
    std::mutex retiredLock_;
    std::vector<std::thread> retired_;  // retiredLock_

    // The error callback and the threads now inside it: an unregister waits
    // until no call of the old callback is in flight.
    std::mutex errorLock_;
    std::condition_variable errorCallEnded_;
    qzvErrorCallback errorCallback_ = nullptr;  // errorLock_
    std::vector<std::thread::id> errorCalls_;   // errorLock_
    std::atomic<std::uint32_t> sequenceErrors_{0};
};

}  // namespace quorix
