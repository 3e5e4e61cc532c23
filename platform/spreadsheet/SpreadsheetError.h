#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorix {

// Why a spreadsheet call failed, so that the output can say it in the
// operator's language by its kind (this layer has no language); what() is
// the English text for the log. Other: the application's own words, shown
// as they are.
enum class SpreadsheetReason {
    Other,
    // A call of the same caller is still waiting for its answer.
    CallPending,
    // The host is ending and takes no more calls.
    ConnectionEnded,
    // The caller gave the call up (the operator's cancel, the program's end).
    GivenUp,
    // A call given up earlier still holds the application.
    GivenUpNoAnswerSince,
    // The office's refusals; the details name what was refused.
    // The office refused a call (its own message is in what()).
    CallFailed,
    // A sheet name the office does not take (detail: the name).
    BadSheetName,
    CellHasComment,
    // A cell outside the sheet (details: row, column).
    CellOutsideSheet,
    // No sheet or workbook of that number (detail: the number).
    NoSuchSheet,
    NoSuchWorkbook,
    WorkbookNeverSaved,
    // A file name without a spreadsheet format, a file that opens as no
    // workbook, a path that is no usable file name (detail: the file).
    NoFormatForFileName,
    NotAWorkbook,
    BadFileName,
    // The office could not be started (detail: the program), ended during
    // its start, did not answer within the start's bound (detail: seconds).
    CannotRun,
    EndedDuringStart,
    NoAnswerAtStart,
    // The only office reached shows its windows on another display: it
    // belongs to another session of the user (detail: our display).
    OtherSession,
};
// Number of reasons, for tables by reason.
inline constexpr std::size_t kSpreadsheetReasonCount =
    static_cast<std::size_t>(SpreadsheetReason::OtherSession) + 1;

// Any failure of a spreadsheet call: the application is gone, a workbook was
// closed under us, a file cannot be opened, a cell is outside the sheet. The
// output catches it where it happens, logs the text and releases its objects.
class SpreadsheetError : public std::runtime_error {
  public:
    explicit SpreadsheetError(const std::string& what, SpreadsheetReason reason = SpreadsheetReason::Other,
                              std::vector<std::string> details = {})
        : std::runtime_error(what), reason_(reason), details_(std::move(details)) {}
    SpreadsheetReason reason() const { return reason_; }
    // What the operator's text puts in for "%1", "%2", ...
    const std::vector<std::string>& details() const { return details_; }

  private:
    SpreadsheetReason reason_;
    std::vector<std::string> details_;
};

// The application was not running and could not be started (the program is
// missing, it ended during its start or did not answer within the host's
// bound). Trying again at once would only block the caller once more.
class SpreadsheetStartError : public SpreadsheetError {
  public:
    using SpreadsheetError::SpreadsheetError;
};

// A call the application did not answer within the caller's bound, or a
// later call refused while that one still holds the application. Carries
// the bound, so that the operator's text can be said in their language.
class SpreadsheetNoAnswerError : public SpreadsheetError {
  public:
    SpreadsheetNoAnswerError(const std::string& what, long long boundSeconds)
        : SpreadsheetError(what), boundSeconds_(boundSeconds) {}
    long long boundSeconds() const { return boundSeconds_; }

  private:
    long long boundSeconds_;
};

}  // namespace quorix
