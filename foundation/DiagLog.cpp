/*
 * Keeps the diagnostic log. Each line goes to an in-memory queue for a window on the main loop
 * and, when logging is on, to a background writer thread that appends it to one file per calendar
 * day. WindowQueue collects stamped lines from any thread and posts at most one pending drain to
 * the attached MainLoop, which hands the lines to the sink. Writer owns a bounded queue, a thread
 * started by the first AppendToLog, and a count of dropped lines that is reported in the file once
 * a write succeeds. shutdown stops the writer within a time bound, and the destructor detaches the
 * window first.
 */
#include "foundation/DiagLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "foundation/CodePage.h"
#include "foundation/FormatSettings.h"
#include "foundation/ProgramFolders.h"

namespace quorix {
namespace {

// Beyond this many waiting lines a caller's line is dropped rather than
// letting a stalled disk grow the queue without end.
constexpr std::size_t kMaxQueuedLogLines = 100'000;
// Beyond this count the oldest window lines are discarded, whereas the log queue refuses new
// lines.
constexpr std::size_t kMaxQueuedWindowLines = 100'000;

// Retries on EINTR and after partial writes; a zero-length or failed write ends with false.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool sameDay(const LocalTime& a, const LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

// The DiagLog and every posted drain task share this queue, so a drain still pending keeps it
// alive.
struct DiagLog::WindowQueue : std::enable_shared_from_this<WindowQueue> {
    std::mutex mutex;
    std::deque<std::string> lines;
    MainLoop* loop = nullptr;
    DiagWindowSink* sink = nullptr;
    bool drainPosted = false;

    void push(std::string line) {
        std::lock_guard lock(mutex);
        if (lines.size() >= kMaxQueuedWindowLines) lines.pop_front();
        lines.push_back(std::move(line));
        // drainPosted keeps at most one drain task pending however many lines arrive; drain clears
        // the flag.
        if (loop && !drainPosted) {
            drainPosted = true;
            // Posted under the lock so detach cannot free the loop meanwhile.
            loop->post([self = shared_from_this()] { self->drain(); });
        }
    }

    // Main thread.
    void drain() {
        // Swaps the lines out under the lock and delivers them after releasing it, so appendLine
        // can log again without blocking on this mutex. Without a sink the lines stay queued for a
        // later attach or for takeWindowLines.
        std::deque<std::string> taken;
        DiagWindowSink* target = nullptr;
        {
            std::lock_guard lock(mutex);
            drainPosted = false;
            target = sink;
            if (target) taken.swap(lines);
        }
        for (const auto& line : taken) target->appendLine(line);
    }
};

// DiagLog and the writer thread share this state through shared_ptr. The queue and the four flags
// are guarded by mutex, and changed is signalled whenever the queue, busy, stopping or finished
// changes.
struct DiagLog::Writer {
    struct Entry {
        LocalTime time;
        std::string bytes;  // ANSI code page, with CR LF
    };

    explicit Writer(std::function<std::string()> folder) : dataFolder(std::move(folder)) {}

    std::function<std::string()> dataFolder;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Entry> queue;
    bool started = false;
    bool stopping = false;
    bool busy = false;
    bool finished = false;
    std::thread thread;
    // Incremented by callers under the lock and by the writer thread outside it, which is why it
    // is atomic.
    std::atomic<std::uint64_t> dropped{0};
    std::uint64_t droppedNoted = 0;  // writer thread only

    bool push(Entry entry) {
        std::lock_guard lock(mutex);
        // Once shutdown has begun, or when the queue is full, the line is counted as dropped
        // instead of being queued.
        if (stopping || queue.size() >= kMaxQueuedLogLines) {
            ++dropped;
            return false;
        }
        queue.push_back(std::move(entry));
        changed.notify_all();
        return true;
    }

