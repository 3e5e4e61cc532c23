#include "engine/box/Box.h"

#include <exception>
#include <vector>

#include "engine/box/BoxHost.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/MainLoop.h"
#include "platform/vserial/VirtualSerialPort.h"

namespace quorix {

namespace {

// Input older than this when more arrives is answered as unusable.
constexpr std::uint64_t kInputGapMs = 500;
// Unused input is answered after this much silence.
constexpr std::uint64_t kInputSilenceMs = 1000;
// The worker sleeps on its port between passes, woken by a client's
// characters, a client coming or going, new unused input or the stop; the
// pause after a pass only keeps a port that reports ready without end from
// taking the core.
constexpr auto kWorkerPause = std::chrono::milliseconds(1);
// With nothing to wait for, the worker still looks up this often.
constexpr auto kIdleBound = std::chrono::milliseconds(30000);
// While unused input waits for its second of silence the worker looks at the
// clock as often as it read the port before it slept on it, so the answer
// comes at the same moment it did.
constexpr auto kPendingBound = std::chrono::milliseconds(100);
constexpr auto kStopBound = std::chrono::milliseconds(2000);

// The line the box speaks: 9600 Bd, 8 data bits, no parity, one stop bit,
// no handshake.
LineSettings boxLineSettings() {
    LineSettings settings;
    settings.baudRate = 9600;
    settings.dataBits = 8;
    settings.parity = 'N';
    settings.stopBits = 1;
    settings.rtsCts = false;
    settings.xonXoff = false;
    return settings;
}

}  // namespace

TBox::TBox(int lstBoxIndex, int port, TBoxType boxType, BoxContext context)
    : lstBoxIndex_(lstBoxIndex),
      port_(port),
      boxType_(boxType),
      context_(std::move(context)),
      alive_(std::make_shared<int>(0)),
      aliveRef_(alive_),
      thread_("VBOX COM" + std::to_string(port), WorkerPriority::Normal, kWorkerPause) {
    exeVersionStr_ = context_.host.ExeVersionStr();
    const std::uint64_t now = context_.clock.nowMs();
    inTick_ = now;
    lastComTick_ = now;

    vsPort_ = VirtualSerialPort::create(port_, context_.portFolder, portError_, &portTaken_);
    if (vsPort_) {
        // Set whether or not a client already holds the port: a client that
        // opened it early must still get the box's line.
        if (!vsPort_->setLineSettings(boxLineSettings()))
            FrmDiag().AddLog("VBOX COM" + std::to_string(port_) + ": line settings not applied");
    } else {
        FrmDiag().AddLog("VBOX COM" + std::to_string(port_) + ": " + portError_);
    }
    thread_.Start([this] { ThreadExecute(); });
}

TBox::~TBox() {
    // The worker only sleeps on the port; it needs nothing from the main
    // thread to end, so no messages are pumped while waiting for it. Its
    // sleep ends at the stop, not at its bound.
    thread_.Terminate();
    if (vsPort_) vsPort_->interruptWait();
    if (!thread_.Close(kStopBound)) {
        // The port, the lock and the box are still in use by the pass: they
        // are freed only once it has ended.
        FrmDiag().AddLog("VBOX COM" + std::to_string(port_) +
                         ": worker still in its pass after the stop bound, waiting for it");
        thread_.Join();
    }
    alive_.reset();
    if (vsPort_) {
        vsPort_.reset();
        FrmDiag().AddLog("VBOX Port COM" + std::to_string(port_) + " deleted");
    }
}

bool TBox::IsOpened() const {
    return vsPort_ && vsPort_->isOpened();
}

bool TBox::ChBlocked(int channel) const {
    if (channel < 1 || channel > kBoxChannelCount) return false;
    std::lock_guard lock(mutex_);
    return chBlocked_[static_cast<std::size_t>(channel - 1)];
}

bool TBox::SwitchBlocked() const {
    std::lock_guard lock(mutex_);
    return switchBlocked_;
}

std::string TBox::InStr() const {
    std::lock_guard lock(mutex_);
    return inStr_;
}

bool TBox::writeLocked(std::string_view text) {
    return vsPort_ && vsPort_->write(text);
}

void TBox::answerUnusableLocked() {
    writeLocked(kBoxUnusableAnswer);
    FrmDiag().AddLog("MUXBOX MT: <" + inStr_ + ">");
    inStr_.clear();
}

void TBox::VSPortAxRxChar(std::string_view received) {
    if (boxType_ != btZBox2) return;
    std::vector<int> requests;
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t now = context_.clock.nowMs();
        lastComTick_ = now;
        if (now - inTick_ > kInputGapMs && !inStr_.empty()) answerUnusableLocked();
        inTick_ = now;

        inStr_ = BoxAppendInput(inStr_, received);
        BoxParseResult parsed = ParseBoxRequests(inStr_);
        for (const auto& text : parsed.log) FrmDiag().AddLog("VirtualBox: " + text);
        // Commands take effect in the order they came, so a request after
        // "D3" in the same block already sees channel 3 blocked.
        for (const auto& command : parsed.commands) {
            switch (command.kind) {
                case BoxCommand::RequestAll:
                    for (int c = 1; c <= kBoxChannelCount; ++c)
                        if (!chBlocked_[static_cast<std::size_t>(c - 1)]) requests.push_back(c);
                    break;
                case BoxCommand::RequestChannel:
                    if (!chBlocked_[static_cast<std::size_t>(command.channel - 1)])
                        requests.push_back(command.channel);
                    break;
                case BoxCommand::Identify:
                    writeLocked(BoxIdentLine(exeVersionStr_));
                    break;
                case BoxCommand::UnlockSwitch:
                    switchBlocked_ = false;
                    break;
                case BoxCommand::LockSwitch:
                    switchBlocked_ = true;
                    break;
                case BoxCommand::BlockAll:
                case BoxCommand::UnblockAll:
                    chBlocked_.fill(command.kind == BoxCommand::BlockAll);
                    break;
                case BoxCommand::BlockChannel:
                case BoxCommand::UnblockChannel:
                    chBlocked_[static_cast<std::size_t>(command.channel - 1)] =
                        command.kind == BoxCommand::BlockChannel;
                    break;
            }
        }
        inStr_ = std::move(parsed.rest);
        // Input the box cannot use is answered and dropped at once; kept, it
        // would stand before every later request of a client that keeps
        // talking, and the box would never answer again.
        if (parsed.stop == BoxParseStop::Unusable) answerUnusableLocked();
        // Unused input is answered after its second of silence: the worker,
        // asleep on the port, is to watch the clock for that.
        if (!inStr_.empty() && vsPort_) vsPort_->interruptWait();
    }
    // The host commands gauges; that happens outside the box's lock.
    for (int channel : requests) context_.host.BoxAnforderung(lstBoxIndex_, channel);
}

bool TBox::SendDeviceMesswert(const BoxValue& value, const tAdditionalItems& items) {
    if (!vsPort_ || boxType_ != btZBox2) return false;
    const std::string line = BoxValueLine(value, items, context_.clock.localNow(), formatSettings());
    std::lock_guard lock(mutex_);
    return writeLocked(line);
}

void TBox::ThreadExecute() {
    if (!vsPort_ || boxType_ != btZBox2) {
        // Nothing comes: sleep until the stop.
        thread_.IdleFor(kIdleBound);
        return;
    }
    // An error of one pass is dropped; the worker keeps serving the box.
    try {
        bool pending = false;
        {
            std::lock_guard lock(mutex_);
            pending = !inStr_.empty();
        }
        if (!thread_.Terminated()) vsPort_->waitForInput(pending ? kPendingBound : kIdleBound);
        // A client that keeps writing cannot hold the worker in one pass
        // (nor grow one block without end): the rest waits for the next.
        std::string received = vsPort_->read(kBoxReadPerPass);
        if (!received.empty()) {
            {
                std::lock_guard lock(mutex_);
                lastComTick_ = context_.clock.nowMs();
            }
            context_.loop.post([alive = aliveRef_, this, received = std::move(received)] {
                if (alive.lock()) VSPortAxRxChar(received);
            });
        }
        std::lock_guard lock(mutex_);
        if (!inStr_.empty() && context_.clock.nowMs() - lastComTick_ > kInputSilenceMs)
            answerUnusableLocked();
    } catch (const std::exception& e) {
        FrmDiag().AddDetail("VBOX COM" + std::to_string(port_) + ": " + e.what());
    }
}

}  // namespace quorix
