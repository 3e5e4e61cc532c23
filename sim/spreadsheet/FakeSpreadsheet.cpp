/*
 * Stands in for a spreadsheet application in memory. FakeSpreadsheet owns one shared State;
 * connect() starts it or attaches to it and hands out a FakeApp, which opens books from stored
 * file content and hands out FakeWorkbook and FakeWorksheet handles. Each handle holds shared
 * pointers to the State, its Book and its Sheet, so closing a book or quitting is seen by every
 * handle through the closed and running flags. Calls that change something pass State::check,
 * where a test can make the next calls of one kind fail, or stall one of them until release() is
 * called from another thread.
 */
#include "sim/spreadsheet/FakeSpreadsheet.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/spreadsheet/CellInput.h"
#include "platform/spreadsheet/SpreadsheetError.h"

namespace quorix {

namespace {

struct Sheet {
    std::string name;
    std::map<CellPos, FakeCell> cells;
};

// closed is set by close() and quit(); handles keep the Book alive after that and check the flag
// before each call.
struct Book {
    std::string name;
    std::filesystem::path file;
    std::vector<std::shared_ptr<Sheet>> sheets;
    std::shared_ptr<Sheet> activeSheet;
    CellPos activeCell;
    bool closed = false;
};

// Only A to Z are folded, so "DATA" equals "data" while other bytes must match exactly; lengths
// must match first.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Files are keyed by absolute, lexically normalised path, so "dir/../a.xlsx" and "a.xlsx" in the
// current directory name the same entry; links are not resolved.
std::string key(const std::filesystem::path& file) {
    return std::filesystem::absolute(file).lexically_normal().string();
}

}  // namespace

struct FakeSpreadsheet::State {
    bool running = false;
    bool visible = false;
    std::string decimalSeparator = ".";
    // Remaining failures per kind, used up by check().
    std::map<FakeSpreadsheetFault, int> faults;
    // Saved or test-supplied content, keyed by key().
    std::map<std::string, FakeBookContent> files;
    std::vector<std::shared_ptr<Book>> books;
    // The active book, or null when none is open.
    std::shared_ptr<Book> active;
    // Counts template opens across all templates, for numbering the new books' names.
    int untitled = 0;
    int failingStarts = 0;
    int startAttempts = 0;

    // A stalled call, and the cells written, are seen from the test's thread
    // while the application's own thread calls in.
    mutable std::mutex stallMutex;
    std::condition_variable stallReleased;
    std::optional<FakeSpreadsheetFault> stallKind;
    int stallSkip = 0;
    bool stalling = false;  // a call waits for release()
    std::vector<std::string> written;

    // Only one call stalls per stallNext, since the kind is cleared when it fires. With skip 2 the
    // first two matching calls pass and the third waits.
    void stallIfChosen(FakeSpreadsheetFault fault) {
        std::unique_lock lock(stallMutex);
        if (stallKind != fault) return;
        if (stallSkip-- > 0) return;
        stallKind.reset();
        stalling = true;
        // Bounded so that a failing test cannot hang its binary.
        stallReleased.wait_for(lock, std::chrono::seconds(60), [&] { return !stalling; });
        // Reset after a timeout too, so stalling() reads false once the call goes on.
        stalling = false;
    }

    void check(FakeSpreadsheetFault fault, const char* what) {
        // The stall comes first, so a stalled call can still fail after release. failNext(kind, 2)
        // makes the next two checks of that kind throw and the third pass.
        stallIfChosen(fault);
        auto it = faults.find(fault);
        if (it != faults.end() && it->second > 0) {
            --it->second;
            // As the office's refused calls come: by their kind, the
            // office's words for the log.
            throw SpreadsheetError(std::string("simulated failure: ") + what, SpreadsheetReason::CallFailed);
        }
    }

