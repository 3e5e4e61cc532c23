#pragma once

#include <stdexcept>
#include <string>

namespace quorix {

// Failures the caller's own state explains (not the application's words):
// the output says them in the operator's language by their kind; what() is
// the English text for the log.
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
};

// Any failure of a spreadsheet call: the application is gone, a workbook was
// closed under us, a file cannot be opened, a cell is outside the sheet. The
// output catches it where it happens, logs the text and releases its objects.
class SpreadsheetError : public std::runtime_error {
  public:
    explicit SpreadsheetError(const std::string& what, SpreadsheetReason reason = SpreadsheetReason::Other)
        : std::runtime_error(what), reason_(reason) {}
    SpreadsheetReason reason() const { return reason_; }

  private:
    SpreadsheetReason reason_;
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
