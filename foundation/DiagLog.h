#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace quorix {

// The diagnostic trace: lines shown in the diagnostic window while
// `Diagnose` is on and appended to the daily log file while `DoLog` is on.
// Every thread may write; the window receives its lines on the main thread.
class DiagLog {
public:
    static DiagLog& instance();

    std::atomic<bool> Diagnose{false};
    std::atomic<bool> Detail{false};
    std::atomic<bool> DoLog{false};

    // Only while Diagnose: as AddLog.
    void Add(std::string_view text);
    // Only while Diagnose and Detail: as AddLog.
    void AddDetail(std::string_view text);
    // Only while Diagnose: an empty window line.
    void AddCRLF();
    // Window line, then log line.
    void AddLog(std::string_view text);
    void AddDebug(std::string_view text) { AddLog(text); }
    // Only while Diagnose: a window line.
    void AddToMemo(std::string_view text);
    // Only while DoLog: a log file line; true when it was handed on.
    bool AppendToLog(std::string_view text);
};

// The single instance every subsystem writes through.
inline DiagLog& FrmDiag() { return DiagLog::instance(); }

}  // namespace quorix
