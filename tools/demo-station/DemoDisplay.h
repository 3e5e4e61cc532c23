#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorix {

// What the demonstration run and the end-to-end test do on the X display
// QuorixProf runs on (DISPLAY).

// Presses and releases each key (X key names: "F5", "Return", "a") through
// the display's own keyboard device, the way a key of a person arrives. (A
// key injected through XTest's virtual keyboard, as xdotool does, counts as
// a request key as well; this way the demonstration needs no extra tool.)
// False, with the reason in `err`, when there is no display, no such
// keyboard device or an unknown key name.
bool PressKeysAsKeyboard(const std::vector<std::string>& keys, std::ostream& err);

// The whole screen as 0xRRGGBB pixels, row by row.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
};
bool GrabScreen(ScreenPixels& pixels, std::ostream& err);

// Writes the pixels as a PNG file.
bool SavePng(const ScreenPixels& pixels, const std::string& path, std::ostream& err);

}  // namespace quorix
