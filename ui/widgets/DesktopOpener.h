#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "engine/settings/HelpOpener.h"

namespace quorix {

class MessageBoxes;
class QtMessageBoxes;
class tTranslator;

// Hands a file or a web address to the desktop's opener ("xdg-open", found
// through PATH, started without a shell) and tells the operator when
// nothing showed it: a local file that is not there (at once), an opener
// that cannot be started, or one that ends with a failure (no browser, no
// application for the file; said when it ends). Without this the reason
// would reach only the opener's standard error.
//
// An opener still running when this goes is ended; what it started (a
// browser) stays.
class DesktopOpener final : public QObject, public tHelpOpener {
  public:
    // `boxes` null: Qt message boxes over the active window. `translator`
    // gives the texts' language when a message is shown; null from it: the
    // source texts without their "~".
    DesktopOpener(MessageBoxes* boxes, std::function<const tTranslator*()> translator,
                  QString program = QStringLiteral("xdg-open"));
    ~DesktopOpener() override;
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

    // `target`: an absolute file path or an address ("https://…"). False
    // when it was not handed on (a missing file, already said).
    bool Open(const std::string& target);
    bool OpenPage(const std::string& path) override { return Open(path); }

    // Openers started whose verdict has not come yet.
    int Pending() const { return pending_; }

  private:
    void tell(const std::string& target, tNotOpened why);

    MessageBoxes* boxes_;
    std::unique_ptr<QtMessageBoxes> ownBoxes_;
    std::function<const tTranslator*()> translator_;
    QString program_;
    int pending_ = 0;
};

}  // namespace quorix