    std::shared_ptr<Book> load(FakeBookContent content) {
        auto book = std::make_shared<Book>();
        // A book with no sheets gets one empty "Sheet1".
        if (content.empty()) content.push_back(FakeSheetContent{"Sheet1", {}});
        // Cells are copied, so edits reach the files map only through saveAs.
        for (auto& s : content) book->sheets.push_back(std::make_shared<Sheet>(Sheet{s.name, s.cells}));
        // The first sheet starts active, and the new book becomes the application's active book.
        book->activeSheet = book->sheets.front();
        books.push_back(book);
        active = book;
        return book;
    }

    FakeBookContent contentOf(const std::filesystem::path& file) const {
        // Stored content wins; a real file on disk with nothing stored opens as an empty book;
        // anything else throws. The error_code overload keeps the filesystem query from throwing
        // its own exception.
        if (auto it = files.find(key(file)); it != files.end()) return it->second;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return {};
        throw SpreadsheetError("cannot open " + file.string() + ": no such file");
    }
};

namespace {

using State = FakeSpreadsheet::State;

void checkOpen(const Book& book) {
    if (book.closed) throw SpreadsheetError("the workbook " + book.name + " was closed");
}

// Rows and columns count from 1 up to kMaxRow and kMaxColumn inclusive.
void checkCell(CellPos pos) {
    if (pos.row < 1 || pos.row > FakeSpreadsheet::kMaxRow || pos.column < 1 ||
        pos.column > FakeSpreadsheet::kMaxColumn) {
        throw SpreadsheetError("cell row " + std::to_string(pos.row) + ", column " +
                               std::to_string(pos.column) + " is outside the sheet");
    }
}

class FakeWorksheet final : public Worksheet {
  public:
    FakeWorksheet(std::shared_ptr<State> state, std::shared_ptr<Book> book, std::shared_ptr<Sheet> sheet)
        : state_(std::move(state)), book_(std::move(book)), sheet_(std::move(sheet)) {}

    std::string name() const override { return live().name; }
    // live() comes before the fault check, so a closed book reports that rather than a simulated
    // failure.
    void rename(std::string_view name) override {
        Sheet& s = live();
        state_->check(FakeSpreadsheetFault::Write, "rename");
        if (name.empty()) throw SpreadsheetError("a sheet name cannot be empty");
        for (const auto& other : book_->sheets) {
            // The sheet itself is skipped, so changing only the case of its own name is allowed.
            if (other != sheet_ && equalsIgnoringAsciiCase(other->name, name)) {
                throw SpreadsheetError("a sheet named " + std::string(name) + " exists already");
            }
        }
        s.name = std::string(name);
    }
    void activate() override {
        live();
        state_->check(FakeSpreadsheetFault::Activate, "sheet activate");
        book_->activeSheet = sheet_;
    }

    CellValue value(CellPos pos) const override {
        const FakeCell* c = find(pos);
        return c ? c->value : CellValue{};
    }
    std::string text(CellPos pos) const override {
        const CellValue v = value(pos);
        if (const auto* s = std::get_if<std::string>(&v)) return *s;
        if (const auto* d = std::get_if<double>(&v)) {
            // The shortest text that reads back as the same number, "." as separator.
            char buffer[32];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, *d).ptr;
            return std::string(buffer, end);
        }
        // An empty cell, or any other kind of value, gives empty text.
        return {};
    }
    // setValue leaves the reading of the input to interpretCellInput; setText stores text as
    // given, and empty text clears the value.
    void setValue(CellPos pos, std::string_view input) override { write(pos, interpretCellInput(input)); }
    void setText(CellPos pos, std::string_view text) override {
        write(pos, text.empty() ? CellValue{} : CellValue{std::string(text)});
    }

    void setNumberFormat(CellPos pos, std::string_view code) override {
        live();
        checkCell(pos);
        state_->check(FakeSpreadsheetFault::Write, "number format");
        // Creates the cell entry if needed; cells never touched report "General".
        sheet_->cells[pos].numberFormat = std::string(code);
    }
    std::string numberFormat(CellPos pos) const override {
        const FakeCell* c = find(pos);
        return c ? c->numberFormat : "General";
    }

