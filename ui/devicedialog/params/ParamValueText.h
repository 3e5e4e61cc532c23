#pragma once

// Moving one parameter value between an edit and the image: formatted by
// the record's format, "." as decimal point, cut to the image's text
// length; and the number an edit shows for an image text. Qt-free.

#include <string>
#include <string_view>

#include "engine/device/Device.h"

namespace quorix {

// The image text of what an edit holds; `trim` drops blanks around it first.
// Text that is no number (an emptied edit) is kept as typed, never made a 0.
std::string ParamValueFromEdit(const tDevice& device, std::string_view editText, const rFormat& format,
                               bool trim);

// The formatted text of an image value as the edit shows it after reading
// (with the program's decimal separator).
std::string ParamValueDisplay(const tDevice& device, std::string_view imageText, const rFormat& format);

// The number an edit shows for an image text; 0 for a text that is no number.
double ParamValueShown(const tDevice& device, std::string_view imageText, const rFormat& format);

}  // namespace quorix
