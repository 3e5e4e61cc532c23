#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/BoxPortRules.h"
#include "ui/settings/SettingsDialogEnv.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace Ui {
class TFrmEditBox;
}

namespace quorix {

struct tComPortList;

// What the interface-box dialog needs of the data module.
class tBoxDialogHost {
  public:
    struct Switch {
        std::string identity;  // what the box setting stores
        std::string text;      // what the list shows
    };
    virtual ~tBoxDialogHost() = default;
    virtual tProgramSettings& Settings() = 0;
    virtual tComPortList& ComPorts() = 0;
    // The foot switches of the device set, in list order.
    virtual std::vector<Switch> Switches() const = 0;
    virtual bool SaveToIni() = 0;
    virtual void DestroyBoxes(bool doShowInfo) = 0;
    // Makes the active boxes; what fails is told the operator. Their ports
    // are registered only by RegisterBoxPorts.
    virtual void CreateBoxes() = 0;
    // Registers the ports of the boxes made in the COM database.
    virtual void RegisterBoxPorts() {}
    // True when every active box has its port.
    virtual bool BoxesSetUp() const { return true; }
    // The path other programs open for a box on COM `com`.
    virtual std::string PortPath(int com) const;
    // True when box `box` runs with its port made on COM `com`: only then is
    // the path its own (another program may hold a number this box could
    // not take).
    virtual bool PortMade(int box, int com) const;
};

// The path shown beside each box: where other programs open its port, and
// whether the box has that port now.
struct tBoxPortPaths {
    std::function<std::string(int com)> path;
    std::function<bool(int box, int com)> made;
};

// The up to eight emulated interface boxes: port, active, type and the foot
// switch that requests through each. Refuses a port another active box has
// or that is present; asks before a port the COM database reserves.
class TFrmEditBox final : public QDialog {
  public:
    TFrmEditBox(QWidget* owner, std::vector<tBoxDialogHost::Switch> switches, MessageBoxes& boxes);
    ~TFrmEditBox() override;

    // Marks the ports of the active boxes in `comPorts` and fills the rows.
    // A box shows its port's path while it is active and has that port, or
    // once the operator chose a new number for it (made at OK).
    void InitData(const tProgramSettings& settings, tComPortList& comPorts, tBoxPortPaths paths = {});
    void GetData(tProgramSettings& settings) const;
    // Run at OK before the dialog closes; false keeps it open (a box could
    // not be set up and the operator has been told).
    void SetOnOk(std::function<bool()> onOk) { onOk_ = std::move(onOk); }

    const tBoxPortRules& Rules() const { return *rules_; }
    QComboBox& CBxVirtualCom(int box) const { return *com_.at(static_cast<std::size_t>(box)); }
    QCheckBox& CBxActive(int box) const { return *active_.at(static_cast<std::size_t>(box)); }
    QComboBox& CBxBoxType(int box) const { return *type_.at(static_cast<std::size_t>(box)); }
    QComboBox& CBxAnforderSwitch(int box) const { return *switch_.at(static_cast<std::size_t>(box)); }
    // The path of the box's port, selectable so it can be copied.
    QLabel& LblPortPath(int box) const { return *path_.at(static_cast<std::size_t>(box)); }
    Ui::TFrmEditBox& ui() { return *ui_; }

  private:
    void SelectVirtualCom(int box, int port);
    void SetSwitchSerNr(int box, const std::string& identity);
    void CBxActiveClick(int box);
    void CBxVirtualComChange(int box);
    void ShowPortPath(int box);
    tBoxAsk ask() const;

    std::unique_ptr<Ui::TFrmEditBox> ui_;
    std::vector<tBoxDialogHost::Switch> switches_;
    MessageBoxes& boxes_;
    std::unique_ptr<tBoxPortRules> rules_;
    std::array<QComboBox*, kVirtualBoxCount> com_{};
    std::array<QCheckBox*, kVirtualBoxCount> active_{};
    std::array<QComboBox*, kVirtualBoxCount> type_{};
    std::array<QComboBox*, kVirtualBoxCount> switch_{};
    std::array<QLabel*, kVirtualBoxCount> path_{};
    tBoxPortPaths paths_;
    // The number each box had when the rows were filled.
    std::array<int, kVirtualBoxCount> shownPort_{};
    std::function<bool()> onOk_;
    bool filling_ = false;
};

// The menu item (after the COM list was refreshed): OK stores the boxes and
// rebuilds them when a port or an active state changed, or when a box is
// still without its port. While an active box has no port the dialog stays
// open, showing the boxes as they are now. True when confirmed.
bool ShowEditBox(const tSettingsDialogEnv& env, tBoxDialogHost& host);
bool ShowEditBox(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
