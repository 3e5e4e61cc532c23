#pragma once

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>

#include "ui/widgets/EndElision.h"

namespace quorix {

// The main window's device label, which also carries the blinking "double-
// click here" hint. The blink's dark phase leaves the label shown and paints
// nothing: hiding and showing a widget once a second costs the idle program
// far more (show and hide events, a look where the mouse is, which asks the
// window system and waits for its answer) than repainting the label's place.
// Any show() or hide() ends a dark phase.
// A text longer than the label (a failure text) is cut at its end, whole in
// the tool tip: its start says what failed.
class HintLabel final : public QLabel {
  public:
    explicit HintLabel(QWidget* parent = nullptr) : QLabel(parent) { MarkElidingAtEnd(*this); }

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
    void paintEvent(QPaintEvent*) override {
        if (!dark_) PaintShownText(*this);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && ShowWholeTextTip(*this, *static_cast<QHelpEvent*>(e)))
            return true;
        return QLabel::event(e);
    }

  private:
    bool dark_ = false;
};

}  // namespace quorix
