/*
 * Implements TComm on a SerialPort backend. The setters store settings, lineSettings turns them
 * into a SerialLineSettings, and Open resolves the COM number through the ComPortMap, opens the
 * backend and then pushes those line settings and the queue sizes. Line setters apply at once
 * while the port is open, but the timeouts are copied only at Open. Every write goes through
 * writeAll and every read through readOne, each bounded by a copied timeout. Errors go through
 * DoError to OnError, or stay in error_ until GetError reads them.
 */
#include "links/serial/TComm.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/serial/TermiosSerialPort.h"

namespace quorix {

namespace {

// Indexed by the TBaudrate ordinal, so its order and its 15 entries must match the enum: bd_9600
// is ordinal 6 and gives 9600.
constexpr std::array<std::uint32_t, 15> kBaudrates{110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                                   19200, 38400, 57600, 115200, 230400, 460800, 921600};

// Event mask bits in the order of TCommEvent.
constexpr std::array<std::uint32_t, 10> kEventBits{0x40,  0x08, 0x10, 0x80, 0x200,
                                                   0x100, 0x20, 0x01, 0x02, 0x04};

SerialParity toParity(TParity p) {
    switch (p) {
        case pEven:
            return SerialParity::Even;
        case pOdd:
            return SerialParity::Odd;
        case pMark:
            return SerialParity::Mark;
        case pSpace:
            return SerialParity::Space;
        case pNone:
            break;
    }
    // pNone and any value outside the enum both give no parity.
    return SerialParity::None;
}

SerialStopBits toStopBits(TStopBits s) {
    switch (s) {
        case sb_1_5:
            return SerialStopBits::OneAndHalf;
        case sb_2:
            return SerialStopBits::Two;
        case sb_1:
            break;
    }
    // sb_1 and any value outside the enum both give one stop bit.
    return SerialStopBits::One;
}

}  // namespace

std::uint32_t BaudrateValue(TBaudrate rate) {
    // An ordinal outside the table, such as 20, falls back to 9600 Bd rather than reading past the
    // array.
    return rate < kBaudrates.size() ? kBaudrates[rate] : kBaudrates[bd_9600];
}

std::uint32_t CommEventMask(TCommEvents events) {
    std::uint32_t mask = 0;
    for (std::size_t e = 0; e < kEventBits.size(); ++e) {
        // Bit e of the set selects table entry e: a set holding only tceRxChar (bit 7) yields mask
        // 0x01.
        if ((events & (1u << e)) != 0) mask |= kEventBits[e];
    }
    return mask;
}

TComm::TComm() : TComm(std::make_unique<TermiosSerialPort>()) {}

TComm::TComm(std::unique_ptr<SerialPort> port, const ComPortMap& map)
    : portImpl_(std::move(port)), map_(map) {}

TComm::~TComm() {
    // Only an open port is closed here: reporting "already closed" to a
    // handler while the component goes away would call into an owner that
    // may be half destroyed itself.
    if (isOpen_) Close();
}

void TComm::SetPort(std::uint16_t port) {
    // Only 0 is remapped; a number above kMaxPort is stored unchanged so that Open can refuse it.
    port_ = port == 0 ? 1 : port;
}

void TComm::SetBaudrate(TBaudrate rate) {
    baudrate_ = rate;
    if (isOpen_) SetCommParameter();
}

void TComm::SetEnterTimeout(std::int32_t ms) {
    if (ms >= 0) enterTimeout_ = ms;
}

void TComm::SetOutputTimeout(std::int32_t ms) {
    if (ms > 0) outputTimeout_ = ms;
}

void TComm::SetByteSize(TByteSize size) {
    byteSize_ = size;
    if (isOpen_) SetCommParameter();
}

void TComm::SetStopBits(TStopBits bits) {
    stopBits_ = bits;
    if (isOpen_) SetCommParameter();
}

void TComm::SetParity(TParity parity) {
    parity_ = parity;
    if (isOpen_) SetCommParameter();
}

SerialLineSettings TComm::lineSettings() const {
    SerialLineSettings s;
    s.baud = BaudrateValue(baudrate_);
    // The TByteSize ordinal plus 4 gives the data bits: bs_8 (4) gives 8 and bs_4 (0) gives 4.
    s.dataBits = static_cast<int>(byteSize_) + 4;
    s.parity = toParity(parity_);
    s.stopBits = toStopBits(stopBits_);
    s.nullDiscard = nullDel_;
    s.parityCheck = parityCheck_;
    s.ctsFlow = useCTS_;
    s.dsrFlow = useDSR_;
    s.dtrOn = useDTR_;
    s.rtsOn = useRTS_;
    s.xonIn = xonIn_;
    s.xonOut = xonOut_;
    return s;
}

bool TComm::Open() {
    // A port that is still open is closed first, so reopening switches cleanly to the current port
    // number.
    if (!isClose_) Close();
    // Counted before any check, so failed attempts are included.
    openAttempts_.fetch_add(1, std::memory_order_relaxed);
    devicePath_.clear();
    // A new Open starts with a healthy line, whatever the last session saw.
    lineFailed_ = false;
    int err = -1;
    // A number the map cannot hold is refused rather than bent onto a port
    // that exists: probing must not find COM300 at COM256.
    if (port_ >= 1 && port_ <= kMaxPort) {
        if (const auto path = map_.pathOf(port_)) {
            devicePath_ = *path;
            err = portImpl_->open(*path);
        }
    }
    // A failure reports two errors in turn. With OnError set, the handler receives each one and it
    // is cleared afterwards. Without a handler, error_ and ErrorText are left holding ceClosed.
    if (err != 0) {
        error_ = ceCannotOpen;
        DoError();
        error_ = ceClosed;
        DoError();
        return false;
    }
    isClose_ = false;
    isOpen_ = true;
    // Later timeout changes do not reach reads or writes until the next Open.
    portEnterTimeout_ = enterTimeout_;
    portOutputTimeout_ = outputTimeout_;
    // Linux raises DTR and RTS on open; the line settings lower them again
    // at once when they are to be off.
    SetCommParameter();
    portImpl_->setQueueSizes(bufferInSize_, bufferOutSize_);
    return true;
}

void TComm::Close() {
    // Closing a port that is not open is reported as ceAlreadyClosed instead of being ignored.
    if (!isOpen_) {
        error_ = ceAlreadyClosed;
        DoError();
        return;
    }
    isOpen_ = false;
    isClose_ = true;
    portImpl_->close();
}

void TComm::SetCommParameter() {
    if (!isOpen_) return;
    // As with the platform call it stands for, a refused setting (4 data
    // bits, a speed the device lacks) leaves the port as it was.
    const auto s = lineSettings();
    portImpl_->configure(s);
}

void TComm::FlushBuffers() {
    if (!isOpen_) return;
    // Input and output are purged in two separate calls.
    portImpl_->purge(true, false);
    portImpl_->purge(false, true);
}

std::int32_t TComm::writeAll(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    // The write may last OutputTimeout per byte.
    const auto total =
        static_cast<std::int64_t>(portOutputTimeout_) * static_cast<std::int64_t>(bytes.size());
    // The budget is the per-byte timeout times the length, clamped to int: 1000 ms for 3 bytes
    // gives 3000 ms.
    const int timeout = static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
    const auto result = portImpl_->write(bytes, timeout);
    // A failed or short write raises OnTimeout but still returns the number of bytes that did get
    // out.
    if (!result.ok()) DoTimeout();
    return static_cast<std::int32_t>(result.count);
}

std::int32_t TComm::Output(std::string_view outputChars) {
    if (!isOpen_) return 0;
    try {
        // A backend exception becomes a count of 0.
        return writeAll({reinterpret_cast<const std::uint8_t*>(outputChars.data()), outputChars.size()});
    } catch (...) {
        return 0;
    }
}

bool TComm::SendByte(std::uint8_t b) {
    if (!isOpen_) return false;
    try {
        return writeAll({&b, 1}) == 1;
    } catch (...) {
        return false;
    }
}

std::int32_t TComm::SendBytes(std::span<const std::uint8_t> bytes, std::int32_t num) {
    if (!isOpen_ || num <= 0) return 0;
    try {
        // num is clamped to the span: num 10 with a span of 4 bytes writes 4 bytes.
        const auto n = std::min(static_cast<std::size_t>(num), bytes.size());
        return writeAll(bytes.first(n));
    } catch (...) {
        return 0;
    }
}

bool TComm::readOne(std::uint8_t& b, bool& failed) {
    failed = false;
    // Only a Failed status marks the line as failed; a plain timeout returns false and leaves
    // failed unset.
    const auto result = portImpl_->read({&b, 1}, portEnterTimeout_);
    if (result.status == SerialIoResult::Status::Failed) {
        failed = true;
        lineFailed_ = true;
        return false;
    }
    return result.ok() && result.count == 1;
}

bool TComm::Enter(std::string& enterText) {
    enterText.clear();
    if (!isOpen_) return false;
    timeOutFlag_ = false;
    try {
        std::string text;
        for (;;) {
            std::uint8_t b = 0;
            bool failed = false;
            // A sender that never sends the end byte must not keep the
            // caller here for ever.
            if (!readOne(b, failed) || text.size() >= kMaxEnterLength) break;
            text.push_back(static_cast<char>(b));
            // The end byte itself stays in the returned text.
            if (b == eot_) {
                enterText = std::move(text);
                return true;
            }
        }
    } catch (...) {
    }
    // Every exit without the end byte lands here: a timeout, a failure, the length limit or an
    // exception. The bytes gathered so far are dropped and enterText stays empty.
    DoTimeout();
    timeOutFlag_ = true;
    return false;
}

bool TComm::EnterChar(std::string& enterByte) {
    enterByte.clear();
    if (!isOpen_) return false;
    timeOutFlag_ = false;
    try {
        std::uint8_t b = 0;
        bool failed = false;
        if (readOne(b, failed)) {
            enterByte.assign(1, static_cast<char>(b));
            return true;
        }
        // Unlike Enter, a quiet timeout leaves TimeOutFlag false and raises no OnTimeout; only a
        // line failure sets them. This lets a caller tell the two cases apart.
        if (failed) {
            DoTimeout();
            timeOutFlag_ = true;
        }
    } catch (...) {
    }
    return false;
}

bool TComm::EnterByte(std::uint8_t& b) {
    b = 0;
    if (!isOpen_) return false;
    timeOutFlag_ = false;
    try {
        std::uint8_t got = 0;
        bool failed = false;
        if (readOne(got, failed)) {
            b = got;
            return true;
        }
        if (failed) {
            DoTimeout();
            timeOutFlag_ = true;
        }
    } catch (...) {
    }
    return false;
}

std::int32_t TComm::GetError() {
    // Reading the error clears it, so a second call returns 0 until a new error occurs.
    const auto e = error_;
    error_ = 0;
    return e;
}

void TComm::SetDTRStat(bool doSet) {
    if (isOpen_) portImpl_->setDtr(doSet);
}

void TComm::SetRTSStat(bool doSet) {
    if (isOpen_) portImpl_->setRts(doSet);
}

bool TComm::ReadCommStat(TComStat& comStat) {
    if (!isOpen_) return false;
    return portImpl_->queueStatus(comStat.cbInQue, comStat.cbOutQue);
}

bool TComm::ReadCommModemStat(std::uint32_t& mask) {
    mask = 0;
    if (!isOpen_) return false;
    ModemLines lines;
    // A port without modem lines (a pty) or one that has gone reports
    // failure rather than lines that are all low.
    if (!portImpl_->modemLines(lines)) return false;
    if (lines.cts) mask |= MS_CTS_ON;
    if (lines.dsr) mask |= MS_DSR_ON;
    if (lines.ring) mask |= MS_RING_ON;
    if (lines.dcd) mask |= MS_RLSD_ON;
    return true;
}

void TComm::Reset() {
    // Reset only lifts a break condition; it touches no other state.
    if (isOpen_) portImpl_->setBreak(false);
}

void TComm::Break(bool doSet) {
    if (isOpen_) portImpl_->setBreak(doSet);
}

void TComm::DoError() {
    // The text is set before the handler runs, so the handler can read ErrorText. Once a handler
    // has run, the number and text are cleared, and a later GetError returns 0.
    errorText_ = std::string(CommErrorText(error_, language_));
    if (OnError) {
        OnError(*this, error_, errorText_);
        error_ = 0;
        errorText_.clear();
    }
}

void TComm::DoTimeout() {
    if (OnTimeout) OnTimeout(*this);
}

}  // namespace quorix
