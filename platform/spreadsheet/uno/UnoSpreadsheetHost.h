#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/spreadsheet/Spreadsheet.h"

namespace quorix {

// The display an office shows its windows on, as its environment names it.
struct OfficeDisplay {
    std::string x;        // DISPLAY, in its normal form
    std::string wayland;  // WAYLAND_DISPLAY
    static OfficeDisplay FromProcess();
    bool operator==(const OfficeDisplay&) const = default;
};

struct UnoOfficeOptions {
    // Name of the pipe the office accepts UNO connections on. Pipes are per
    // user: a program that runs in each session of a user names its pipe
    // for the session's display.
    std::string pipeName = "quorix";
    // The program run when no office answers.
    std::filesystem::path soffice;
    // A profile folder for the office; empty: the user's own profile, so a
    // running office of the user is the one we reach.
    std::filesystem::path userInstallation;
    // The session's display. An office whose environment names another
    // display belongs to another session of the user (its operator sees
    // it, ours does not) and is never used: the office of the user's profile
    // runs there, and a second office of that profile cannot run, so this
    // session's office runs with `ownProfile` on the pipe `pipeName`-own.
    OfficeDisplay display = OfficeDisplay::FromProcess();
    // Empty: an office of another session is a start error.
    std::filesystem::path ownProfile;
    // Start without a display (tests, servers).
    bool headless = false;
    // Load workbooks hidden; the operator's workbooks are visible.
    bool hidden = false;
    // How long one connect() waits for the pipe once no soffice of ours
    // runs any more (it handed the request to the user's running office).
    std::chrono::milliseconds startTimeout{10000};
    // How long one connect() waits at most while the soffice it ran still
    // runs: a cold start with a new profile on a slow or busy machine takes
    // longer than startTimeout. An office still starting after it is waited
    // for again by the next connect() instead of being run a second time.
    std::chrono::milliseconds startLimit{60000};
};

// The LibreOffice backend: attaches to the office over our accept pipe; when
// nothing answers, runs soffice with that pipe, which either starts the office
// or hands the request to the office the user already runs, and waits for
// the pipe: while that soffice runs at most startLimit, after it ended
// startTimeout. A start that fails or is not answered in time, or that
// reaches only an office of another session, throws SpreadsheetStartError. The office outlives this object,
// as a user's spreadsheet application does.
class UnoSpreadsheetHost final : public SpreadsheetHost {
  public:
    explicit UnoSpreadsheetHost(UnoOfficeOptions options);
    ~UnoSpreadsheetHost() override;
    UnoSpreadsheetHost(const UnoSpreadsheetHost&) = delete;
    UnoSpreadsheetHost& operator=(const UnoSpreadsheetHost&) = delete;

    SpreadsheetConnection connect() override;
    bool starting() const override;

    // Ends the office when this host started it (tests and tools): asks it
    // to terminate, waits up to `bound` for the process and kills its
    // process group after that. False when there was nothing of ours to end.
    bool terminateOffice(std::chrono::milliseconds bound);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorix
