#pragma once

// The widgets of one device row, cloned from the window's hidden template
// row, and the row's colours (selected or not).

#include <QPushButton>
#include <array>
#include <functional>
#include <memory>

#include "ui/devicelist/DeviceRowView.h"

class QFrame;
class QLabel;

namespace Ui {
class TFrmMainBig;
}

namespace quorix {

class LedLamp;

// One row of the device list, cloned from the hidden template row. The
// controls belong to the row's panel.
struct tPnlViewDevice {
    QFrame* Panel = nullptr;
    int LstIndex = 0;
    int LstDeviceIndex = -1;
    LedLamp* LedState = nullptr;
    QLabel* LblDevice = nullptr;
    LedLamp* LedErrState = nullptr;
    QLabel* LblName = nullptr;
    QLabel* LblTyp = nullptr;
    QLabel* LblIntf = nullptr;
    QLabel* LblState = nullptr;
    QLabel* PnlMw = nullptr;
    QLabel* LblAnforder = nullptr;
    QLabel* LblNullenEtc = nullptr;
    QLabel* LblBetaetigung = nullptr;
    QLabel* LblDest = nullptr;
    QLabel* ImgIntfType = nullptr;
    QFrame* PnlDeviceType = nullptr;
    QLabel* ImgDeviceType = nullptr;
    QLabel* ImgTimer = nullptr;
    QLabel* LblTimer = nullptr;
    QLabel* LblTime = nullptr;
    QFrame* PnlAdditionals = nullptr;
    QFrame* PnlWerkzeug = nullptr;
    std::array<QPushButton*, 13> Buttons{};
    QFrame* PnlSerNr = nullptr;
    QLabel* LblPartNrTitle = nullptr;
    QLabel* LblTeileNr = nullptr;
    QLabel* LblSerNrTitle = nullptr;
    QLabel* LblSerNr = nullptr;
    // What the error lamp and state text show now (an error of 100 or above
    // repeated changes nothing).
    ErrorDisplay Error;
    // The device's value waits for the spreadsheet: the row says so, and
    // what is reported meanwhile shows once the wait has ended.
    bool SpreadsheetWaiting = false;
    int IntfTag = 0;
};

// A new row cloned from the template row of `form` into its rows' area,
// hidden, at place `index`. `withIds`: the service mode's part and serial
// number panel. `onButton`: a function button of the row pressed.
std::unique_ptr<tPnlViewDevice> CloneDeviceRow(const Ui::TFrmMainBig& form, int index, bool withIds,
                                               const std::function<void(QPushButton&)>& onButton);

// A row's background: the selected row stands out.
void PaintRow(QFrame& panel, bool selected);

}  // namespace quorix
