#pragma once

// A gauge that keeps settings and speaks the text parameter commands on a
// simulated FTDI cable: each command ends with CR; a read command is
// answered with its echo and the stored value, a write command changes the
// stored value and is echoed. Writes can be rejected with an error answer,
// commands can go unanswered, and every command received is recorded.
// Thread-safe.

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ftdi/SimFtBus.h"

namespace quorix {

class ParamGauge final : public SimFtPeer {
  public:
    // How a write changes a stored value that is a ";" list.
    enum class Merge {
        Whole,            // the written text becomes the value
        ByName,           // "Name v0 v1 U" parts replace the limits of the part of that name
        ByCharacteristic  // "N values unit" replaces the line "WORD N values unit" of that
                          // characteristic and kind (angle "deg" or length)
    };
    // One setting: the read command, the echo its answer starts with, the
    // write command's beginning (empty: not writable) and the value.
    struct Item {
        std::string Read;
        std::string Echo;
        std::string Write;
        std::string Value;
        Merge How = Merge::Whole;
    };
    explicit ParamGauge(std::vector<Item> items);

    // The families' settings with typical values.
    static std::vector<Item> SimpleFamily();
    // `sets`: 1 (the 5300W comparators) or 3; `withRes`, `withPra`,
    // `withScal` as the gauge kind has them.
    static std::vector<Item> ExtendedFamily(int sets, bool withRes, bool withPra, bool withScal);
    static std::vector<Item> Hkr730();
    // A roughness tester: `characteristics` parts "Rn 0.0 1.5 um".
    static std::vector<Item> Roughness(int characteristics);
    // An amplifier with three characteristics, each in length and angle.
    static std::vector<Item> Amplifier();

    void onWrite(SimFtDevice& device, const std::vector<std::uint8_t>& bytes) override;
    // The link-free side of onWrite, for gauges on other links: takes the
    // bytes the program sent and returns the answers to every command they
    // complete (without the CR).
    std::vector<std::string> take(std::string_view bytes);

    // The stored value of the item read by `read`.
    std::string value(std::string_view read) const;
    void setValue(std::string_view read, std::string value);
    // Writes are answered with `answer` instead of being taken; empty: taken.
    void rejectWrites(std::string answer);
    // The answer to `command` (without CR) replaced by `answer`.
    void answerWith(std::string command, std::string answer);
    void setSilent(bool silent);
    std::vector<std::string> commands() const;
    void clearCommands();

  private:
    std::string answerFor(const std::string& line);

    mutable std::mutex mutex_;
    std::vector<Item> items_;
    std::string pending_;
    std::string reject_;
    std::map<std::string, std::string, std::less<>> overrides_;
    bool silent_ = false;
    std::vector<std::string> commands_;
};

}  // namespace quorix