    std::optional<std::string> comment(CellPos pos) const override {
        const FakeCell* c = find(pos);
        // An empty comment counts as none, so addComment may replace it.
        if (!c || !c->comment || c->comment->empty()) return std::nullopt;
        return c->comment;
    }
    void addComment(CellPos pos, std::string_view text) override {
        live();
        checkCell(pos);
        state_->check(FakeSpreadsheetFault::Comment, "add comment");
        FakeCell& c = sheet_->cells[pos];
        if (c.comment && !c.comment->empty()) throw SpreadsheetError("the cell has a comment already");
        c.comment = std::string(text);
    }
    void deleteComment(CellPos pos) override {
        live();
        checkCell(pos);
        state_->check(FakeSpreadsheetFault::Comment, "delete comment");
        // Deleting on a cell with no entry changes nothing and creates no entry.
        if (auto it = sheet_->cells.find(pos); it != sheet_->cells.end()) it->second.comment.reset();
    }

    void activateCell(CellPos pos) override {
        live();
        checkCell(pos);
        state_->check(FakeSpreadsheetFault::Activate, "cell activate");
        // Activating a cell also makes its sheet the book's active sheet.
        book_->activeSheet = sheet_;
        book_->activeCell = pos;
    }

  private:
    // A handle stays usable only while its book is open and its sheet is still listed in the book.
    Sheet& live() const {
        checkOpen(*book_);
        if (std::find(book_->sheets.begin(), book_->sheets.end(), sheet_) == book_->sheets.end()) {
            throw SpreadsheetError("the sheet is gone");
        }
        return *sheet_;
    }
    // Reads go through live() and checkCell but not check(), so worksheet reads are never made to
    // fail or stall.
    const FakeCell* find(CellPos pos) const {
        live();
        checkCell(pos);
        auto it = sheet_->cells.find(pos);
        return it == sheet_->cells.end() ? nullptr : &it->second;
    }
    void write(CellPos pos, CellValue v) {
        live();
        checkCell(pos);
        // The fault check comes before logging, so a failed write leaves no entry in written.
        state_->check(FakeSpreadsheetFault::Write, "cell write");
        {
            std::lock_guard lock(state_->stallMutex);
            // Logged under stallMutex because the test reads it from its own thread; writing 1.5
            // to row 2, column 3 of "Sheet1" logs "Sheet1 R2C3=1.5".
            state_->written.push_back(sheet_->name + " R" + std::to_string(pos.row) + "C" +
                                      std::to_string(pos.column) + "=" + shown(v));
        }
        sheet_->cells[pos].value = std::move(v);
    }
    static std::string shown(const CellValue& v) {
        if (const auto* d = std::get_if<double>(&v)) {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, *d);
            return std::string(buf, r.ptr);
        }
        if (const auto* t = std::get_if<std::string>(&v)) return *t;
        return {};
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<Book> book_;
    std::shared_ptr<Sheet> sheet_;
};

class FakeWorkbook final : public Workbook {
  public:
    FakeWorkbook(std::shared_ptr<State> state, std::shared_ptr<Book> book)
        : state_(std::move(state)), book_(std::move(book)) {}

