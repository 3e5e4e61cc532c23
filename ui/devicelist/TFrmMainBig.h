#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/devicelist/DeviceActions.h"
#include "ui/devicelist/DeviceListInput.h"
#include "ui/devicelist/DeviceListMenu.h"
#include "ui/devicelist/DeviceRowView.h"
#include "ui/devicelist/DeviceRowWidgets.h"
#include "ui/devicelist/DeviceSetRebuild.h"
#include "ui/devicelist/DeviceTypePictures.h"
#include "ui/devicelist/HardwareWatch.h"
#include "ui/devicelist/ProgramItems.h"
#include "ui/devicelist/RadioDeviceItems.h"
#include "ui/devicelist/SettingsDialogItems.h"
#include "ui/devicelist/StationFileItems.h"
#include "ui/devicelist/WatchWaits.h"
#include "ui/startup/DeviceListWindow.h"
#include "ui/widgets/WindowSizeMemory.h"

class QAction;
class QBoxLayout;
class QFrame;
class QMenu;
class QUrl;
class QLabel;
class QPushButton;

namespace Ui {
class TFrmMainBig;
}

namespace quorix {

class InfoWindows;
class LedLamp;
class MessageBoxes;
class TMultiLang;

// The device list window: one row per device of the device set with its
// picture, lamps, state, value, request and target. A top-level window of
// its own; the main window's message handlers refresh its rows by device
// number. The device set is the data module's (D()).
class TFrmMainBig final : public QWidget, public DeviceListWindow {
  public:
    // `hotplug`: where the hardware watch learns of devices plugged in or
    // pulled (the system's udev monitor unless given).
    explicit TFrmMainBig(QWidget* parent = nullptr, HotplugSource hotplug = HotplugSource::System());
    ~TFrmMainBig() override;

    // Before FormCreate: the language engine, where the program INI is (the
    // window's size), and the program folder with the DEVICES pictures.
    void setMultiLang(TMultiLang* multiLang) { multiLang_ = multiLang; }
    void setIniName(std::function<std::string()> iniName);
    void setProgramDir(std::filesystem::path programDir) { programDir_ = std::move(programDir); }
    // Where the window's messages go (none: not shown).
    // Also where the operator is told what the wait gate refused.
    void setMessageBoxes(MessageBoxes* boxes);
    // The device settings dialog (its room is above this one).
    void setShowEditDevice(std::function<void(int device)> show) {
        actions_.setShowEditDevice(std::move(show));
    }
    // The settings dialogs of the menu.
    void setDialogs(DeviceListDialogs dialogs) { settings_.setDialogs(std::move(dialogs)); }
    // The main window's radio button: whether it is on, and switching it
    // (which sets the data module's radio selection with it).
    void setRadioButton(std::function<bool()> isOn, std::function<void(bool on)> set) {
        radio_.setButton(std::move(isOn), std::move(set));
    }
    // Where the readme and the web page are opened; the desktop's opener
    // unless given.
    void setOpenUrl(std::function<bool(const QUrl&)> open) { program_.setOpenUrl(std::move(open)); }
    // The info window the waiting notice of a rebuild shows in (none: no
    // notice).
    void setInfoWindows(InfoWindows* info) { infoWindows_ = info; }
    // The diagnostic window the "Diagnose" item shows.
    void setDiagWindow(QWidget* diag) { program_.setDiagWindow(diag); }
    // The program file the autostart entry starts (the running program
    // unless given).
    void setProgramFile(std::string programFile) { program_.setProgramFile(std::move(programFile)); }
    // The maker's web page of the "?" menu.
    static constexpr const char* kWebAddress = "https://www.quorix.example/";
    // Chooses a station file instead of the file dialog (true: to save).
    void setChooseFile(std::function<QString(bool save)> choose) {
        stationFiles_.setChooseFile(std::move(choose));
    }
    void FormCreate();

    // DeviceListWindow
    void GetDevices() override;
    void Show() override;
    bool IsVisible() const override { return isVisible(); }
    void Restore() override;
    void ClearDevices(bool withViewList) override;
    void MItResetZyklusClick() override;
    void SetSchrittZurueckEnabled(bool enabled) override;
    void TimerDeactivate(int device) override;
    void RFsActivate(bool on, bool manual) override;
    // A telegram of a switch the set does not have, and the receiver's state.
    void HandleSteuteMessage(int event, int address) override;
    void HandleSteuteError(int state) override;
    void TimersActivate(bool on) override;
    void SetHardwareWatch(bool on) override;
    void SetDevicesChanged() override;
    void Suspended() override;
    void RebuildAfterResume(const std::function<void()>& start) override;
    void SetDiagnoseMenuVisible(bool visible) override;
    void RefreshMwStr(int device) override;
    void RefreshLblDest(int device) override;
    void RefreshErrorMsg(int device, int error) override;
    void RefreshSpreadsheetWaiting(int device, bool waiting) override;
    void RefreshLed(int device, tLedState state) override;
    void RefreshAnforderTime(int device) override;
    void RefreshTimerOnOff(int device, bool on) override;
    void RefreshFunkSym(int device, int state) override;
    void RefreshId(int device) override;
    void RefreshDeviceType(int device) override;
    void RefreshStateMsg(int device, int state) override;

