#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "platform/ant/AntApi.h"
#include "platform/ant/AntFrame.h"

namespace quorix {

// One stick behind its tty: the writer side used by the exported commands and
// the reader thread that turns incoming messages into callbacks.
//
// Locks: writeMutex_ guards the descriptor for writes, callbackMutex_ the
// registered callbacks; neither is held while a callback runs, so a callback
// may send (or even close) without deadlocking.
class AntStickSession {
  public:
    static constexpr std::size_t kChannels = 8;

    AntStickSession() = default;
    ~AntStickSession();
    AntStickSession(const AntStickSession&) = delete;
    AntStickSession& operator=(const AntStickSession&) = delete;

    bool open(const std::string& path, unsigned baud);
    void close();
    bool send(std::uint8_t id, std::span<const std::uint8_t> data);

    void setResponseFunction(ANT_RESPONSE_FUNC function, std::uint8_t* buffer);
    void setChannelEventFunction(std::uint8_t channel, ANT_EVENT_FUNC function, std::uint8_t* buffer);

  private:
    struct Callback {
        void* function = nullptr;
        std::uint8_t* buffer = nullptr;
    };

    void readerLoop(int fd, int wakeFd);
    void dispatch(const AntFrame& frame);
    void callResponse(std::uint8_t channel, std::uint8_t messageId, std::span<const std::uint8_t> bytes);
    void callChannelEvent(std::uint8_t channel, std::uint8_t event, std::span<const std::uint8_t> bytes);
    bool waitForStartup();
    void joinReader();
    void wakeReader();
    bool onReaderThread() const;

    std::mutex lifeMutex_;  // open and close
    std::mutex writeMutex_;
    int fd_ = -1;
    std::array<int, 2> wakePipe_{-1, -1};
    std::thread reader_;
    std::atomic<bool> stop_{false};

    std::mutex callbackMutex_;
    Callback response_;
    std::array<Callback, kChannels> channelEvents_{};

    std::mutex startupMutex_;
    std::condition_variable startupCv_;
    bool startupSeen_ = false;
};

}  // namespace quorix
