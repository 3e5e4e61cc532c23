#pragma once

// Keyboard output of measured values: a gauge with the keyboard target types
// its value, its additional items and the keys that move the cursor on into
// whatever application has the focus. Gauges put in a fixed order have their
// values typed in that order, once every one of them has delivered. Main
// thread only; typing blocks for the key delays.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorix {

class Clock;
class KeyboardEmulation;
class tDevice;
class tDeviceContext;
class tDeviceSet;
struct FormatSettings;
struct tProgramSettings;
struct tTranslatedTexts;

// Repeats of one end-key sequence are bounded: a damaged station file must
// not keep the program typing for hours.
inline constexpr int kMaxEndKeyRepeats = 99;

struct tKeyboardOutputEnv {
    KeyboardEmulation& Keyboard;
    const tProgramSettings& Settings;        // additional items and their order
    const tDeviceContext& Context;           // gauges that type parts down a column or along a row
    const Clock& DeviceClock;                // date and time items
    const FormatSettings* Format = nullptr;  // nullptr: the program's format settings
    // True while a window of the program is active (any: a message box, a
    // dialog, the device list, the main window): keys typed then would go
    // into it, and an end key would close a box unread, answer its question
    // or open a gauge's settings. None: never.
    std::function<bool()> OwnWindowActive;
    // The row texts of a value not typed; nullptr: the source language's.
    const tTranslatedTexts* Texts = nullptr;
    // Asked once before a value is typed: waits (bounded) until no request
    // key the program took from the focused application is held down, and
    // false when one still is: its grab would take every key typed (the hook
    // answers the further values of a press whose wait ran out at once).
    // None: never held.
    std::function<bool()> KeysReleased;
};

class tKeyboardOutput {
  public:
    // Everything referred to must outlive the output.
    tKeyboardOutput(tDeviceSet& devices, tKeyboardOutputEnv env);

    // Delivers the current value of gauge `deviceIndex`: typed at once, or
    // kept until the gauges of the fixed order have all delivered. False when
    // a character or key could not be typed (logged "Error SendKeybd"; the
    // rest was typed), when one of the program's own windows is active, or
    // when a request key is still held down when it would be typed (both:
    // nothing typed, the value not kept); the gauge's error text says which.
    // A part of a multi-part answer refused so takes the later parts of that
    // answer with it.
    bool SendMwToKeybd(int deviceIndex);

    // Types one value of a device (`mwParam` 1: more parts of the answer
    // follow) with its items and end keys. An empty text types only the end
    // keys.
    bool SendDeviceKeybdEvents(tDevice& device, std::string_view mwStr, int mwParam);

    // Gives the gauges of the fixed order the numbers 1 to n, keeping their
    // order (numbers compared as numbers; equal numbers keep the list order).
    void CleanKeybdOrder();

  private:
    bool typeText(std::string_view utf8);
    bool typeKeyCode(int code);
    bool typeSequence(const tDevice& device, int k);
    // `keyHeld`: the round was not typed because a request key is held.
    bool typeRound(int deviceIndex, bool& keyHeld);
    bool keysReleased() const;
    bool keepInOrder(int deviceIndex, tDevice& gauge, bool& keyHeld);

    tDeviceSet& devices_;
    tKeyboardOutputEnv env_;
};

}  // namespace quorix
