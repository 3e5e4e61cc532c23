#include "ui/devicedialog/SectionInfoWindow.h"

#include <QPointer>
#include <memory>

#include "ui/widgets/TInfoWind.h"

namespace quorix {

void UseInfoWindow(QWidget& owner, std::function<void(const std::string&)>& show,
                   std::function<void()>& close) {
    // Both calls reach the same window; it dies with its owner, and the
    // guarded pointer notices that.
    auto window = std::make_shared<QPointer<TInfoWind>>();
    show = [&owner, window](const std::string& text) {
        if (!*window) *window = new TInfoWind(&owner);
        (*window)->SetTexts(QString::fromStdString(text), QString());
        (*window)->show();
    };
    close = [window] {
        if (*window) (*window)->close();
    };
}

}  // namespace quorix
