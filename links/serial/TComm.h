#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "links/serial/CommErrors.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/SerialPort.h"

namespace quorix {

// Line speeds; the ordinals are stored in device descriptions.
enum TBaudrate : std::uint8_t {
    bd_110,
    bd_300,
    bd_600,
    bd_1200,
    bd_2400,
    bd_4800,
    bd_9600,
    bd_14400,
    bd_19200,
    bd_38400,
    bd_57600,
    bd_115200,
    bd_230400,
    bd_460800,
    bd_921600,
};
enum TByteSize : std::uint8_t { bs_4, bs_5, bs_6, bs_7, bs_8 };
enum TStopBits : std::uint8_t { sb_1, sb_1_5, sb_2 };
enum TParity : std::uint8_t { pEven, pOdd, pNone, pMark, pSpace };

enum TCommEvent : std::uint8_t {
    tceBreak,
    tceCts,
    tceDsr,
    tceErr,
    tcePErr,
    tceRing,
    tceRlsd,
    tceRxChar,
    tceRxFlag,
    tceTxEmpty,
};
// A set of TCommEvent: bit (1 << event).
using TCommEvents = std::uint16_t;
constexpr TCommEvents CommEventSet(std::initializer_list<TCommEvent> events) {
    TCommEvents set = 0;
    for (const auto e : events) set = static_cast<TCommEvents>(set | (1u << e));
    return set;
}

// The baud rate of a TBaudrate member.
std::uint32_t BaudrateValue(TBaudrate rate);
// The event mask word of a set of events (EV_RXCHAR 0x01 ... EV_PERR 0x200).
std::uint32_t CommEventMask(TCommEvents events);

// Queue and state counters of an open port.
struct TComStat {
    std::uint32_t cbInQue = 0;
    std::uint32_t cbOutQue = 0;
};

// Modem status bits as ReadCommModemStat reports them.
constexpr std::uint32_t MS_CTS_ON = 0x10;
constexpr std::uint32_t MS_DSR_ON = 0x20;
constexpr std::uint32_t MS_RING_ON = 0x40;
constexpr std::uint32_t MS_RLSD_ON = 0x80;

// A serial port addressed by COM number with synchronous, timeout-bounded
// input and output. No thread of its own: the caller waits. One instance
// belongs to one thread at a time.
class TComm {
  public:
    using TimeoutHandler = std::function<void(TComm& sender)>;
    using ErrorHandler = std::function<void(TComm& sender, int comError, const std::string& comErrorText)>;
    using EventHandler = std::function<void(TComm& sender, TCommEvents commEvent)>;
    using ReceiveHandler = std::function<void(TComm& sender)>;

    // The port numbers the component can reach.
    static constexpr int kMaxPort = ComPortMap::kMaxComNumber;
    // Bytes Enter collects at most without seeing its end byte.
    static constexpr std::size_t kMaxEnterLength = 4096;

    // A port on a real tty, its COM number resolved through the process-wide map.
    TComm();
    // A port on the given backend and map (the map must outlive the component).
    explicit TComm(std::unique_ptr<SerialPort> port, const ComPortMap& map = ComPortMap::global());
    ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // --- properties
    std::uint16_t Port() const { return port_; }
    // 0 selects port 1. A number above kMaxPort is kept as it is and cannot
    // be opened: Open reports it instead of reaching another port.
    void SetPort(std::uint16_t port);
    TBaudrate Baudrate() const { return baudrate_; }
    void SetBaudrate(TBaudrate rate);
    std::int32_t EnterTimeout() const { return enterTimeout_; }
    // Negative: ignored. 0: reads take what is there and do not wait.
    // Timeouts reach the port at the next Open.
    void SetEnterTimeout(std::int32_t ms);
    std::int32_t OutputTimeout() const { return outputTimeout_; }
    void SetOutputTimeout(std::int32_t ms);  // 0 or negative: ignored
    TByteSize ByteSize() const { return byteSize_; }
    void SetByteSize(TByteSize size);
    TStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TStopBits bits);
    TParity Parity() const { return parity_; }
    void SetParity(TParity parity);
    std::uint8_t EOT() const { return eot_; }
    void SetEOT(std::uint8_t eot) { eot_ = eot; }
    bool NullDel() const { return nullDel_; }
    void SetNullDel(bool on) { nullDel_ = on; }
    bool ParityCheck() const { return parityCheck_; }
    void SetParityCheck(bool on) { parityCheck_ = on; }
    bool UseCTS() const { return useCTS_; }
    void SetUseCTS(bool on) { useCTS_ = on; }
    bool UseDSR() const { return useDSR_; }
    void SetUseDSR(bool on) { useDSR_ = on; }
    bool UseDTR() const { return useDTR_; }
    void SetUseDTR(bool on) { useDTR_ = on; }
    bool UseRTS() const { return useRTS_; }
    void SetUseRTS(bool on) { useRTS_ = on; }
    bool XOnXOffIn() const { return xonIn_; }
    void SetXOnXOffIn(bool on) { xonIn_ = on; }
    bool XOnXOffOut() const { return xonOut_; }
    void SetXOnXOffOut(bool on) { xonOut_ = on; }
    TLanguage Language() const { return language_; }
    void SetLanguage(TLanguage language) { language_ = language; }
    std::int32_t BufferInSize() const { return bufferInSize_; }
    void SetBufferInSize(std::int32_t size) { bufferInSize_ = size; }
    std::int32_t BufferOutSize() const { return bufferOutSize_; }
    void SetBufferOutSize(std::int32_t size) { bufferOutSize_ = size; }
    TCommEvents Events() const { return events_; }
    void SetEvents(TCommEvents events) { events_ = events; }

