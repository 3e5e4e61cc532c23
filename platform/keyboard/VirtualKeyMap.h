#pragma once

#include <cstdint>

namespace quorix {

// Virtual key -> X keysym of the key's unshifted meaning; 0 when the key has
// none. Letters give the lower-case keysym, the punctuation keys the keysym
// of their US-layout position.
std::uint32_t keysymForVirtualKey(std::uint16_t vk);

// X keysym -> virtual key; 0 when no virtual key stands for it. Upper- and
// lower-case letters give the same key; keypad navigation keys give the main
// navigation keys, AltGr (ISO_Level3_Shift) gives VK_RMENU.
std::uint16_t virtualKeyForKeysym(std::uint32_t keysym);

// The keysym that types `ch`: Latin-1 characters are their own keysym,
// control characters that have a key (CR, LF, TAB, BS, ESC) their function
// keysym, every other character its Unicode keysym. 0 for what no key can
// type (other control characters, surrogates, values beyond Unicode).
std::uint32_t keysymForCharacter(char32_t ch);

}  // namespace quorix
