#pragma once

// The device list window's menu bar: its items, which of them are enabled,
// and the part of the window each item calls.

#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace quorix {

class TFrmMainBig;

class DeviceListMenu {
  public:
    explicit DeviceListMenu(TFrmMainBig& window) : w_(window) {}
    DeviceListMenu(const DeviceListMenu&) = delete;
    DeviceListMenu& operator=(const DeviceListMenu&) = delete;

    // Builds the menu bar into the window's layout.
    void Create();
    // The items follow the settings lock, the selected row and the settings.
    void EnabMenuItems();
    // "Editieren" and "Funk-Gerät löschen" follow the selected row.
    void EnableSelectionItems();

    QAction* MItEditieren = nullptr;
    QAction* MItFunkLoeschen = nullptr;
    QAction* MItAlleFunkLoeschen = nullptr;
    QAction* MItAutostart = nullptr;
    QAction* MItMinimiert = nullptr;
    QAction* MItDesktop = nullptr;
    QAction* MItSignalton = nullptr;
    QAction* MItBox = nullptr;
    QAction* MItLiesmich = nullptr;
    QAction* MItDiagnose = nullptr;
    QAction* MItPasswort = nullptr;
    QAction* MItAddAnt = nullptr;
    QAction* MItAddBlueDat = nullptr;
    QAction* MItAddFM2 = nullptr;
    QAction* MItAddBThCom = nullptr;
    QAction* MItSchrittZurueck = nullptr;
    QAction* MItAutoRefresh = nullptr;
    QAction* MItSpeichern = nullptr;
    QAction* MItSpeichernAls = nullptr;

  private:
    void createProgramMenu(QMenuBar& bar);
    void createDevicesMenu(QMenuBar& bar);
    void createRadioItems(QMenu& geraete);
    void createSettingsMenu(QMenuBar& bar);
    void createDialogItems(QMenu& einstellungen);
    void createAutostartMenu(QMenu& einstellungen);
    void createHelpMenu(QMenuBar& bar);

    TFrmMainBig& w_;
    // The settings items enabled only while the settings are unlocked.
    std::vector<QAction*> lockedSettingsItems_;
};

}  // namespace quorix
