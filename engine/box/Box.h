#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/box/BoxProtocol.h"
#include "engine/catalogue/DeviceVocabulary.h"
#include "links/common/LinkWorker.h"

namespace quorix {

class BoxHost;
class Clock;
class MainLoop;
class VirtualSerialPort;

// What a box works with; everything here outlives the box.
struct BoxContext {
    BoxHost& host;
    MainLoop& loop;
    const Clock& clock;
    std::filesystem::path portFolder;  // where "COM<n>" links are published
};

// One emulated interface box on a virtual COM port of its own. Other
// measuring software sends single-character requests; the box triggers the
// gauges of the requested channels through the host and sends their values
// back as answer lines (SendDeviceMesswert).
//
// Threads: the box's worker sleeps on the port until a client sends, comes
// or goes, reads what came and hands it to the main thread, where
// VSPortAxRxChar works it; it also answers input left unused for a second
// (while such input waits it looks at the clock every 100 ms). The pending input, its times and
// every write to the port are under the box's lock. Construction,
// destruction and all other calls belong to the main thread.
// Characters the box's worker reads in one pass at most.
inline constexpr std::size_t kBoxReadPerPass = 4096;

class TBox {
  public:
    TBox(int lstBoxIndex, int port, TBoxType boxType, BoxContext context);
    ~TBox();
    TBox(const TBox&) = delete;
    TBox& operator=(const TBox&) = delete;

    int LstBoxIndex() const { return lstBoxIndex_; }
    int Port() const { return port_; }
    TBoxType BoxType() const { return boxType_; }
    // The virtual port was made; without it the box sends nothing.
    bool VSPortAxOk() const { return static_cast<bool>(vsPort_); }
    // Why the port could not be made (empty when it was).
    const std::string& PortError() const { return portError_; }
    // The port was not made because another live virtual port holds its
    // COM number.
    bool PortTaken() const { return portTaken_; }
    bool ThreadRunning() const { return thread_.ThreadRunning(); }
    // How many passes the worker has made (diagnostics and tests).
    std::uint64_t WorkerPasses() const { return thread_.Passes(); }

    // True while a client has the box's port open.
    bool IsOpened() const;

    bool ChBlocked(int channel) const;
    bool SwitchBlocked() const;
    // Received characters not yet used.
    std::string InStr() const;

    // Works a block of received characters (main thread).
    void VSPortAxRxChar(std::string_view received);
    // Sends a gauge's value as an answer line (main thread). False when the
    // line went nowhere: no port, no client, or a client that does not take
    // it (the line is then written whole later or not at all).
    bool SendDeviceMesswert(const BoxValue& value, const tAdditionalItems& items);
    // One pass of the worker: waits for the port (see above), then reads.
    void ThreadExecute();

  private:
    bool writeLocked(std::string_view text);
    void answerUnusableLocked();

    const int lstBoxIndex_;
    const int port_;
    const TBoxType boxType_;
    BoxContext context_;
    std::string portError_;
    bool portTaken_ = false;
    std::string exeVersionStr_;
    std::unique_ptr<VirtualSerialPort> vsPort_;

    mutable std::mutex mutex_;
    std::string inStr_;
    std::uint64_t inTick_ = 0;
    std::uint64_t lastComTick_ = 0;
    std::array<bool, kBoxChannelCount> chBlocked_{};
    bool switchBlocked_ = false;

    // Tasks posted to the main thread hold a weak reference: a block that
    // arrives after the box is gone is dropped.
    std::shared_ptr<int> alive_;
    const std::weak_ptr<int> aliveRef_;
    tTimerThread thread_;
};

}  // namespace quorix
