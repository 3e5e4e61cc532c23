#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "platform/ftdi/FtBus.h"

namespace quorix {

// The calls of the simulated bus that a test can make fail.
enum class SimFtCall {
    ListNumber,
    ListSerialNumber,
    ListDescription,
    InfoDetail,
    Open,
    Close,
    Reset,
    Purge,
    ModemLines,  // setRts, clrRts, setDtr, clrDtr
    BaudRate,
    DataCharacteristics,
    FlowControl,
    Chars,
    Timeouts,
    Latency,
    ModemStatus,
    BitMode,
    QueueStatus,
    Write,
    Read,
    ComPortNumber,
};

class SimFtDevice;

// What stands at the far end of a simulated cable: a gauge, a foot switch or
// a radio transceiver. Called on the thread that wrote, with no lock of the
// bus held, so it may answer at once through the device.
class SimFtPeer {
  public:
    virtual ~SimFtPeer() = default;
    virtual void onWrite(SimFtDevice& device, const std::vector<std::uint8_t>& bytes) = 0;
    virtual void onModemLines(SimFtDevice& /*device*/, bool /*dtr*/, bool /*rts*/) {}
};

// A peer that answers requests from a table: when the bytes written since its
// last answer end with a request, it sends that request's answer.
class SimFtScriptedPeer final : public SimFtPeer {
  public:
    // `delayMs` on the bus clock before the answer can be read.
    void on(std::string request, std::string answer, std::uint64_t delayMs = 0);
    void onWrite(SimFtDevice& device, const std::vector<std::uint8_t>& bytes) override;

  private:
    struct Rule {
        std::string request;
        std::string answer;
        std::uint64_t delayMs;
    };
    std::mutex mutex_;
    std::vector<Rule> rules_;
    std::string pending_;
};

// One scripted FTDI cable. Tests script it from their own thread while
// device workers use it through the bus.
class SimFtDevice {
  public:
    SimFtDevice(const Clock& clock, std::string serialNumber, std::string description);
    ~SimFtDevice();
    SimFtDevice(const SimFtDevice&) = delete;
    SimFtDevice& operator=(const SimFtDevice&) = delete;

    const std::string& serialNumber() const { return serial_; }
    const std::string& description() const { return description_; }

    void setPeer(std::shared_ptr<SimFtPeer> peer);
    // Bytes from the cable's far end, readable after `delayMs` on the bus clock.
    void receive(std::string_view bytes, std::uint64_t delayMs = 0);
    // Low byte: the modem lines (FT_MODEM_CTS ...); second byte: line status.
    void setModemStatus(std::uint32_t status);
    void setPins(std::uint8_t pins);
    void setComPortNumber(std::int32_t number);
    // `times` calls of `call` on this device fail with `status`, after
    // `after` calls that succeed; `times` 0 ends the failures of `call`.
    void failNext(SimFtCall call, FtStatus status, int times = 1, int after = 0);

    // What the program did with the cable.
    std::string written() const;
    bool isOpen() const;
    int openCount() const;
    bool dtr() const;
    bool rts() const;
    std::uint32_t baudRate() const;
    std::uint8_t wordLength() const;
    std::uint8_t stopBits() const;
    std::uint8_t parity() const;
    std::uint16_t flowControl() const;
    std::uint32_t readTimeoutMs() const;
    std::uint32_t writeTimeoutMs() const;
    bool plugged() const;

  private:
    friend class SimFtBus;

    struct Pending {
        std::uint64_t dueMs;
        std::uint8_t byte;
    };

    // Both with mutex_ held.
    std::size_t dueBytes() const;
    FtStatus takeFailure(SimFtCall call);
    // Calls the input wake-up of the open handle; with no lock held.
    void wakeUser();
    // Wakes the user again once bytes received with a delay are due (as
    // reads do, after the delay in real time too).
    void wakeLater(std::uint64_t delayMs);
    void runTimers();

    const Clock& clock_;
    const std::string serial_;
    const std::string description_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<SimFtPeer> peer_;
    bool plugged_ = true;
    std::uint64_t generation_ = 0;  // rises at every unplug: old handles die
    FtHandle openHandle_ = 0;
    int openCount_ = 0;
    std::deque<Pending> rx_;
    std::string written_;
    struct Failure {
        FtStatus status;
        int times;
        int after;
    };
    std::map<SimFtCall, Failure> failures_;
    std::uint32_t modemStatus_ = 0;
    std::uint8_t pins_ = 0;
    std::int32_t comPortNumber_ = 3;
    bool dtr_ = false;
    bool rts_ = false;
    std::uint32_t baud_ = 9600;
    std::uint8_t wordLength_ = FT_BITS_8;
    std::uint8_t stopBits_ = FT_STOP_BITS_1;
    std::uint8_t parity_ = FT_PARITY_NONE;
    std::uint16_t flow_ = FT_FLOW_NONE;
    std::uint32_t readTimeoutMs_ = 0;
    std::uint32_t writeTimeoutMs_ = 0;
    std::uint8_t latencyMs_ = 16;