    // Takes the whole queue at once and writes it with the lock released, while busy tells
    // flushLog that a taken batch is still being written. The loop ends only when stopping is set
    // and the queue is empty, so lines queued before shutdown are still written.
    static void run(const std::shared_ptr<Writer>& self) {
        std::unique_lock lock(self->mutex);
        for (;;) {
            self->changed.wait(lock, [&] { return self->stopping || !self->queue.empty(); });
            if (self->queue.empty()) break;
            std::deque<Entry> batch;
            batch.swap(self->queue);
            self->busy = true;
            lock.unlock();
            self->writeBatch(batch);
            lock.lock();
            self->busy = false;
            self->changed.notify_all();
        }
        self->finished = true;
        self->changed.notify_all();
    }

    // Lines of one calendar day go to one file in one append.
    void writeBatch(const std::deque<Entry>& batch) {
        // Example: a batch with lines at 23:59 and 00:01 makes two appends, one to each day's
        // file.
        std::size_t i = 0;
        while (i < batch.size()) {
            std::size_t end = i + 1;
            while (end < batch.size() && sameDay(batch[end].time, batch[i].time)) ++end;
            std::string bytes;
            // The note about lost lines goes at the head of the first group written after any
            // drops. It counts as noted only if that append succeeds, and a failed append adds its
            // own lines to dropped.
            const std::uint64_t lost = dropped.load() - droppedNoted;
            if (lost > 0)
                bytes =
                    utf8ToAnsi(logLine(batch[i].time, std::to_string(lost) + " diagnostic lines were lost")) +
                    "\r\n";
            for (std::size_t k = i; k < end; ++k) bytes += batch[k].bytes;
            if (appendToFile(logFileName(dataFolder(), batch[i].time), bytes))
                droppedNoted += lost;
            else
                dropped += end - i;
            i = end;
        }
    }

    // Opens the file for each append with O_APPEND so each call adds to the end; an error on close
    // also counts as a failure.
    static bool appendToFile(const std::string& name, std::string_view bytes) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ec);
        const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        const bool ok = writeAll(fd, bytes);
        return ::close(fd) == 0 && ok;
    }
};

DiagLog& DiagLog::instance() {
    // The process-wide log uses the real clock and the user folder, which is looked up each time a
    // batch is written.
    static DiagLog log(systemClock(), [] { return GetUserDir(); });
    return log;
}

DiagLog::DiagLog(const Clock& clock, std::function<std::string()> dataFolder)
    : clock_(clock),
      window_(std::make_shared<WindowQueue>()),
      writer_(std::make_shared<Writer>(std::move(dataFolder))) {}

// Detaches first so that no drain reaches a sink after destruction, then stops the writer with the
// default bound.
DiagLog::~DiagLog() {
    detachWindow();
    shutdown();
}

void DiagLog::Add(std::string_view text) {
    if (Diagnose) AddLog(text);
}

void DiagLog::AddDetail(std::string_view text) {
    if (Diagnose && Detail) AddLog(text);
}

// Adds an empty line to the window only; nothing goes to the file.
void DiagLog::AddCRLF() {
    if (Diagnose) window_->push(std::string());
}

void DiagLog::AddLog(std::string_view text) {
    AddToMemo(text);
    AppendToLog(text);
}

void DiagLog::AddToMemo(std::string_view text) {
    if (!Diagnose) return;
    // Control characters become markers, so each entry stays on one line in the window.
    window_->push(windowStamp(clock_.localNow()) + " " + escapeControlChars(text));
}

// The time is taken before the line is queued, so the file and its date follow when the line was
// logged, not when it is written.
bool DiagLog::AppendToLog(std::string_view text) {
    if (!DoLog) return false;
    const LocalTime now = clock_.localNow();
    {
        std::lock_guard lock(writer_->mutex);
        // Starts the thread at most once and never after shutdown; the thread holds its own
        // shared_ptr to the Writer.
        if (!writer_->started && !writer_->stopping) {
            writer_->started = true;
            writer_->thread = std::thread([w = writer_] { Writer::run(w); });
        }
    }
    return writer_->push(Writer::Entry{now, utf8ToAnsi(logLine(now, text)) + "\r\n"});
}

