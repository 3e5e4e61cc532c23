#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace quorix {

// A signal lamp: lit in its colour while active, in its inactive colour
// (dark grey) otherwise; it can flash, carry a caption and be round or
// square. Its background is the parent's unless it has a colour of its own.
class LedLamp final : public QWidget {
  public:
    enum class Style { Round, Square };

    explicit LedLamp(QWidget* parent = nullptr);

    // The active colour.
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setInactiveColor(const QColor& color);
    QColor inactiveColor() const { return inactiveColor_; }
    // The value: lit or not.
    void setActive(bool active);
    bool isActive() const { return active_; }
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    // While flashing, an active lamp goes dark and lit every interval.
    void setFlashInterval(int ms);
    int flashInterval() const { return flashTimer_.interval(); }
    void setFlashing(bool flashing);
    bool isFlashing() const { return flashing_; }
    void setStyle(Style style);
    Style style() const { return style_; }
    // True: the parent's background shows around the lamp; false: the
    // lamp's own background colour (its palette's window colour).
    void setParentColor(bool parentColor);
    bool parentColor() const { return parentColor_; }

    QSize sizeHint() const override { return {20, 20}; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QColor color_{Qt::green};
    QColor inactiveColor_{96, 96, 96};
    bool active_ = false;
    QString caption_;
    QTimer flashTimer_;
    bool flashing_ = false;
    bool flashDark_ = false;
    Style style_ = Style::Round;
    bool parentColor_ = true;
};

}  // namespace quorix