    // Held while the wake-up runs, so that replacing or dropping it waits
    // for a call still running.
    std::mutex wakeMutex_;
    std::function<void()> wake_;
    std::mutex timerMutex_;
    std::condition_variable timerChanged_;
    std::deque<std::chrono::steady_clock::time_point> timers_;
    bool timerStop_ = false;
    std::thread timer_;  // started by the first delayed receive
};

// A simulated FTDI bus: the cables a test plugs in, in the order plugged.
// Reads wait on the injected clock; as the headless main loop does, a wait
// also ends after the same time in real time, so a test whose fake clock
// stands still is never stuck.
class SimFtBus final : public FtBus {
  public:
    explicit SimFtBus(const Clock& clock);

    std::shared_ptr<SimFtDevice> plug(std::string serialNumber, std::string description);
    // The cable disappears: open handles fail with FT_IO_ERROR from now on
    // (a waiting read wakes up) and the next count leaves it out.
    void unplug(const std::shared_ptr<SimFtDevice>& device);
    // Back at its old place in the list; it must be opened again.
    void replug(const std::shared_ptr<SimFtDevice>& device);
    // The next `times` counts fail with `status`.
    void failNext(SimFtCall call, FtStatus status, int times = 1);

    FtStatus listNumber(std::uint32_t& count) override;
    FtStatus listByIndex(std::uint32_t index, FtListField field, std::string& text) override;
    FtStatus getDeviceInfoDetail(std::uint32_t index, FtDeviceInfo& info) override;
    FtStatus open(std::uint32_t index, FtHandle& handle) override;
    FtStatus openEx(std::string_view arg, std::uint32_t flags, FtHandle& handle) override;
    FtStatus close(FtHandle handle) override;
    FtStatus resetDevice(FtHandle handle) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus setRts(FtHandle handle) override;
    FtStatus clrRts(FtHandle handle) override;
    FtStatus setDtr(FtHandle handle) override;
    FtStatus clrDtr(FtHandle handle) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                            std::uint8_t xoff) override;
    FtStatus setChars(FtHandle handle, std::uint8_t eventChar, bool eventEnabled, std::uint8_t errorChar,
                      bool errorEnabled) override;
    FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus setLatencyTimer(FtHandle handle, std::uint8_t ms) override;
    FtStatus getLatencyTimer(FtHandle handle, std::uint8_t& ms) override;
    FtStatus getModemStatus(FtHandle handle, std::uint32_t& status) override;
    FtStatus getBitMode(FtHandle handle, std::uint8_t& pins) override;
    FtStatus getQueueStatus(FtHandle handle, std::uint32_t& rxBytes) override;
    FtStatus write(FtHandle handle, std::span<const std::uint8_t> bytes, std::uint32_t& written) override;
    FtStatus read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& got) override;
    FtStatus getComPortNumber(FtHandle handle, std::int32_t& number) override;
    FtStatus setInputWake(FtHandle handle, InputWake wake) override;
    bool wakesOnInput() const override { return true; }

  private:
    struct OpenHandle {
        std::shared_ptr<SimFtDevice> device;
        std::uint64_t generation;
    };

    // The device behind an open handle, its lock taken, after the injected
    // failure of `call`; `status` tells why there is none.
    struct Locked {
        std::shared_ptr<SimFtDevice> device;
        std::unique_lock<std::mutex> lock;
        FtStatus status = FT_OK;
    };
    Locked lockOpen(FtHandle handle, SimFtCall call);
    std::vector<std::shared_ptr<SimFtDevice>> present() const;                          // with mutex_ held
    FtStatus openDevice(const std::shared_ptr<SimFtDevice>& device, FtHandle& handle);  // with mutex_ held
    FtStatus lines(FtHandle handle, bool isDtr, bool on);

    const Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimFtDevice>> devices_;
    std::vector<std::shared_ptr<SimFtDevice>> listed_;
    std::map<FtHandle, OpenHandle> handles_;
    FtHandle nextHandle_ = 0x1000;
    std::map<SimFtCall, std::pair<FtStatus, int>> failures_;
};

}  // namespace quorix
