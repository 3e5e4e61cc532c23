/*
 * Holds one gauge's remembered channel for every box, and the Taken, Free or Chosen state of the
 * shown box's channel fields. ShowBox first saves the previous box's fields, then rebuilds the
 * fields from the other gauges' uses and the remembered channel. Click edits the fields, and
 * Channels merges them into a copy of the array. The fields count only while shown_ is set, so a
 * box of another kind, or a gauge not sending to a box, leaves its remembered channel untouched.
 */
#include "ui/devicedialog/sections/BoxChannels.h"

#include <algorithm>

namespace quorix {

namespace {
bool isChannel(int c) {
    return c >= 1 && c <= kBoxChannelCount;
}
bool isBox(int b) {
    return b >= 0 && b < kBoxCount;
}
}  // namespace

std::string BoxTypeName(int type) {
    static const std::array<const char*, 2> names{"Vex60 Zorv-Box", "LN-KO-VAL-Box"};
    // A kind outside the table, such as -1 or 2, gives an empty name.
    return type >= 0 && type < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(type)] : "";
}

std::string BoxEntryText(int box, const BoxEntry& entry, const std::string& notAssigned) {
    const std::string head = std::to_string(box + 1) + ": ";
    if (!entry.Active) return head + notAssigned;
    if (entry.Created)
        return head + "COM " + std::to_string(entry.VirtualCom) + " / " + BoxTypeName(entry.Type);
    return head + BoxTypeName(entry.Type) + " / " + notAssigned;
}

BoxChannels::BoxChannels(const std::array<int, kBoxCount>& channels, std::vector<BoxUse> others)
    : channels_(channels), others_(std::move(others)) {}

void BoxChannels::remember() {
    // Runs before box_ changes; without it, a choice made on one box would be lost when another
    // box is shown. A shown box with nothing chosen stores 0.
    if (isBox(box_) && shown_) channels_[static_cast<std::size_t>(box_)] = Chosen();
}

void BoxChannels::ShowBox(int box, bool targetIsBox, TBoxType type) {
    remember();
    box_ = box;
    fields_.fill(BoxChannelState::Free);
    shown_ = isBox(box) && targetIsBox && type == btZBox2;
    if (!shown_) return;
    const auto b = static_cast<std::size_t>(box);
    for (const BoxUse& o : others_) {
        // A channel out of range (a hand-edited file) takes nothing.
        if (o.TargetIsBox && o.Box == box && isChannel(o.Channel[b]))
            fields_[static_cast<std::size_t>(o.Channel[b] - 1)] = BoxChannelState::Taken;
    }
    const int own = channels_[b];
    // A remembered channel that another gauge now uses stays Taken, so once these fields are saved
    // the gauge's channel for this box becomes 0.
    if (isChannel(own) && State(own) != BoxChannelState::Taken)
        fields_[static_cast<std::size_t>(own - 1)] = BoxChannelState::Chosen;
}

bool BoxChannels::Click(int channel) {
    if (!shown_ || !isChannel(channel)) return false;
    auto& f = fields_[static_cast<std::size_t>(channel - 1)];
    switch (f) {
        case BoxChannelState::Taken:
            return false;
        case BoxChannelState::Chosen:
            f = BoxChannelState::Free;
            return true;
        case BoxChannelState::Free:
            // Clearing every other Chosen field first keeps at most one chosen channel.
            std::replace(fields_.begin(), fields_.end(), BoxChannelState::Chosen, BoxChannelState::Free);
            f = BoxChannelState::Chosen;
            return true;
    }
    return false;
}

int BoxChannels::Chosen() const {
    for (int c = 1; c <= kBoxChannelCount; ++c)
        if (State(c) == BoxChannelState::Chosen) return c;
    return 0;
}

std::array<int, kBoxCount> BoxChannels::Channels() const {
    auto out = channels_;
    if (isBox(box_) && shown_) out[static_cast<std::size_t>(box_)] = Chosen();
    return out;
}

}  // namespace quorix
