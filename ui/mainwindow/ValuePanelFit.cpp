/*
 * Sizes the value panel to the largest copy of its designed rectangle that fits the client area,
 * with the font scaled by the same factor. widthHasRoom compares the width and height scale
 * factors; the smaller one binds, and byHeight or byWidth derives the other side from the design's
 * ratio. When the width binds and leaves too little height, the panel moves to the alternative
 * place and is fitted again from there.
 */
#include "ui/mainwindow/ValuePanelFit.h"

#include <algorithm>

namespace quorix {
namespace {

int atLeast1(int v) {
    return std::max(v, 1);
}

ValuePanelPlace byHeight(int left, int top, int h, const ValuePanelDesign& d) {
    const int w0 = d.start.width;
    const int h0 = d.start.height;
    // Design 200x100 with font 20 and h 50 gives width 100 and font 10.
    return {{left, top, atLeast1(h * w0 / h0), atLeast1(h)}, atLeast1(d.fontHeight * h / h0)};
}

ValuePanelPlace byWidth(int left, int top, int w, const ValuePanelDesign& d) {
    const int w0 = d.start.width;
    const int h0 = d.start.height;
    return {{left, top, atLeast1(w), atLeast1(w * h0 / w0)}, atLeast1(d.fontHeight * w / w0)};
}

// True when the height limits the size: w 400, h 100 against a 200x100 design gives 2 > 1.
bool widthHasRoom(int w, int h, const ValuePanelDesign& d) {
    return static_cast<double>(w) / d.start.width > static_cast<double>(h) / d.start.height;
}

}  // namespace

ValuePanelPlace FitValuePanel(const ValuePanelDesign& d, const PanelRect& current, int clientWidth,
                              int clientHeight, int bottomReserved, int limitTop) {
    // A zero or negative design size would divide by zero, so the panel keeps its current
    // rectangle.
    if (d.start.width <= 0 || d.start.height <= 0) return {current, d.fontHeight};
    const int w = clientWidth - d.start.left - 3;
    const int h = clientHeight - d.start.top - bottomReserved - 1;
    if (widthHasRoom(w, h, d)) {
        // The panel keeps its place; from the lower alternative place the
        // height measured from the designed top would reach into the buttons.
        const int room = clientHeight - current.top - bottomReserved - 1;
        return byHeight(current.left, current.top, std::min(h, room), d);
    }
    // The height scaled from the width is compared with the space between the alternative top and
    // limitTop; at least that much keeps the designed place.
    if (w * d.start.height / d.start.width >= limitTop - d.otherPos.top)
        return byWidth(d.start.left, d.start.top, w, d);
    const int w2 = clientWidth - d.otherPos.left - 1;
    const int h2 = clientHeight - d.otherPos.top - bottomReserved - 3;
    if (widthHasRoom(w2, h2, d)) return byHeight(d.otherPos.left, d.otherPos.top, h2, d);
    return byWidth(d.otherPos.left, d.otherPos.top, w2, d);
}

}  // namespace quorix