    std::string name() const override {
        checkOpen(*book_);
        return book_->name;
    }
    std::filesystem::path path() const override {
        checkOpen(*book_);
        return book_->file;
    }
    int sheetCount() const override {
        checkOpen(*book_);
        return static_cast<int>(book_->sheets.size());
    }
    std::unique_ptr<Worksheet> sheet(int index) const override {
        checkOpen(*book_);
        // Sheets are numbered from 1.
        if (index < 1 || index > sheetCount()) {
            throw SpreadsheetError("there is no sheet " + std::to_string(index));
        }
        return wrap(book_->sheets[static_cast<std::size_t>(index - 1)]);
    }
    std::unique_ptr<Worksheet> findSheet(std::string_view name) const override {
        checkOpen(*book_);
        for (const auto& s : book_->sheets) {
            if (equalsIgnoringAsciiCase(s->name, name)) return wrap(s);
        }
        return nullptr;
    }
    std::unique_ptr<Worksheet> addSheet() override {
        checkOpen(*book_);
        state_->check(FakeSpreadsheetFault::Write, "add sheet");
        // Starts at count + 1 and skips names taken in any case: with "Sheet1" and "Sheet3" it
        // tries Sheet3, then takes Sheet4.
        for (int n = sheetCount() + 1;; ++n) {
            const std::string candidate = "Sheet" + std::to_string(n);
            if (!findSheet(candidate)) {
                book_->sheets.push_back(std::make_shared<Sheet>(Sheet{candidate, {}}));
                return wrap(book_->sheets.back());
            }
        }
    }
    void activate() override {
        checkOpen(*book_);
        state_->check(FakeSpreadsheetFault::Activate, "workbook activate");
        state_->active = book_;
    }
    void save() override {
        checkOpen(*book_);
        // Books opened from a template have no file until saveAs.
        if (book_->file.empty()) throw SpreadsheetError("the workbook " + book_->name + " was never saved");
        saveAs(book_->file);
    }
    void saveAs(const std::filesystem::path& file) override {
        checkOpen(*book_);
        // The content is snapshotted into files under the path's key; the book then takes that
        // path and its file name.
        state_->check(FakeSpreadsheetFault::Save, "save");
        FakeBookContent content;
        for (const auto& s : book_->sheets) content.push_back(FakeSheetContent{s->name, s->cells});
        state_->files[key(file)] = std::move(content);
        book_->file = file;
        book_->name = file.filename().string();
    }
    void close() override {
        checkOpen(*book_);
        // Every handle on this book throws from now on; the active book falls back to the last one
        // still open.
        book_->closed = true;
        std::erase(state_->books, book_);
        if (state_->active == book_) state_->active = state_->books.empty() ? nullptr : state_->books.back();
    }

