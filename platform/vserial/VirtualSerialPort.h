#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorix {

// Line parameters of a virtual port. A pseudo-terminal moves bytes at any
// speed and always as 8 bits without parity; the parameters are kept on the
// port so its owner reads back what it set, and a client sees the speed.
struct LineSettings {
    std::uint32_t baudRate = 9600;
    int dataBits = 8;   // 5 to 8
    char parity = 'N';  // 'N', 'O', 'E', 'M' or 'S'
    int stopBits = 1;   // 1 or 2
    bool rtsCts = false;
    bool xonXoff = false;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// A virtual COM port: a pseudo-terminal whose client side is published as the
// symlink "COM<n>" in a per-user folder, so other measuring software opens it
// like a serial port. The port keeps the master side; characters the client
// sends are read here and answers are written back.
//
// Whether a client has the port open comes from the master: it reports a
// hang-up while no one holds the client side open. Output is written only
// while a client is attached, and what an earlier client left unread is
// dropped when the next one attaches, so a new client never sees stale lines.
//
// Thread-safe: a worker may wait for input while the main thread writes.
// The port is deleted (link removed, pseudo-terminal closed) on destruction.
class VirtualSerialPort {
  public:
    // Creates "COM<comNumber>" in `folder` (see VirtualPortFolder.h). Fails
    // when the folder cannot be used or another live port already holds that
    // COM number; a link left behind by a port that no longer runs is
    // replaced. Returns nullptr with a reason in `error` on failure;
    // `numberTaken` (when given) then tells whether it failed because another
    // live port holds the number (the program of the user's other session
    // shares the folder), the one failure an operator can mend by choosing
    // another number.
    static std::unique_ptr<VirtualSerialPort> create(int comNumber, const std::filesystem::path& folder,
                                                     std::string& error, bool* numberTaken = nullptr);
    ~VirtualSerialPort();

    VirtualSerialPort(const VirtualSerialPort&) = delete;
    VirtualSerialPort& operator=(const VirtualSerialPort&) = delete;

    int comNumber() const { return comNumber_; }
    // The published name, e.g. ".../ports/COM3".
    const std::filesystem::path& linkPath() const { return linkPath_; }
    // The client side the link points to, e.g. "/dev/pts/7".
    const std::string& devicePath() const { return devicePath_; }

    // True while a client has the port open.
    bool isOpened();

    // Applies line parameters at once, whether or not a client has the port
    // open. False for parameters a serial line cannot carry.
    bool setLineSettings(const LineSettings& settings);
    // The parameters the port has now; speed, stop bits and handshake as a
    // client may have changed them.
    LineSettings lineSettings() const;

    // The characters received so far, at most `maxBytes` (the rest stays for
    // the next read); never blocks.
    std::string read(std::size_t maxBytes = SIZE_MAX);

    // Writes `text` to the client. False when no client has the port open
    // or the client does not take the data (its queue is full). A text the
    // queue took only in part is finished before anything written later, so
    // the client reads each text whole and never glued to the next; until
    // that rest has gone out, later texts are refused.
    bool write(std::string_view text);

    // Waits at most `bound` for received characters. Returns early (possibly
    // false) when a client opens or closes the port, so a caller's pass can
    // look at the client state at once, and when interruptWait() is called.
    // Where the client side cannot be watched and no client is attached,
    // nothing would tell of a client coming: the wait then lasts at most
    // kUnwatchedBound, so a new client's first characters wait no longer.
    bool waitForInput(std::chrono::milliseconds bound);
    static constexpr std::chrono::milliseconds kUnwatchedBound{100};

    // Ends the waitForInput() running on another thread now, or the next one
    // when none runs (a stop or new work for the waiting thread is never
    // missed). Any thread.
    void interruptWait();

  private:
    VirtualSerialPort() = default;
    bool refreshClientLocked();
    void dropStaleOutputLocked();
    bool drainWatchLocked();
    // Writes what the client's queue takes now; the count written.
    std::size_t writeSomeLocked(std::string_view text);

    int comNumber_ = 0;
    std::filesystem::path linkPath_;
    std::filesystem::path lockPath_;
    std::string devicePath_;
    int master_ = -1;
    int lock_ = -1;
    int watch_ = -1;   // inotify on the client side; -1 when unavailable
    int wakeup_ = -1;  // eventfd of interruptWait()
    mutable std::mutex mutex_;
    bool attached_ = false;
    // The rest of a text the client's queue took only in part.
    std::string owed_;
    LineSettings settings_;
};

}  // namespace quorix