void DiagLog::attachWindow(MainLoop& loop, DiagWindowSink& sink) {
    std::lock_guard lock(window_->mutex);
    window_->loop = &loop;
    window_->sink = &sink;
    // Lines logged before the window was attached are delivered by a single drain.
    if (!window_->lines.empty() && !window_->drainPosted) {
        window_->drainPosted = true;
        loop.post([q = window_] { q->drain(); });
    }
}

void DiagLog::detachWindow() {
    std::lock_guard lock(window_->mutex);
    window_->loop = nullptr;
    window_->sink = nullptr;
}

std::vector<std::string> DiagLog::takeWindowLines() {
    std::lock_guard lock(window_->mutex);
    std::vector<std::string> out(std::make_move_iterator(window_->lines.begin()),
                                 std::make_move_iterator(window_->lines.end()));
    window_->lines.clear();
    return out;
}

// Returns true only when, within the bound, the queue is empty and no batch is being written; once
// the thread has finished, the queue must still be empty. A writer that never started and has an
// empty queue returns true at once.
bool DiagLog::flushLog(std::chrono::milliseconds bound) {
    std::unique_lock lock(writer_->mutex);
    return writer_->changed.wait_for(lock, bound, [&] {
        return (writer_->queue.empty() && !writer_->busy) || writer_->finished;
    }) && writer_->queue.empty();
}

// Sets stopping even when the thread never started, so a later AppendToLog neither starts the
// thread nor queues the line.
void DiagLog::shutdown(std::chrono::milliseconds bound) {
    std::unique_lock lock(writer_->mutex);
    writer_->stopping = true;
    writer_->changed.notify_all();
    if (!writer_->thread.joinable()) return;
    const bool done = writer_->changed.wait_for(lock, bound, [&] { return writer_->finished; });
    std::thread thread = std::move(writer_->thread);
    lock.unlock();
    // A writer stuck on a dead disk is left behind; it owns its state, so
    // it may finish whenever the disk answers.
    if (done)
        thread.join();
    else
        thread.detach();
}

std::uint64_t DiagLog::droppedLines() const {
    return writer_->dropped.load();
}

std::string DiagLog::escapeControlChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char marker[8];
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32) {
            // Example: CR LF becomes [#$0D][#$0A]; marker holds the seven characters plus the
            // terminator.
            std::snprintf(marker, sizeof marker, "[#$%02X]", code);
            out += marker;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DiagLog::windowStamp(const LocalTime& t) {
    const char sep = formatSettings().timeSeparator;
    char buf[48];
    // The milliseconds follow the seconds after the same locale time separator, and the date parts
    // are always separated by dots.
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d %02d%c%02d%c%02d%c%03d", t.year, t.month, t.day, t.hour,
                  sep, t.minute, sep, t.second, sep, t.millisecond);
    return buf;
}

std::string DiagLog::logLine(const LocalTime& t, std::string_view text) {
    const FormatSettings fs = formatSettings();
    std::string line = fs.formatShortDate(t);
    // Exactly at midnight the date-time text has no time part.
    if (t.hour != 0 || t.minute != 0 || t.second != 0 || t.millisecond != 0)
        line += " " + fs.formatLongTime(t);
    // Device texts may hold CR LF: escaped as in the window, so a gauge's
    // answer can never start a line of its own in the file.
    return line + " " + escapeControlChars(text);
}

std::string DiagLog::logFileName(const std::string& dataFolder, const LocalTime& t) {
    char name[32];
    // The modulo keeps each field within its width so the name fits the buffer; the name is the
    // day's date as eight digits under LOG/.
    std::snprintf(name, sizeof name, "LOG/%04d%02d%02d.LOG", t.year % 10000, t.month % 100, t.day % 100);
    std::string folder = dataFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace quorix
