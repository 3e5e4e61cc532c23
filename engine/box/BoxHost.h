#pragma once

#include <string>
#include <string_view>

namespace quorix {

// What the emulated interface boxes need from the data module and the
// operator's screen. The data module implements it; tests use a recording
// host. All calls come on the main thread.
class BoxHost {
  public:
    virtual ~BoxHost() = default;

    // Requests the gauges assigned to `channel` (1..8) of box `boxIndex`.
    virtual void BoxAnforderung(int boxIndex, int channel) = 0;
    // The program's version text shown by the identification.
    virtual std::string ExeVersionStr() const = 0;
    // True when COM number `port` belongs to a port present in hardware.
    virtual bool ComPortPlugged(int port) const = 0;

    // The COM database text of the COM port table, and its new value after
    // the boxes marked their ports.
    virtual std::string ComDBStr() const = 0;
    virtual void SetComDBStr(const std::string& text) = 0;
    // Registers the COM database text; false with the reason, in the
    // operator's language, on failure.
    virtual bool RegisterComDB(const std::string& text, std::string& error) = 0;

    // The translation of a "~" source text.
    virtual std::string Translate(std::string_view sourceText) const = 0;
    // The info window while ports are made, and message boxes.
    virtual void ShowInfo(const std::string& text1, const std::string& text2) = 0;
    virtual void CloseInfo() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace quorix
