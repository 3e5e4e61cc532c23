#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorix {

// How one kind of gauge talks on its serial line: which texts ask it for a
// value, which command texts it acknowledges and how its answers look. An
// answer to a value request is prefix + value + suffix + end characters.
struct GaugeProfile {
    std::string name;                   // cable identifier of the gauge kind
    std::vector<std::string> requests;  // texts that ask for a value; empty: it only streams
    std::vector<std::pair<std::string, std::string>> commands;  // command text -> whole answer
    std::string prefix;
    std::string value = "12.5";
    std::string suffix;
    std::string endChars = "\r";

    // The answer carrying the current value.
    std::string valueAnswer() const { return prefix + value + suffix + endChars; }

    // The built-in profiles, by cable identifier ("Opto Duplex", "3481/3483",
    // "K73xxvasti", "730HKu", "615M", "Lintrova", "931WJM", "TRB4", "5300usb").
    static std::optional<GaugeProfile> byName(std::string_view name);
    static std::vector<std::string> names();
};

}  // namespace quorix
