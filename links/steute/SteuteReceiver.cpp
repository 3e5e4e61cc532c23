#include "links/steute/SteuteReceiver.h"

#include <exception>
#include <vector>

#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"

namespace quorix {

std::atomic<std::int32_t> SteuteComPort{0};

namespace {

std::string comName(int port) {
    return "COM" + std::to_string(port);
}

}  // namespace

tSteuteReceiver::tSteuteReceiver(int port, MessagePoster& poster, const Clock& clock, MainLoop* loop,
                                 std::unique_ptr<TComm> comm)
    : poster_(poster), clock_(clock), loop_(loop), comm_(comm ? std::move(comm) : std::make_unique<TComm>()) {
    try {
        Init(port);
    } catch (const std::exception& e) {
        FrmDiag().AddLog("Steute " + comName(port) + ": " + e.what());
    } catch (...) {
    }
}

tSteuteReceiver::~tSteuteReceiver() {
    try {
        Close();
        // A worker that Close gave up on still owns the port: wait for it
        // before the port goes.
        worker_.reset();
        if (comm_->IsOpen()) comm_->Close();
    } catch (...) {
    }
    // Only the receiver that answered gives its port number back; a probe
    // that found nothing must not clear the number of one that works.
    if (answered_) {
        auto expected = static_cast<std::int32_t>(port_);
        SteuteComPort.compare_exchange_strong(expected, 0);
    }
}

void tSteuteReceiver::Init(int port) {
    initOk_ = true;
    if (isOpen_) return;
    if (worker_ && !worker_->ThreadRunning()) worker_.reset();
    if (answered_) {
        auto expected = static_cast<std::int32_t>(port_);
        SteuteComPort.compare_exchange_strong(expected, 0);
        answered_ = false;
    }
    port_ = port;
    // The component would take 0 for COM1; a number it cannot hold is not
    // a receiver's port.
    if (port < 1 || port > TComm::kMaxPort) return;
    comm_->SetPort(static_cast<std::uint16_t>(port));
    comm_->SetBaudrate(bd_38400);
    lastOpenMs_ = clock_.nowMs();
    if (!comm_->Open()) return;

    comError_ = false;
    isOpen_ = true;
    const auto request = SteuteVersionRequest();
    comm_->SendBytes(request, static_cast<std::int32_t>(request.size()));

    // The reply follows at once; the first read that brings nothing within
    // the read timeout ends it.
    std::vector<std::uint8_t> reply;
    reply.reserve(kSteuteVersionReplySize);
    while (reply.size() < kSteuteVersionReplySize) {
        std::uint8_t b = 0;
        if (!comm_->EnterByte(b)) break;
        reply.push_back(b);
    }
    const auto version = ParseSteuteVersionReply(reply);
    if (!version) {
        FrmDiag().Add("Steute " + comName(port) + ": no receiver answer " + SteuteBytesText(reply));
        return;
    }
    appVerTel_ = *version;
    answered_ = true;
    SteuteComPort = static_cast<std::int32_t>(port);
    reader_ = tSteuteTelegramReader{};
    FrmDiag().AddLog("Steute receiver on " + comName(port) + ", version " + SteuteBytesText(reply));
    stopWake_.Consume();
    worker_ = std::make_unique<tTimerThread>("Steute " + comName(port), WorkerPriority::TimeCritical);
    worker_->Start([this] { ThreadExecute(); });
}

void tSteuteReceiver::Close() {
    if (!isOpen_) return;
    if (worker_ && worker_->ThreadRunning()) {
        stopWake_.Notify();  // ends the worker's sleep on the port
        if (!worker_->Close(std::chrono::milliseconds(2000), loop_)) {
            // The worker still reads the port; it is closed once the worker
            // has ended (at the latest by the destructor).
            FrmDiag().AddLog("Steute " + comName(port_) + ": worker did not end within 2000 ms");
            return;
        }
    }
    if (comm_->IsOpen()) comm_->Close();
    isOpen_ = false;
}

void tSteuteReceiver::ThreadExecute() {
    try {
        if (!comm_->IsOpen()) {
            retryOpen();
            return;
        }
        // An idle receiver sends nothing: sleep on the port until input
        // comes, it hangs up or the worker is stopped, and after a whole
        // telegram take only what is there already. A telegram begun keeps
        // the read timeout below, so that a gap in it is noticed, and so does
        // a port just opened again, whose first quiet read tells that the
        // receiver is back.
        const int handle = comm_->InputHandle();
        auto sleepsOnPort = [&] { return handle >= 0 && reader_.Pending() == 0 && !comError_.load(); };
        if (sleepsOnPort()) {
            const int wakers[] = {stopWake_.Handle()};
            const auto outcome = WaitForInput(handle, wakers, kIdleWaitBound);
            if (!outcome.input && !outcome.broken) return;
        }
        for (int n = 0; n < kMaxBytesPerPass; ++n) {
            if (n > 0 && sleepsOnPort()) {
                const auto waiting = WaitForInput(handle, {}, std::chrono::milliseconds(0));
                if (!waiting.input && !waiting.broken) break;
            }
            std::uint8_t b = 0;
            if (comm_->EnterByte(b)) {
                readWorks();
                handleByte(b);
                continue;
            }
            if (comm_->TimeOutFlag()) {
                readFailed();
            } else {
                // The line was quiet for a whole read timeout: a partial
                // telegram will not be completed, the next one starts clean.
                if (const auto dropped = reader_.Gap())
                    noteDropped("Steute RX dropped: incomplete telegram of " + std::to_string(dropped) +
                                " bytes");
                readWorks();
            }
            break;
        }
        noteSkipped();
    } catch (const std::exception& e) {
        noteDropped(std::string("Steute RX: ") + e.what());
    } catch (...) {
    }
}

void tSteuteReceiver::handleByte(std::uint8_t b) {
    const auto result = reader_.Push(b);
    switch (result.kind) {
        case tSteuteTelegramReader::Result::Kind::Event:
            FrmDiag().Add("Steute RX; " + SteuteBytesText(result.bytes));
            poster_.post(WM_STEUTEMESSAGE, result.event.state,
                         static_cast<std::int32_t>(result.event.address));
            break;
        case tSteuteTelegramReader::Result::Kind::Fault:
            noteDropped(std::string("Steute RX dropped (") + SteuteFaultText(result.fault) + "); " +
                        SteuteBytesText(result.bytes));
            break;
        case tSteuteTelegramReader::Result::Kind::None:
            break;
    }
}

void tSteuteReceiver::readFailed() {
    reader_.Gap();
    if (!comError_.exchange(true)) {
        poster_.post(WM_STEUTEERROR, 1, 0);
        FrmDiag().AddLog("Steute " + comName(port_) + ": reading the receiver failed");
    }
    comm_->Close();
    retryOpen();
}

void tSteuteReceiver::readWorks() {
    if (comError_.exchange(false)) {
        poster_.post(WM_STEUTEERROR, 0, 0);
        FrmDiag().AddLog("Steute " + comName(port_) + ": the receiver answers again");
    }
}

void tSteuteReceiver::retryOpen() {
    // A pulled receiver stays away for a while: trying every millisecond
    // would only load the machine and the log.
    const auto now = clock_.nowMs();
    if (now - lastOpenMs_ < kReopenIntervalMs) return;
    lastOpenMs_ = now;
    comm_->Open();
}

void tSteuteReceiver::noteDropped(const std::string& text) {
    const auto now = clock_.nowMs();
    if (dropNoted_ && now - lastDropNoteMs_ < kDropNoteIntervalMs) {
        ++suppressedNotes_;
        return;
    }
    std::string line = text;
    if (suppressedNotes_ > 0) line += " (" + std::to_string(suppressedNotes_) + " more since the last note)";
    FrmDiag().AddLog(line);
    dropNoted_ = true;
    lastDropNoteMs_ = now;
    suppressedNotes_ = 0;
}

void tSteuteReceiver::noteSkipped() {
    if (const auto skipped = reader_.TakeSkipped())
        noteDropped("Steute RX dropped: " + std::to_string(skipped) + " bytes outside telegrams");
}

}  // namespace quorix
