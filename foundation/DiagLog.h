#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/DiagWindowSink.h"
#include "foundation/MainLoop.h"

namespace quorix {

// The diagnostic trace: lines shown in the diagnostic window while
// `Diagnose` is on and appended to the daily log file while `DoLog` is on.
// Every thread may write; the window receives its lines on the main thread.
//
// Calls never touch the file: each builds its lines at the moment of the call
// and queues them. One writer thread appends them to
// <data folder>/LOG/YYYYMMDD.LOG, so lines of all threads stay whole and a
// slow or blocked disk never stalls a device worker.
class DiagLog {
  public:
    static DiagLog& instance();

    // `dataFolder` gives the folder (ending in "/") under which LOG/ lives;
    // it is called on the writer thread.
    DiagLog(const Clock& clock, std::function<std::string()> dataFolder);
    ~DiagLog();
    DiagLog(const DiagLog&) = delete;
    DiagLog& operator=(const DiagLog&) = delete;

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

    // Window lines go to `sink` on the main thread of `loop`: a queued line
    // posts one drain task, which appends every line waiting. Both must stay
    // alive until detachWindow(). Call on the main thread.
    void attachWindow(MainLoop& loop, DiagWindowSink& sink);
    void detachWindow();
    // Without an attached window the lines wait here; the owner pulls them.
    std::vector<std::string> takeWindowLines();

    // Waits until every queued log line is written, at most `bound`.
    bool flushLog(std::chrono::milliseconds bound);
    // Writes what is queued (at most `bound`) and ends the writer thread.
    // Later log lines are dropped. Called by the destructor.
    void shutdown(std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
    // Lines dropped because the queue was full or the file could not be
    // written (the writer also notes a count in the file once it can).
    std::uint64_t droppedLines() const;

    // The window form of a text: control characters as "[#$hh]".
    static std::string escapeControlChars(std::string_view text);
    // "YYYY.MM.DD hh:nn:ss:zzz" with the program's time separator.
    static std::string windowStamp(const LocalTime& t);
    // The log file line without CR LF, in UTF-8.
    static std::string logLine(const LocalTime& t, std::string_view text);
    // "LOG/YYYYMMDD.LOG" below the data folder.
    static std::string logFileName(const std::string& dataFolder, const LocalTime& t);

  private:
    struct WindowQueue;
    struct Writer;

    const Clock& clock_;
    std::shared_ptr<WindowQueue> window_;
    std::shared_ptr<Writer> writer_;
};

// The single instance every subsystem writes through.
inline DiagLog& FrmDiag() {
    return DiagLog::instance();
}

}  // namespace quorix
