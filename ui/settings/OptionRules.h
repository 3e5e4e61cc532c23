#pragma once

// Rules of the program-option dialogs, without Qt: the order of the
// additional items after a drag, and the key pause typed by the operator.

#include <array>
#include <string>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// A drag of the mouse moves an item's panel once it is this far (pixels)
// from where the button went down.
inline constexpr int kMinDragDistance = 6;

// The positions of the six items after a drop, from the panels' tops: the
// item whose panel lies highest is first. A panel dropped at exactly the
// height of another goes before it when it was moved up and after it when it
// was moved down; other panels at the same height keep their earlier order.
// So the result is always a permutation of 0 to 5, and no item can share
// another's position (and drop out of the outputs). `dragged` -1: none.
tSortIdx SortPanels(const std::array<int, 6>& tops, const tSortIdx& before, int dragged = -1,
                    bool movedUp = false);

// The pause between typed characters, ms: the edit holds at most three
// digits; the value is limited to the range the program reads from its INI
// (0 to kMaxKeyCodeWait), and an empty field gives 0.
int KeyCodeWaitFromText(std::string_view digits);
// Only digits are typed into the pause field.
bool KeyCodeWaitCharAllowed(char32_t c);

// "01", "02", "03": the global radio channels as the radio dialog lists them.
std::string RfChannelText(int index);

}  // namespace quorix
