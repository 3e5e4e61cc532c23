#pragma once

// The device list menu's items about the program itself: the autostart
// entries, the language, the readme, the maker's web page and the
// diagnostic window.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QUrl;
class QWidget;

namespace quorix {

class DesktopOpener;
class TFrmMainBig;
struct FileFailure;

class ProgramItems {
  public:
    explicit ProgramItems(TFrmMainBig& window);
    ~ProgramItems();
    ProgramItems(const ProgramItems&) = delete;
    ProgramItems& operator=(const ProgramItems&) = delete;

    // Where the readme and the web page are opened; the desktop's opener
    // (which says when nothing opened them) unless given.
    void setOpenUrl(std::function<bool(const QUrl&)> open) { openUrl_ = std::move(open); }
    // The program file the autostart entry starts (the running program
    // unless given).
    void setProgramFile(std::string programFile) { programFile_ = std::move(programFile); }
    // The diagnostic window the "Diagnose" item shows.
    void setDiagWindow(QWidget* diag) { diagWindow_ = diag; }

    // The autostart items: a click on "Minimiert" or "Desktop" (`desktop`)
    // toggles it and clears the other; none: only the entries and check
    // marks are brought in line (opening the submenu). An entry that cannot
    // be written leaves the marks as the entries on disk say, and a click
    // tells the operator.
    void Autostart(std::optional<bool> desktop);
    // The autostart check marks from the entries present (window creation).
    void ReadAutostart();
    void Language();
    // The readme item names the file of the language chosen.
    void ReadmeCaption();
    // Opens the readme; says so when neither the program folder nor its
    // Setup folder has it.
    void Readme();
    void WebPage();
    void Diagnosis();

  private:
    std::string programFile() const;
    bool openUrl(const QUrl& url);
    void showAutostartOnDisk(const std::string& base);
    // "File not saved" in the operator's language where the data module is
    // missing.
    std::string saveFailureText(const std::string& path, const FileFailure& why) const;

    TFrmMainBig& w_;
    std::function<bool(const QUrl&)> openUrl_;
    std::unique_ptr<DesktopOpener> opener_;
    std::string programFile_;
    QWidget* diagWindow_ = nullptr;
};

}  // namespace quorix
