/*
 * Test doubles for the box code: BoxStation implements BoxHost by recording what the boxes ask of
 * it, and PortClient plays the program at the other end of a box's virtual port. Once a test sets
 * boxes and loop, a request for a channel that has a gauge value posts a task that sends the value
 * back to the box. The answer therefore arrives on a later pump of the loop, never inside the
 * request call.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/box/BoxHost.h"
#include "engine/box/BoxSet.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"

namespace quorix::test {

// The data module's side of the boxes for tests: records requests and
// messages, and plays gauges that answer a request a little later (a posted
// task), as real gauges do after their answer time.
class BoxStation final : public BoxHost {
  public:
    // The version text that ExeVersionStr returns and the identification line carries.
    std::string version = "4.2-7 / 01.10.2025";
    // COM numbers reported as present in hardware; CreateBoxes refuses these ports and switches
    // their box off.
    std::set<int> plugged;
    // The COM database text that the boxes read and mark; SetComDBStr overwrites it.
    std::string comDb = "00,00,00,00";
    // When false, RegisterComDB still records the text but fails with a fixed error text.
    bool registerOk = true;
    std::vector<std::string> registered;
    // Every request as (box index, channel), in arrival order.
    std::vector<std::pair<int, int>> requests;
    std::vector<std::string> messages;
    int infoShown = 0;
    int infoClosed = 0;
    // Values of the gauges: (box, channel) -> value text.
    std::map<std::pair<int, int>, std::string> gauges;
    tAdditionalItems items;
    TBoxSet* boxes = nullptr;
    MainLoop* loop = nullptr;

    void BoxAnforderung(int boxIndex, int channel) override {
        requests.emplace_back(boxIndex, channel);
        const auto it = gauges.find({boxIndex, channel});
        // With no gauge for this pair, or before a test wires boxes and loop, the request is only
        // recorded and never answered.
        if (it == gauges.end() || !boxes || !loop) return;
        BoxValue value;
        value.channel = channel;
        value.valueText = it->second;
        // Posting makes the answer arrive after the request handler has returned, which is why a
        // block "2i" gets the identification line ahead of the value.
        loop->post([this, boxIndex, value] { boxes->SendMwToBox(boxIndex, value, items); });
    }
    std::string ExeVersionStr() const override { return version; }
    bool ComPortPlugged(int port) const override { return plugged.count(port) != 0; }
    std::string ComDBStr() const override { return comDb; }
    void SetComDBStr(const std::string& text) override { comDb = text; }
    bool RegisterComDB(const std::string& text, std::string& error) override {
        registered.push_back(text);
        if (!registerOk) error = "COM database not writable";
        return registerOk;
    }
    std::string Translate(std::string_view sourceText) const override {
        // Drops one leading '~' marker and returns the rest unchanged, so messages keep their
        // source texts.
        return std::string(sourceText.substr(sourceText.starts_with('~') ? 1 : 0));
    }
    void ShowInfo(const std::string&, const std::string&) override { ++infoShown; }
    void CloseInfo() override { ++infoClosed; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// The other measuring program: opens a box's COM link like a serial port.
class PortClient {
  public:
    // Opened non-blocking and without becoming the controlling terminal; a failed open leaves fd_
    // at -1, which ok() reports.
    explicit PortClient(const std::filesystem::path& link)
        : fd_(::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~PortClient() { close(); }
    PortClient(const PortClient&) = delete;
    PortClient& operator=(const PortClient&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Setting fd_ to -1 after closing makes a second call, or the destructor, do nothing.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool send(std::string_view text) {
        // True only when the whole text goes out in one write. A partial write, or one refused
        // because the line is full, counts as failure, and the worker tests use this to fill the
        // port.
        return ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Takes whatever has arrived, without waiting.
    std::string take() {
        std::string out;
        char buffer[256];
        for (;;) {
            struct pollfd p {
                fd_, POLLIN, 0
            };
            // A zero timeout makes poll return at once, so the loop stops as soon as nothing more
            // is waiting instead of blocking.
            if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // A read error or end of file also ends the loop, which keeps whatever was already
            // collected.
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

  private:
    int fd_;
};

}  // namespace quorix::test