    TimeoutHandler OnTimeout;
    ErrorHandler OnError;
    // Kept for configurations that name them; the component never calls them.
    EventHandler OnEvent;
    ReceiveHandler OnReceive;

    // --- operations
    bool Open();
    void Close();
    void SetCommParameter();
    void FlushBuffers();
    std::int32_t Output(std::string_view outputChars);
    bool SendByte(std::uint8_t b);
    std::int32_t SendBytes(std::span<const std::uint8_t> bytes, std::int32_t num);
    bool Enter(std::string& enterText);
    bool EnterChar(std::string& enterByte);
    bool EnterByte(std::uint8_t& b);
    bool IsOpen() const { return isOpen_; }
    // A descriptor that polls readable when input waits (for a worker that
    // sleeps until its line has something); -1 when closed or when the
    // backend has none.
    int InputHandle() const { return isOpen_ ? portImpl_->inputHandle() : -1; }
    bool IsClose() const { return isClose_; }
    // A read found the line gone since the last Open (the peer hung up, a
    // USB serial adapter was pulled): no more input will come on this
    // descriptor, the port has to be closed and opened again.
    bool LineFailed() const { return lineFailed_; }
    // Calls of Open so far, successful or not (any thread).
    std::uint64_t OpenAttempts() const { return openAttempts_.load(std::memory_order_relaxed); }
    // The last error number; reading clears it.
    std::int32_t GetError();
    // The text of the last error, in the component's language.
    const std::string& ErrorText() const { return errorText_; }
    // Whether the last read failed (or, for Enter, ran out of time).
    bool TimeOutFlag() const { return timeOutFlag_; }
    void SetDTRStat(bool doSet);
    void SetRTSStat(bool doSet);
    bool ReadCommStat(TComStat& comStat);
    bool ReadCommModemStat(std::uint32_t& mask);
    void Reset();
    void Break(bool doSet);

    // The device path the port resolved to at the last Open (for messages).
    const std::string& DevicePath() const { return devicePath_; }

  private:
    SerialLineSettings lineSettings() const;
    void DoError();
    void DoTimeout();
    // One byte within EnterTimeout; false on timeout or failure (failed set).
    bool readOne(std::uint8_t& b, bool& failed);
    std::int32_t writeAll(std::span<const std::uint8_t> bytes);

    std::unique_ptr<SerialPort> portImpl_;
    const ComPortMap& map_;

    std::uint16_t port_ = 1;
    TBaudrate baudrate_ = bd_9600;
    std::int32_t enterTimeout_ = 1000;
    std::int32_t outputTimeout_ = 1000;
    TByteSize byteSize_ = bs_8;
    TStopBits stopBits_ = sb_1;
    TParity parity_ = pNone;
    std::uint8_t eot_ = 13;
    bool nullDel_ = false;
    bool parityCheck_ = false;
    bool useCTS_ = false;
    bool useDSR_ = false;
    bool useDTR_ = false;
    bool useRTS_ = false;
    bool xonIn_ = false;
    bool xonOut_ = false;
    TLanguage language_ = TLanguage::German;
    std::int32_t bufferInSize_ = 1024;
    std::int32_t bufferOutSize_ = 1024;
    TCommEvents events_ = 0;

    // The timeouts as they were at Open: like the other port settings that
    // are not line settings, a change reaches the port at the next Open.
    std::int32_t portEnterTimeout_ = 1000;
    std::int32_t portOutputTimeout_ = 1000;
    bool isOpen_ = false;
    bool isClose_ = true;
    bool timeOutFlag_ = false;
    bool lineFailed_ = false;
    std::atomic<std::uint64_t> openAttempts_{0};
    std::int32_t error_ = 0;
    std::string errorText_;
    std::string devicePath_;
};

}  // namespace quorix
