#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/box/Box.h"
#include "engine/box/BoxSettings.h"

namespace quorix {

// The up to 8 emulated interface boxes of the data module, with their
// settings. Main thread only.
class TBoxSet {
  public:
    // `portFolder` is where the boxes publish their "COM<n>" links.
    TBoxSet(BoxHost& host, MainLoop& loop, const Clock& clock, std::filesystem::path portFolder);
    ~TBoxSet();
    TBoxSet(const TBoxSet&) = delete;
    TBoxSet& operator=(const TBoxSet&) = delete;

    // VirtualCom, VirtualComActive, VirtualComBoxType, VirtualComSwitch.
    BoxSettings Settings;
    // The info window is up (or must not be shown by the next CreateBoxes).
    bool BoxInfoVisible = false;

    bool VirtualComCreated(int boxIndex) const;
    // The box of `boxIndex` while it is created, else nullptr.
    TBox* Box(int boxIndex) const;

    // Creates every active box with a COM number that is not created yet. A
    // COM number present in hardware is refused: that box is switched off and
    // the operator told. With `registerPorts` the ports of the boxes made
    // are then registered (RegisterPorts).
    void CreateBoxes(bool registerPorts = true);
    // Marks the ports of the boxes made in the COM database text and
    // registers the text when that changed it. A setting that is tried
    // (the box dialog's OK) registers only once every box is set up: a
    // failed try leaves the database as it was.
    void RegisterPorts();
    // Frees every created box. With `doShowInfo` the next CreateBoxes shows
    // no info window, and when a box was freed the ports get 5 s to go.
    void DestroyBoxes(bool doShowInfo);
    // True when another program has the port of a created box open.
    bool OneBoxOpened() const;

    // Sends a gauge's value to box `boxIndex` when that box is active and
    // created. False when the value went nowhere: another index, a box
    // switched off or not created, no client taking the line.
    bool SendMwToBox(int boxIndex, const BoxValue& value, const tAdditionalItems& items);
    // A foot switch answered: every active, created box bound to that switch
    // and not told to ignore it requests its unblocked channels 1 to 8.
    void SwitchAnforderung(std::string_view switchId);

  private:
    BoxHost& host_;
    MainLoop& loop_;
    const Clock& clock_;
    std::filesystem::path portFolder_;
    std::array<std::unique_ptr<TBox>, kBoxCount> boxes_;
};

}  // namespace quorix
