#pragma once

namespace quorix {

struct PanelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

// The value panel as designed: its place and size, its font height and the
// alternative place it moves to when the window is narrow and tall.
struct ValuePanelDesign {
    PanelRect start;
    int fontHeight = 0;
    PanelRect otherPos;
};

struct ValuePanelPlace {
    PanelRect rect;
    int fontHeight = 0;

    friend bool operator==(const ValuePanelPlace&, const ValuePanelPlace&) = default;
};

// Where the value panel goes in a client area of `clientWidth` x
// `clientHeight`: as large as fits while keeping the designed aspect ratio,
// the font scaled with it. `bottomReserved` is the height kept for the
// button (and barcode) panels, `limitTop` the top of the highest of them,
// `current` where the panel is now (it stays there when the height limits
// it). Integer divisions truncate, so the result is the same on every
// machine. Sizes never fall below 1.
ValuePanelPlace FitValuePanel(const ValuePanelDesign& design, const PanelRect& current, int clientWidth,
                              int clientHeight, int bottomReserved, int limitTop);

}  // namespace quorix
