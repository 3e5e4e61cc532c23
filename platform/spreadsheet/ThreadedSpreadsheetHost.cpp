#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/spreadsheet/SpreadsheetError.h"

namespace quorix {

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// What the owner thread shares with the callers: its queue and the
// application host it alone calls.
struct Owner {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::shared_ptr<SpreadsheetHost> inner;
    // The number of the last call the owner thread has finished.
    std::atomic<std::uint64_t> doneSeq{0};
};

void ownerLoop(const std::shared_ptr<Owner>& owner, std::promise<void> finished) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(owner->mutex);
            owner->wake.wait(lock, [&] { return owner->stopping || !owner->tasks.empty(); });
            if (owner->tasks.empty()) break;
            task = std::move(owner->tasks.front());
            owner->tasks.pop_front();
        }
        task();
        // What the task held (an object of the application) is released
        // here, on the thread that owns the connection.
        task = nullptr;
    }
    owner->inner.reset();
    finished.set_value();
}

}  // namespace

struct ThreadedSpreadsheetHost::Core {
    ThreadedSpreadsheetOptions options;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::thread thread;
    std::future<void> finished;

    // The calling thread's side.
    SpreadsheetWait* wait = nullptr;
    bool pending = false;
    std::uint64_t nextSeq = 0;
    std::uint64_t stuckSeq = 0;
    std::string stuckReason;
    // The bound of the call given up when it ran out of time; 0 otherwise.
    long long stuckBoundSeconds = 0;

    bool post(std::function<void()> task) {
        {
            std::lock_guard lock(owner->mutex);
            if (owner->stopping) return false;
            owner->tasks.push_back(std::move(task));
        }
        owner->wake.notify_one();
        return true;
    }

    bool stuck() const { return stuckSeq > owner->doneSeq.load(); }

    // Hands an object of the application back to the owner thread.
    template <class T>
    void release(std::shared_ptr<T> object) {
        if (!object) return;
        post([object = std::move(object)] {});
    }

    // Why a wait ended without an answer.
    struct GivenUp {
        std::string reason;
        // The bound that ran out; 0 when the caller abandoned the call.
        long long boundSeconds = 0;
    };

    // What a call is refused with while a call given up before still
    // holds the application.
    [[noreturn]] void refuseWhileStuck() const {
        const std::string reason = stuckReason + "; it has not answered since";
        if (stuckBoundSeconds > 0) throw SpreadsheetNoAnswerError(reason, stuckBoundSeconds);
        throw SpreadsheetError(reason, SpreadsheetReason::GivenUpNoAnswerSince);
    }

    [[noreturn]] void giveUp(std::uint64_t seq, GivenUp why) {
        stuckSeq = seq;
        stuckReason = why.reason;
        stuckBoundSeconds = why.boundSeconds;
        if (why.boundSeconds > 0) throw SpreadsheetNoAnswerError(why.reason, why.boundSeconds);
        throw SpreadsheetError(why.reason, SpreadsheetReason::GivenUp);
    }

    // Waits for `result`; says why when the call is given up. It returns
    // rather than throws, so the pending mark and the waiting display end on
    // the ordinary way out: built at -O2, GCC 12 moved the mark's reset on
    // the unwinding path under the test of the waiting display, so a call
    // given up before it was shown as waiting (no wait set, or a bound
    // shorter than the display's delay) left every later call "pending".
    // `starting`, when given, says that the application is still coming up:
    // the bound does not end the wait meanwhile (the start has its own), and
    // runs in full after it.
    template <class R>
    [[nodiscard]] std::optional<GivenUp> await(std::future<R>& result, const SpreadsheetHost* starting) {
        SpreadsheetWait* const w = wait;
        bool shown = false;
        pending = true;
        struct End {
            Core& core;
            SpreadsheetWait* w;
            bool& shown;
            ~End() {
                core.pending = false;
                if (shown) w->waitingEnds();
            }
        } end{*this, w, shown};
        const Steady::time_point start = Steady::now();
        // The bound runs from the last moment the application was still
        // coming up: what the call does after the start gets all of it.
        Steady::time_point boundFrom = start;
        for (;;) {
            if (starting && starting->starting()) boundFrom = Steady::now();
            if (result.wait_for(w ? 5ms : 50ms) == std::future_status::ready) return std::nullopt;
            const auto waited = Steady::now() - start;
            if (w) {
                if (!shown && waited >= options.waitingShownAfter) {
                    shown = true;
                    w->waitingBegins();
                }
                w->pump();
                if (result.wait_for(0ms) == std::future_status::ready) return std::nullopt;
                if (w->abandoned()) return GivenUp{"the spreadsheet call was given up"};
            }
            if (starting && starting->starting()) boundFrom = Steady::now();
            if (Steady::now() - boundFrom >= options.callBound) {
                const auto seconds =
                    std::chrono::duration_cast<std::chrono::seconds>(options.callBound).count();
                return GivenUp{"the spreadsheet did not answer within " + std::to_string(seconds) + " s",
                               seconds};
            }
        }
    }

