#pragma once

// The device list window's keys and mouse: a filter of the whole program's
// events, seen before any window gets them. Up and Down move the selection,
// Enter opens the selected device's settings, Delete deletes a radio device;
// without the keyboard hook every key is a request key. A click selects a
// row (on its radio symbol or timer: switches them), a double-click opens
// its settings, a drag moves it to another place.

#include <QObject>
#include <optional>

namespace quorix {

class TFrmMainBig;

class DeviceListInput final : public QObject {
  public:
    explicit DeviceListInput(TFrmMainBig& window) : w_(window) {}

    // A move of more than this many pixels from where the left button went
    // down on a row drags the row.
    static constexpr int kDragThreshold = 5;
    // A drag under way ends without a drop (the rows are freed).
    void ForgetDrag() {
        pressedRow_ = -1;
        dragging_ = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // Keys, and which button the program's windows have.
    void HandleMessage(QObject* watched, QEvent* e);
    int rowOf(QObject* control) const;
    // A dragged row let go with its top at `newTop`: the devices' ViewPos
    // follow the rows' places and the rows are ordered again.
    void dropRow(int rowIndex, int newTop);

    TFrmMainBig& w_;
    // The key press seen last: it passes here once for the widget it is
    // typed into and again for each parent it travels up to.
    struct SeenKey {
        int key = 0;
        quint64 timestamp = 0;
        const QObject* receiver = nullptr;
    };
    std::optional<SeenKey> lastKey_;
    static constexpr quint64 kNoDblClick = ~quint64{0};
    quint64 lastDblClick_ = kNoDblClick;
    // Where the left button went down on a row.
    int PnlMoveStartY = 0;
    int pressedRow_ = -1;
    bool dragging_ = false;
    int dragStartTop_ = 0;
};

}  // namespace quorix