    // The number of USB devices in the header, with the kinds as its hint.
    void RefreshUSBCount();
    // One tick of the hardware watch (every 200 ms while something may have
    // changed, see HardwareWatchTimer): counts the devices on the buses.
    void TimerSrchDevicesTimer();
    // The USB lamp's tick (once a second while the watch runs).
    void BlinkUsbLamp();
    // Cleared while a dialog or an addition runs: the watch then rebuilds
    // at the first tick after.
    bool DoSrchDevices = true;
    HardwareWatchTimer TimerSrchDevices;
    const HardwareWatch& Watch() const { return watch_; }
    // The one rebuild of the device set and its guard.
    DeviceSetRebuild& Rebuild() { return rebuild_; }
    void ActualizeViewDevices();
    void SortViewDevices();
    void RefreshViewDevice(int viewDeviceIndex);
    void RefreshAnforderTxt(int viewDeviceIndex);
    void PnlViewSelect(int newViewDevice);
    // The selected row's device settings dialog (see DeviceActions).
    void EditDeviceClick();
    void BtnRefreshClick();
    // The waiting notice while the set is rebuilt: shown once, held at least
    // InfoWaitTick seconds (3, 8 while ANT gauges connect) and until the
    // rebuild has ended (WaitForStartReady clear); TimerInfo counts down.
    void ShowConfigInfo();
    void TimerInfoTimer();
    bool ConfigInfoVisible = false;
    bool WaitForStartReady = false;
    QTimer TimerInfo;
    void MItVorigerClick();
    void MItNaechsterClick();

    int SelectedViewDevice = 0;
    const std::vector<std::unique_ptr<tPnlViewDevice>>& LstViewDevices() const { return rows_; }
    const DeviceTypePictures& Pictures() const { return pictures_; }

    // The window's parts.
    DeviceListMenu& Menu() { return menu_; }
    StationFileItems& StationFiles() { return stationFiles_; }
    RadioDeviceItems& Radio() { return radio_; }
    SettingsDialogItems& SettingsItems() { return settings_; }
    ProgramItems& Program() { return program_; }
    DeviceActions& Actions() { return actions_; }

    // What the parts share.
    template <class Dialog>
    decltype(auto) WithWatchWaiting(Dialog&& dialog) {
        return quorix::WithWatchWaiting(DoSrchDevices, std::forward<Dialog>(dialog));
    }
    MessageBoxes* Boxes() const { return messageBoxes_; }
    TMultiLang* MultiLang() const { return multiLang_; }
    const std::filesystem::path& ProgramDir() const { return programDir_; }
    std::string Translate(const std::string& source) const;
    // The selected row's device, -1 when it has none.
    int SelectedDevice() const;
    // Selects the row of a device (rows follow ViewPos, not the number).
    void SelectDevice(int device);
    void RefreshValidRows();
    // The row at a place, none beyond the rows.
    tPnlViewDevice* Row(int viewDeviceIndex);
    // The row of a device number, none when the device has no row.
    tPnlViewDevice* RowOfDevice(int device);
    // What the rows need beyond their devices, as it is now.
    RowContext RowContextNow() const;
    // A device number of the data module's set now.
    static bool ValidDevice(int device);
    // Runs `work` on the main loop once the event being delivered now has
    // ended (work that may free the row the event is for).
    void Later(std::function<void()> work);
    // The rows' layout in the scroll box.
    const QBoxLayout& RowsLayout() const;
    // The window's width that shows a whole row beside the rows' vertical
    // scroll bar.
    int RowsWidth();
    // The window closed by the operator (the title bar or the menu): only
    // hidden, the rows and the device set stay.
    void CloseByOperator();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void placeHeaderOverRows();
    // Scrolls the rows up or down (never sideways) until `panel` shows.
    void ScrollRowIntoView(const QWidget& panel);
    void LoadDeviceTypes();
    // The function buttons the row's device shows, and whether they work.
    void HandleAdditionals(int viewDeviceIndex);
    void CtrlAdditionals(int viewDeviceIndex);
    // Seconds the waiting notice is held at least (see ShowConfigInfo).
    int InfoWaitTick = 0;
    tPnlViewDevice& cloneRow();
    void showError(tPnlViewDevice& row, const ErrorDisplay& e);
    // What the row's lamp and state text show, without changing what was
    // reported.
    void showState(tPnlViewDevice& row, const ErrorDisplay& e);

    std::unique_ptr<Ui::TFrmMainBig> ui_;
    WindowSizeMemory size_;
    TMultiLang* multiLang_ = nullptr;
    std::filesystem::path programDir_;
    DeviceTypePictures pictures_;
    std::vector<std::unique_ptr<tPnlViewDevice>> rows_;
    MessageBoxes* messageBoxes_ = nullptr;
    InfoWindows* infoWindows_ = nullptr;
    // The program folder's own switch picture, when it has one.
    QPixmap switchSmall_;
    // The notice's last steps of a rebuild: its hold time and the devices'
    // start.
    void startAfterRebuild();
    // The dialogs opened over the set closed as Cancel (topmost first).
    void closeDeviceDialogs();
    HardwareCounts countsNow() const;
    void rebuildFromWatch();

    DeviceListMenu menu_{*this};
    StationFileItems stationFiles_{*this};
    RadioDeviceItems radio_{*this};
    SettingsDialogItems settings_{*this};
    ProgramItems program_{*this};
    DeviceListInput input_{*this};
    DeviceActions actions_{*this};
    HardwareWatch watch_;
    bool timerSrchSema_ = false;
    bool shownOnce_ = false;
    // Last: its steps use the members above.
    DeviceSetRebuild rebuild_;
};

}  // namespace quorix
