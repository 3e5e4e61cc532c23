// quorix-demo-display: what the demonstration run does on QuorixProf's display.
//   quorix-demo-display key KEY...   presses the keys as the display's own keyboard
//   quorix-demo-display shot FILE    saves the whole screen as a PNG file
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo-station/DemoDisplay.h"

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "key" && argc > 2) {
        const std::vector<std::string> keys(argv + 2, argv + argc);
        return quorix::PressKeysAsKeyboard(keys, std::cerr) ? 0 : 1;
    }
    if (mode == "shot" && argc == 3) {
        quorix::ScreenPixels pixels;
        return quorix::GrabScreen(pixels, std::cerr) && quorix::SavePng(pixels, argv[2], std::cerr) ? 0 : 1;
    }
    std::cerr << "usage: quorix-demo-display key KEY... | shot FILE.png\n";
    return 2;
}
