#pragma once

// The lock bits of a gauge's parameter image: `SperrBytes` is a short text
// whose characters each carry eight key or menu locks. A lock check box
// names its bit by its Tag: tens = character, units = bit.

#include <optional>
#include <string>
#include <string_view>

namespace quorix {

struct LockBitPos {
    int Char = 0;  // 0 = the first character
    int Bit = 0;   // 0 to 7
    friend bool operator==(const LockBitPos&, const LockBitPos&) = default;
};

// Where the lock of check box Tag `tag` sits; none for a negative Tag (a box
// that is no lock), a bit number above 7, or a character past the image's
// text length.
std::optional<LockBitPos> LockBitOf(int tag);

// Sets or clears the bit of `tag`. A gauge may report a shorter text than a
// page's boxes address: to set a bit there the text is padded with "0" (no
// lock) up to that character first, so a bit is never written past the
// text's end; clearing such a bit leaves the text as it is.
void SetLockBit(std::string& sperrBytes, int tag, bool locked);

// Whether two lock texts hold the same locks: a character one of them does
// not have counts as "0" (no lock), so a text padded by a cleared bit equals
// the shorter one the gauge reported.
bool SameLockText(std::string_view a, std::string_view b);

// Whether the bit of `tag` is set; a character the text does not have
// holds no lock.
bool IsLockBitSet(std::string_view sperrBytes, int tag);

// Locks as read (a box set and cleared again padded the text): `sperrBytes`
// becomes the text the gauge reported, so nothing is to be sent for them.
void KeepLocksAsRead(std::string& sperrBytes, const std::string& read);

// The lock text a page starts from before it reads its boxes: `reset` over
// the characters the page's boxes cover; characters the gauge reported
// beyond them are kept, so that reading a page never drops locks it does
// not show.
std::string ResetLockText(std::string_view reset, std::string_view current);

}  // namespace quorix
