#include "ui/devicedialog/params/ParamValueText.h"

#include "engine/params/DeviceParams.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/valuetext/MwStrFormat.h"
#include "foundation/NumberText.h"

namespace quorix {

namespace {
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::string ParamValueFromEdit(const tDevice& device, std::string_view editText, const rFormat& format,
                               bool trim) {
    const std::string_view text = trim ? Trimmed(editText) : editText;
    const tFormattedValue f = FormatValueString(device, false, text, format);
    // An emptied edit or one that holds no number keeps its text: formatted
    // it would read as a real 0, and the write's guard against a made-up
    // value (it writes no text that is no number) would never see it.
    if (!f.Ok) return ParamText(Trimmed(text));
    return ParamText(ChangeKommaToPunkt(f.Text));
}

std::string ParamValueDisplay(const tDevice& device, std::string_view imageText, const rFormat& format) {
    return FormatValueString(device, false, imageText, format).Text;
}

double ParamValueShown(const tDevice& device, std::string_view imageText, const rFormat& format) {
    bool ok = false;
    const long double v = MwStrToFloat(ParamValueDisplay(device, imageText, format), ok);
    return ok ? static_cast<double>(v) : 0.0;
}

}  // namespace quorix
