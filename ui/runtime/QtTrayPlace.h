#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

#include "ui/runtime/TrayPlace.h"

class QSystemTrayIcon;

namespace quorix {

// The tray icon as a QSystemTrayIcon, made when first shown. A left click
// calls `onLeftClick`; other clicks do nothing.
class QtTrayPlace final : public TrayPlace {
  public:
    QtTrayPlace(QIcon icon, QString toolTip, std::function<void()> onLeftClick);
    ~QtTrayPlace() override;
    QtTrayPlace(const QtTrayPlace&) = delete;
    QtTrayPlace& operator=(const QtTrayPlace&) = delete;

    bool available() const override;
    void showIcon() override;
    void hideIcon() override;
    bool iconVisible() const override;

  private:
    QIcon icon_;
    QString toolTip_;
    std::function<void()> onLeftClick_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace quorix
