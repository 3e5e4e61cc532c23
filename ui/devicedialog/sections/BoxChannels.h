#pragma once

// The emulated-box part of the value-target tab: which box a gauge sends
// to and which of that box's eight channels it answers on. A box of the
// channel kind shows eight fields; a field is taken by another gauge on the
// same box, free, or chosen by this gauge, and a gauge has at most one
// chosen channel per box. The tab keeps the chosen channel of every box, so
// that looking at another box and back loses nothing.

#include <array>
#include <string>
#include <vector>

#include "engine/box/BoxProtocol.h"
#include "engine/catalogue/BoxCount.h"
#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

enum class BoxChannelState { Taken = -1, Free = 0, Chosen = 1 };

// Another gauge's use of the boxes.
struct BoxUse {
    bool TargetIsBox = false;
    int Box = 0;
    std::array<int, kBoxCount> Channel{};
};

// How one box is set up, as the box list shows it.
struct BoxEntry {
    bool Active = false;
    bool Created = false;  // its virtual port exists
    int VirtualCom = 0;
    TBoxType Type = btZBox2;
};

// The name of a box kind as the lists show it.
std::string BoxTypeName(int type);
// The box list's entry for box `box` (0 to 7), shown as box + 1.
std::string BoxEntryText(int box, const BoxEntry& entry, const std::string& notAssigned);

class BoxChannels {
  public:
    // Opening: the remembered channels of every box and the others' uses.
    BoxChannels(const std::array<int, kBoxCount>& channels, std::vector<BoxUse> others);

    // The box shown changes to `box` (the same box again redraws it). The
    // channel fields are shown when the target is the box and the box is
    // of the channel kind; the box's remembered channel is chosen again
    // unless another gauge took it meanwhile.
    void ShowBox(int box, bool targetIsBox, TBoxType type);
    // A click on channel field `channel` (1 to 8): a taken field stays as it
    // is (false), a chosen one becomes free, a free one becomes the one
    // chosen channel.
    bool Click(int channel);

    int ShownBox() const { return box_; }
    bool FieldsShown() const { return shown_; }
    BoxChannelState State(int channel) const { return fields_.at(static_cast<std::size_t>(channel - 1)); }
    // The chosen channel of the shown fields, 0 when none.
    int Chosen() const;

    // Every box's channel with the shown box's fields taken in; the fields
    // count only while they are shown, so a gauge that does not send to the
    // box keeps what it had.
    std::array<int, kBoxCount> Channels() const;

  private:
    void remember();

    std::array<int, kBoxCount> channels_;
    std::vector<BoxUse> others_;
    std::array<BoxChannelState, kBoxChannelCount> fields_{};
    int box_ = -1;
    bool shown_ = false;
};

}  // namespace quorix
