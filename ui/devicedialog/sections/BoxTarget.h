#pragma once

// The value-target tab's emulated box: which of the station's boxes the
// values go to and, per box, the channels the gauge sends on (a click on a
// free channel takes it, channels other gauges use are greyed). Part of
// TargetTab; it works on the tab's form.

#include <array>
#include <functional>
#include <optional>

#include "ui/devicedialog/sections/BoxChannels.h"

class QEvent;
class QLabel;
class QObject;
class QWidget;

namespace Ui {
class TargetTab;
}

namespace quorix {

class tDevice;

class BoxTarget {
  public:
    // `tab` is the form's widget: it filters the channel fields' clicks
    // (Click) and is the context of the connections. `boxChosen` says
    // whether the box is the target shown.
    BoxTarget(Ui::TargetTab& ui, QWidget& tab, std::function<bool()> boxChosen);

    // The station's boxes, the channels of every gauge, the device's box.
    void Load(const tDevice& device);
    void Store(tDevice& device);
    // The chosen box's channels (after another box or target was chosen).
    void ShowBox();
    // A click the tab filtered: true when it was on a channel field.
    bool Click(QObject* watched, const QEvent& event);

  private:
    void FillCbxBoxCom();
    void PnlBoxChnlDraw();

    Ui::TargetTab& ui_;
    std::function<bool()> boxChosen_;
    std::array<QLabel*, kBoxChannelCount> PnlBoxChnl{};
    std::optional<BoxChannels> boxChannels_;
};

}  // namespace quorix
