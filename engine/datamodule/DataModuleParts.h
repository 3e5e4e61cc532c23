#pragma once

// What the data module hands to units that are built on their own: the
// radio receivers that run threads of their own and the emulated interface
// boxes. The defaults do nothing, so the data module works before those
// units are built in. (The device set is the data module's own: TD::
// ClearDevices runs before these.)

namespace quorix {

class tDataModuleParts {
  public:
    virtual ~tDataModuleParts() = default;

    // Ends the threads of the foot-switch receiver and of the blue-DAT
    // library and frees them. Called before the link lists go, because
    // those threads hand their events to the links.
    virtual void FreeReceivers() {}
    // Frees every emulated box; `doShowInfo` as in the box dialog.
    virtual void DestroyBoxes(bool /*doShowInfo*/) {}
};

}  // namespace quorix
