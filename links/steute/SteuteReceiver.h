#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Clock.h"
#include "foundation/WakeSignal.h"
#include "links/common/LinkWorker.h"
#include "links/serial/TComm.h"
#include "links/steute/SteuteTelegram.h"
#include "links/steute/SteuteTelegramReader.h"

namespace quorix {

class MainLoop;
class MessagePoster;

// COM port number of the steute receiver that answered its version request;
// 0 while none works. Read by the device engine and the device list window.
extern std::atomic<std::int32_t> SteuteComPort;

// The steute foot-switch receiver on its serial port (a USB-serial bridge at
// 38400 Bd). Init sends the version request; a receiver that answers gets a
// time-critical worker that sleeps on the port until input comes, reads the
// event telegrams and posts each valid one as WM_STEUTEMESSAGE (WParam the
// switch state byte, LParam the 24-bit switch address). When reading the
// port fails (the receiver was pulled) the worker posts WM_STEUTEERROR 1
// once, closes the port and tries to open it again once a second; the first
// read that works afterwards posts WM_STEUTEERROR 0.
//
// Threads: Init and Close run on the main thread while no worker runs; once
// the worker has started, the port belongs to it alone. The destructor waits
// for the worker, so nothing it uses is freed under it.
class tSteuteReceiver {
  public:
    // Reopen attempts while the receiver is gone are this far apart.
    static constexpr std::uint64_t kReopenIntervalMs = 1000;
    // A pass reads at most this many bytes, so that a line that never falls
    // quiet still lets the worker see a stop request.
    static constexpr int kMaxBytesPerPass = 64;
    // The longest sleep of an idle worker on its port; a stop or input ends
    // it at once.
    static constexpr std::chrono::milliseconds kIdleWaitBound{60'000};
    // Dropped-input notes in the log are at least this far apart.
    static constexpr std::uint64_t kDropNoteIntervalMs = 1000;

    // Probes `port` (Init). `comm` defaults to a termios port on the
    // process-wide COM map; its port and speed are set here, every other
    // setting is left as the component has it (1000 ms timeouts by default).
    // `loop` is pumped while Close waits for the worker.
    tSteuteReceiver(int port, MessagePoster& poster, const Clock& clock = systemClock(),
                    MainLoop* loop = nullptr, std::unique_ptr<TComm> comm = nullptr);
    ~tSteuteReceiver();
    tSteuteReceiver(const tSteuteReceiver&) = delete;
    tSteuteReceiver& operator=(const tSteuteReceiver&) = delete;

    // Opens `port` at 38400 Bd and checks the version reply; a receiver
    // that answers sets SteuteComPort and starts the worker. Nothing more
    // when already open.
    void Init(int port);
    // Stops the worker (at most 2000 ms) and closes the port.
    void Close();

    // Sum of the first `cnt` bytes modulo 256; 0 when cnt is below 1.
    static std::uint8_t CheckSum(std::span<const std::uint8_t> bytes, int cnt) {
        return SteuteCheckSum(bytes, cnt);
    }

    bool IsOpen() const { return isOpen_; }
    bool InitOk() const { return initOk_; }
    // A receiver answered at Init.
    bool Answered() const { return answered_; }
    bool ThreadRunning() const { return worker_ != nullptr && worker_->ThreadRunning(); }
    // A read failure has been reported and not yet cleared.
    bool ComError() const { return comError_.load(); }
    const rAppVerTel& AppVerTel() const { return appVerTel_; }
    int Port() const { return port_; }

  private:
    // One pass of the worker.
    void ThreadExecute();
    void handleByte(std::uint8_t b);
    void readFailed();
    void readWorks();
    void retryOpen();
    // A log line about dropped input, at most one per kDropNoteIntervalMs.
    void noteDropped(const std::string& text);
    void noteSkipped();

    MessagePoster& poster_;
    const Clock& clock_;
    MainLoop* loop_;
    std::unique_ptr<TComm> comm_;
    int port_ = 0;
    bool isOpen_ = false;
    bool initOk_ = false;
    bool answered_ = false;
    rAppVerTel appVerTel_{};

    // Worker state.
    std::atomic<bool> comError_{false};
    tSteuteTelegramReader reader_;
    std::uint64_t lastOpenMs_ = 0;
    std::uint64_t lastDropNoteMs_ = 0;
    bool dropNoted_ = false;
    std::uint64_t suppressedNotes_ = 0;

    // Ends the worker's sleep on the port when it is to stop.
    tWakeSignal stopWake_;

    // Last member: destroyed (joined) before anything its work method uses.
    std::unique_ptr<tTimerThread> worker_;
};

}  // namespace quorix
