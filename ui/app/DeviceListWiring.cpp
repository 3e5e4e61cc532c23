/*
 * Fills the device list window's dialog hooks from one shared settings-dialog environment. When a
 * main window is given, it also sets that window's radio-button and info-window hooks. Each dialog
 * hook looks up the current data module only when it fires, so the hooks stay valid across data
 * modules.
 */
#include "ui/app/DeviceListWiring.h"

#include "engine/datamodule/TD.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/settings/SettingsDialogEnv.h"
#include "ui/settings/TFrmEditBox.h"
#include "ui/settings/TFrmEditCom.h"
#include "ui/settings/TFrmEditExcel.h"
#include "ui/settings/TFrmEditKeyCode.h"
#include "ui/settings/TFrmEditMessplatz.h"
#include "ui/settings/TFrmEditRF.h"
#include "ui/settings/TFrmEditSounds.h"
#include "ui/settings/TFrmEditZusatzdaten.h"
#include "ui/settings/TFrmPW.h"

namespace quorix {

void WireDeviceListDialogs(TFrmMainBig& window, const DeviceListWiring& wiring) {
    const tSettingsDialogEnv env{&window, wiring.lang, wiring.boxes, wiring.files};
    // Each dialog works on the data module of the moment: the window
    // outlives data modules (start-up makes it before the first one).
    const auto over = [env](bool (*show)(const tSettingsDialogEnv&, TD&)) {
        // Gives false without opening the dialog when no data module exists; otherwise it gives
        // the dialog's own result.
        return [env, show] { return DExists() && show(env, D()); };
    };
    DeviceListDialogs dialogs;
    dialogs.ShowPW = over(&ShowPW);
    dialogs.ShowEditMessplatz = over(&ShowEditMessplatz);
    dialogs.ShowEditRF = over(&ShowEditRF);
    // Written out rather than through over: this hook returns nothing, but it makes the same data
    // module check.
    dialogs.ShowEditCom = [env] {
        if (DExists()) ShowEditCom(env, D());
    };
    dialogs.ShowEditExcel = over(&ShowEditExcel);
    dialogs.ShowEditKeyCode = over(&ShowEditKeyCode);
    dialogs.ShowEditZusatzdaten = over(&ShowEditZusatzdaten);
    dialogs.ShowEditSounds = over(&ShowEditSounds);
    // The cast picks the ShowEditBox that takes the environment and the data module, matching
    // over's parameter.
    dialogs.ShowEditBox = over(static_cast<bool (*)(const tSettingsDialogEnv&, TD&)>(&ShowEditBox));
    window.setDialogs(std::move(dialogs));
    if (TFrmQuorixMain* main = wiring.mainWindow) {
        // The button counts as on when the main window's ImgIntfTypeTag is above zero.
        window.setRadioButton([main] { return main->ImgIntfTypeTag > 0; },
                              [main](bool on) { main->BtnRf(on); });
        // The rebuild's waiting notice in the program's one info window.
        window.setInfoWindows(&main->infoWindows());
    }
}

}  // namespace quorix
