#pragma once

#include <string>

namespace quorix {

// The diagnostic window as the log sees it. The user interface implements it
// with its memo; appendLine() is only ever called on the main thread, with
// lines in the order of the calls that made them.
class DiagWindowSink {
  public:
    virtual ~DiagWindowSink() = default;
    // One finished line: time stamp, blank, escaped text; or an empty line.
    virtual void appendLine(const std::string& line) = 0;
};

}  // namespace quorix