    // Runs `f` on the owner thread and waits for its result. `f` holds
    // everything it uses by value: a call given up still runs later.
    // `starting`: the application host `f` connects through (see await).
    template <class F>
    std::invoke_result_t<F&> run(F f, const SpreadsheetHost* starting = nullptr) {
        using R = std::invoke_result_t<F&>;
        if (pending)
            throw SpreadsheetError("another spreadsheet call is pending", SpreadsheetReason::CallPending);
        if (stuck()) refuseWhileStuck();
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
        std::future<R> result = task->get_future();
        const std::uint64_t seq = ++nextSeq;
        if (!post([task, seq, owner = std::weak_ptr<Owner>(owner)] {
                (*task)();
                if (auto o = owner.lock()) o->doneSeq.store(seq);
            }))
            throw SpreadsheetError("the spreadsheet connection has ended",
                                   SpreadsheetReason::ConnectionEnded);
        if (std::optional<GivenUp> failed = await(result, starting)) giveUp(seq, std::move(*failed));
        return result.get();
    }
};

namespace {

using Core = ThreadedSpreadsheetHost::Core;

class ThreadedWorksheet final : public Worksheet {
  public:
    ThreadedWorksheet(std::shared_ptr<Core> core, std::shared_ptr<Worksheet> inner)
        : core_(std::move(core)), inner_(std::move(inner)) {}
    ~ThreadedWorksheet() override { core_->release(std::move(inner_)); }
    ThreadedWorksheet(const ThreadedWorksheet&) = delete;
    ThreadedWorksheet& operator=(const ThreadedWorksheet&) = delete;

    std::string name() const override {
        return core_->run([i = inner_] { return i->name(); });
    }
    void rename(std::string_view name) override {
        core_->run([i = inner_, n = std::string(name)] { i->rename(n); });
    }
    void activate() override {
        core_->run([i = inner_] { i->activate(); });
    }
    CellValue value(CellPos pos) const override {
        return core_->run([i = inner_, pos] { return i->value(pos); });
    }
    std::string text(CellPos pos) const override {
        return core_->run([i = inner_, pos] { return i->text(pos); });
    }
    void setValue(CellPos pos, std::string_view input) override {
        core_->run([i = inner_, pos, t = std::string(input)] { i->setValue(pos, t); });
    }
    void setText(CellPos pos, std::string_view text) override {
        core_->run([i = inner_, pos, t = std::string(text)] { i->setText(pos, t); });
    }
    void setNumberFormat(CellPos pos, std::string_view code) override {
        core_->run([i = inner_, pos, c = std::string(code)] { i->setNumberFormat(pos, c); });
    }
    std::string numberFormat(CellPos pos) const override {
        return core_->run([i = inner_, pos] { return i->numberFormat(pos); });
    }
    std::optional<std::string> comment(CellPos pos) const override {
        return core_->run([i = inner_, pos] { return i->comment(pos); });
    }
    void addComment(CellPos pos, std::string_view text) override {
        core_->run([i = inner_, pos, t = std::string(text)] { i->addComment(pos, t); });
    }
    void deleteComment(CellPos pos) override {
        core_->run([i = inner_, pos] { i->deleteComment(pos); });
    }
    void activateCell(CellPos pos) override {
        core_->run([i = inner_, pos] { i->activateCell(pos); });
    }

  private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<Worksheet> inner_;
};

std::unique_ptr<Worksheet> wrapSheet(const std::shared_ptr<Core>& core, std::unique_ptr<Worksheet> sheet) {
    if (!sheet) return nullptr;
    return std::make_unique<ThreadedWorksheet>(core, std::shared_ptr<Worksheet>(std::move(sheet)));
}

class ThreadedWorkbook final : public Workbook {
  public:
    ThreadedWorkbook(std::shared_ptr<Core> core, std::shared_ptr<Workbook> inner)
        : core_(std::move(core)), inner_(std::move(inner)) {}
    ~ThreadedWorkbook() override { core_->release(std::move(inner_)); }
    ThreadedWorkbook(const ThreadedWorkbook&) = delete;
    ThreadedWorkbook& operator=(const ThreadedWorkbook&) = delete;

    std::string name() const override {
        return core_->run([i = inner_] { return i->name(); });
    }
    std::filesystem::path path() const override {
        return core_->run([i = inner_] { return i->path(); });
    }
    int sheetCount() const override {
        return core_->run([i = inner_] { return i->sheetCount(); });
    }
    std::unique_ptr<Worksheet> sheet(int index) const override {
        return wrapSheet(core_, core_->run([i = inner_, index] { return i->sheet(index); }));
    }
    std::unique_ptr<Worksheet> findSheet(std::string_view name) const override {
        return wrapSheet(core_, core_->run([i = inner_, n = std::string(name)] { return i->findSheet(n); }));
    }
    std::unique_ptr<Worksheet> addSheet() override {
        return wrapSheet(core_, core_->run([i = inner_] { return i->addSheet(); }));
    }
    void activate() override {
        core_->run([i = inner_] { i->activate(); });
    }
    void save() override {
        core_->run([i = inner_] { i->save(); });
    }
    void saveAs(const std::filesystem::path& file) override {
        core_->run([i = inner_, file] { i->saveAs(file); });
    }
    void close() override {
        core_->run([i = inner_] { i->close(); });
    }

