#pragma once

#include <QLabel>

namespace quorix {

// The main window's device label, which also carries the blinking "double-
// click here" hint. The blink's dark phase leaves the label shown and paints
// nothing: hiding and showing a widget once a second costs the idle program
// far more (show and hide events, a look where the mouse is, which asks the
// window system and waits for its answer) than repainting the label's place.
// Any show() or hide() ends a dark phase.
class HintLabel final : public QLabel {
  public:
    using QLabel::QLabel;

    void setVisible(bool visible) override {
        dark_ = false;
        QLabel::setVisible(visible);
    }
    // One step of the blink: a hidden label shows, a shown one goes dark or
    // lit.
    void blink() {
        if (!isVisible()) {
            show();
            return;
        }
        dark_ = !dark_;
        update();
    }
    // Whether the text can be seen now.
    bool seen() const { return isVisible() && !dark_; }

  protected:
    void paintEvent(QPaintEvent* e) override {
        if (!dark_) QLabel::paintEvent(e);
    }

  private:
    bool dark_ = false;
};

}  // namespace quorix
