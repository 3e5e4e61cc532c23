#pragma once

#include <QColor>
#include <QWidget>

namespace quorix {

// A round signal lamp: lit in its colour while active, dark grey otherwise.
class LedLamp final : public QWidget {
  public:
    explicit LedLamp(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setActive(bool active);
    bool isActive() const { return active_; }

    QSize sizeHint() const override { return {20, 20}; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QColor color_{Qt::green};
    bool active_ = false;
};

}  // namespace quorix