  private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<Workbook> inner_;
};

std::unique_ptr<Workbook> wrapBook(const std::shared_ptr<Core>& core, std::unique_ptr<Workbook> book) {
    if (!book) return nullptr;
    return std::make_unique<ThreadedWorkbook>(core, std::shared_ptr<Workbook>(std::move(book)));
}

class ThreadedSpreadsheet final : public Spreadsheet {
  public:
    ThreadedSpreadsheet(std::shared_ptr<Core> core, std::shared_ptr<Spreadsheet> inner)
        : core_(std::move(core)), inner_(std::move(inner)) {}
    ~ThreadedSpreadsheet() override { core_->release(std::move(inner_)); }
    ThreadedSpreadsheet(const ThreadedSpreadsheet&) = delete;
    ThreadedSpreadsheet& operator=(const ThreadedSpreadsheet&) = delete;

    std::string decimalSeparator() const override {
        return core_->run([i = inner_] { return i->decimalSeparator(); });
    }
    int workbookCount() const override {
        return core_->run([i = inner_] { return i->workbookCount(); });
    }
    std::unique_ptr<Workbook> workbook(int index) const override {
        return wrapBook(core_, core_->run([i = inner_, index] { return i->workbook(index); }));
    }
    std::unique_ptr<Workbook> openFromTemplate(const std::filesystem::path& templateFile) override {
        return wrapBook(core_,
                        core_->run([i = inner_, templateFile] { return i->openFromTemplate(templateFile); }));
    }
    std::unique_ptr<Workbook> open(const std::filesystem::path& file) override {
        return wrapBook(core_, core_->run([i = inner_, file] { return i->open(file); }));
    }
    std::optional<ActiveCell> activeCell() const override {
        auto cell = core_->run([i = inner_] { return i->activeCell(); });
        if (!cell) return std::nullopt;
        return ActiveCell{wrapSheet(core_, std::move(cell->sheet)), cell->pos};
    }
    void setVisible(bool visible) override {
        core_->run([i = inner_, visible] { i->setVisible(visible); });
    }

  private:
    std::shared_ptr<Core> core_;
    std::shared_ptr<Spreadsheet> inner_;
};

}  // namespace

ThreadedSpreadsheetHost::ThreadedSpreadsheetHost(std::shared_ptr<SpreadsheetHost> inner,
                                                 ThreadedSpreadsheetOptions options)
    : core_(std::make_shared<Core>()) {
    core_->options = options;
    core_->owner->inner = std::move(inner);
    std::promise<void> finished;
    core_->finished = finished.get_future();
    core_->thread = std::thread(ownerLoop, core_->owner, std::move(finished));
}

ThreadedSpreadsheetHost::~ThreadedSpreadsheetHost() {
    {
        std::lock_guard lock(core_->owner->mutex);
        core_->owner->stopping = true;
    }
    core_->owner->wake.notify_all();
    // A call given up has shown that the application does not answer: its
    // thread is not waited for again (the program's end, say on a signal,
    // must not stand still for it).
    const auto bound = core_->stuck() ? std::chrono::milliseconds(0) : core_->options.stopBound;
    if (core_->finished.wait_for(bound) == std::future_status::ready) {
        core_->thread.join();
    } else {
        // The thread is caught in a call the application never answers; it
        // holds what it uses and ends with the process.
        core_->thread.detach();
    }
}

void ThreadedSpreadsheetHost::setWait(SpreadsheetWait* wait) {
    core_->wait = wait;
}

SpreadsheetConnection ThreadedSpreadsheetHost::connect() {
    // An application that is still coming up is waited for beyond the call
    // bound, as long as its host says so: the first value of a cold start
    // on a slow machine is written once it answers, not failed. The inner
    // host lives as long as the owner thread, which runs until this host
    // ends, never while one of its calls waits.
    SpreadsheetConnection c =
        core_->run([owner = core_->owner] { return owner->inner->connect(); }, core_->owner->inner.get());
    return SpreadsheetConnection{
        std::make_unique<ThreadedSpreadsheet>(core_, std::shared_ptr<Spreadsheet>(std::move(c.app))),
        c.reach};
}

bool ThreadedSpreadsheetHost::callPending() const {
    return core_->pending;
}

bool ThreadedSpreadsheetHost::stuck() const {
    return core_->stuck();
}

}  // namespace quorix
