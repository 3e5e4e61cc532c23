#pragma once

#include <cstdint>
#include <string>

#include "engine/settings/Translator.h"
#include "ui/startup/CommandLineSwitches.h"
#include "ui/startup/MainWindowEngine.h"

namespace quorix {

// What start-up and shut-down call in the data module and the device set.
// The defaults do nothing, so the start steps and the close run before the
// device set, the emulated boxes, the radio links and the keyboard hook are
// built in; their owners override what they provide.
class StartupEngine {
  public:
    virtual ~StartupEngine() = default;

    // The switches the engine acts on; set before any worker runs.
    virtual void ApplySwitches(const CommandLineSwitches&) {}
    virtual std::string ExeVersionStr() const { return {}; }
    // The operator's language for the windows' texts.
    virtual const tTranslator& Translator() const {
        static const tIdentityTranslator identity;
        return identity;
    }

    virtual void qzvCreateLibrary() {}
    virtual void ebCreateLibrary() {}
    virtual void InstallZorvHook() {}
    virtual void UnInstallZorvHook() {}
    virtual bool ZorvFxHookOk() const { return false; }

    virtual void GetComPorts(bool /*again*/) {}
    virtual void CreateBoxes() {}
    // The device list window was open when the settings were last saved.
    virtual bool MainBigIsOpen() const { return false; }
    virtual bool RfAutoStart() const { return false; }

    // Switch I: the RS-232 and FTDI devices only, into a device set without rows.
    virtual void GetDevicesForInit() {}
    virtual void StartAllDevices(bool /*withThread*/, bool /*rfAutoStart*/) {}
    virtual void StopAllDevices(bool /*withThread*/) {}
    // The hardware watch's reference counts: FTDI devices, ANT sticks, blue-DAT receivers.
    virtual void TakeHardwareCounts() {}

    // Another program has the virtual port of an emulated box open.
    virtual bool OneBoxOpened() const { return false; }
    virtual void SaveQzcToIni(bool /*tmp*/) {}
    virtual bool SaveToIni() { return true; }
    virtual void FreeAllAntUsbSticks() {}
    virtual void FreeAllFM2Transceivers() {}
    // While the machine sleeps every worker idles.
    virtual void SetThreadsSuspended(bool /*on*/) {}
    virtual int AntDeviceCount() const { return 0; }
    // The session ends or the process is told to terminate: stop the
    // workers, close the ports and keep the station in its temporary file.
    virtual void EndSession() {}
    // The program ends: the clear that follows keeps the running station for
    // the next start; one it cannot keep is lost with the process, which is
    // said as such (logged; the operator's text in EndNotice).
    virtual void ProgramEnds() {}
    // What the end could not keep, for the operator who closed; empty when
    // all was kept.
    virtual std::string EndNotice() const { return {}; }

    // What the message guards need.
    virtual bool AllStopped() const { return false; }
    virtual int DeviceCount() const { return 0; }
    virtual std::uint64_t DeviceSetGeneration() const { return 0; }

    // What the main window's message handlers call; none until the value
    // dispatch is built in (the handlers then only log).
    virtual MainWindowEngine* ForMainWindow() { return nullptr; }
};

}  // namespace quorix