  private:
    std::unique_ptr<Worksheet> wrap(std::shared_ptr<Sheet> s) const {
        return std::make_unique<FakeWorksheet>(state_, book_, std::move(s));
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<Book> book_;
};

class FakeApp final : public Spreadsheet {
  public:
    explicit FakeApp(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::string decimalSeparator() const override {
        alive();
        return state_->decimalSeparator;
    }
    int workbookCount() const override {
        alive();
        state_->check(FakeSpreadsheetFault::WorkbookList, "workbook count");
        return static_cast<int>(state_->books.size());
    }
    std::unique_ptr<Workbook> workbook(int index) const override {
        alive();
        state_->check(FakeSpreadsheetFault::WorkbookList, "workbook");
        // Workbooks are numbered from 1 in opening order.
        if (index < 1 || index > static_cast<int>(state_->books.size())) {
            throw SpreadsheetError("there is no workbook " + std::to_string(index));
        }
        return std::make_unique<FakeWorkbook>(state_, state_->books[static_cast<std::size_t>(index - 1)]);
    }
    std::unique_ptr<Workbook> openFromTemplate(const std::filesystem::path& templateFile) override {
        alive();
        state_->check(FakeSpreadsheetFault::Open, "open template");
        auto book = state_->load(state_->contentOf(templateFile));
        // Template books are named by stem and the shared count: "report.xltx" gives "report1", a
        // second template open "report2". Their file stays empty, so save() throws until saveAs.
        book->name = templateFile.stem().string() + std::to_string(++state_->untitled);
        return std::make_unique<FakeWorkbook>(state_, book);
    }
    std::unique_ptr<Workbook> open(const std::filesystem::path& file) override {
        alive();
        state_->check(FakeSpreadsheetFault::Open, "open");
        // A book already open from the same path is made active and returned, not loaded again.
        for (const auto& b : state_->books) {
            if (!b->file.empty() && key(b->file) == key(file)) {
                state_->active = b;
                return std::make_unique<FakeWorkbook>(state_, b);
            }
        }
        auto book = state_->load(state_->contentOf(file));
        book->file = file;
        book->name = file.filename().string();
        return std::make_unique<FakeWorkbook>(state_, book);
    }
    std::optional<ActiveCell> activeCell() const override {
        alive();
        if (!state_->active) return std::nullopt;
        const auto& book = state_->active;
        // Hands out a worksheet handle on the active book's active sheet together with that book's
        // active cell.
        return ActiveCell{std::make_unique<FakeWorksheet>(state_, book, book->activeSheet), book->activeCell};
    }
    void setVisible(bool visible) override {
        // The fault check comes before alive(), so a Show failure is used up even after the
        // application has ended.
        state_->check(FakeSpreadsheetFault::Show, "show");
        alive();
        state_->visible = visible;
    }

  private:
    void alive() const {
        if (!state_->running) throw SpreadsheetError("the spreadsheet application has ended");
    }
    std::shared_ptr<State> state_;
};

}  // namespace

FakeSpreadsheet::FakeSpreadsheet() : state_(std::make_shared<State>()) {}
FakeSpreadsheet::~FakeSpreadsheet() = default;

SpreadsheetConnection FakeSpreadsheet::connect() {
    // The Connect fault applies whether or not the application is running. Each start from stopped
    // counts as an attempt, failed ones too, and reach tells whether this call started it.
    state_->check(FakeSpreadsheetFault::Connect, "connect");
    SpreadsheetReach reach = SpreadsheetReach::Attached;
    if (!state_->running) {
        ++state_->startAttempts;
        if (state_->failingStarts > 0) {
            --state_->failingStarts;
            throw SpreadsheetStartError("simulated failure: the application did not start");
        }
        state_->running = true;
        reach = SpreadsheetReach::Started;
    }
    return SpreadsheetConnection{std::make_unique<FakeApp>(state_), reach};
}

void FakeSpreadsheet::failNext(FakeSpreadsheetFault fault, int times) {
    // Replaces any remaining count for that kind rather than adding to it.
    state_->faults[fault] = times;
}

void FakeSpreadsheet::stallNext(FakeSpreadsheetFault kind, int skip) {
    std::lock_guard lock(state_->stallMutex);
    state_->stallKind = kind;
    state_->stallSkip = skip;
}

bool FakeSpreadsheet::stalling() const {
    std::lock_guard lock(state_->stallMutex);
    return state_->stalling;
}

void FakeSpreadsheet::release() {
    {
        std::lock_guard lock(state_->stallMutex);
        // Also clears a stall not yet fired, so release() cancels one as well as freeing one.
        state_->stallKind.reset();
        state_->stalling = false;
    }
    state_->stallReleased.notify_all();
}

std::vector<std::string> FakeSpreadsheet::cellsWritten() const {
    std::lock_guard lock(state_->stallMutex);
    return state_->written;
}

void FakeSpreadsheet::failStart(int times) {
    state_->failingStarts = times;
}

int FakeSpreadsheet::startAttempts() const {
    return state_->startAttempts;
}

void FakeSpreadsheet::quit() {
    // Closing each book makes held handles throw; with running false, FakeApp calls throw until
    // connect() starts it again. Stored files survive.
    for (auto& b : state_->books) b->closed = true;
    state_->books.clear();
    state_->active.reset();
    state_->running = false;
    state_->visible = false;
}

void FakeSpreadsheet::addFile(const std::filesystem::path& file, FakeBookContent content) {
    state_->files[key(file)] = std::move(content);
}

bool FakeSpreadsheet::hasFile(const std::filesystem::path& file) const {
    return state_->files.count(key(file)) > 0;
}

FakeBookContent FakeSpreadsheet::fileContent(const std::filesystem::path& file) const {
    auto it = state_->files.find(key(file));
    if (it == state_->files.end()) throw SpreadsheetError("no such file: " + file.string());
    return it->second;
}

void FakeSpreadsheet::setDecimalSeparator(std::string separator) {
    state_->decimalSeparator = std::move(separator);
}
bool FakeSpreadsheet::visible() const {
    return state_->visible;
}
bool FakeSpreadsheet::running() const {
    return state_->running;
}

}  // namespace quorix
