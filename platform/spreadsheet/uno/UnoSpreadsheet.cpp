/*
 * Adapts an office suite's spreadsheet component, reached through UNO, to the Spreadsheet,
 * Workbook and Worksheet interfaces. makeSpreadsheet turns a component context into an UnoApp,
 * which lists the desktop's spreadsheet documents and loads files. Each document is handed out as
 * an UnoWorkbook, and each sheet as an UnoWorksheet that also carries its document's model,
 * because views, selections and number formats are reached through the model. Rows, columns and
 * indexes are 1-based at the interface and are shifted to UNO's 0-based ones here. Every public
 * method runs its body through guarded with a phrase naming the action, and the method's own
 * errors are thrown as SpreadsheetError with a reason and the values concerned.
 */
#include "platform/spreadsheet/uno/UnoSpreadsheet.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/i18n/LocaleData2.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/sheet/XSheetAnnotationShapeSupplier.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <rtl/uri.hxx>

#include "platform/spreadsheet/CellInput.h"
#include "platform/spreadsheet/uno/UnoText.h"

namespace quorix::uno {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using css::uno::UNO_SET_THROW;

namespace {

// The row and column go into the message and, in that order, into the reason's arguments: row 0,
// column 3 gives "cell row 0, column 3 is outside the sheet" with "0" and "3".
SpreadsheetError OutsideTheSheet(CellPos pos) {
    return SpreadsheetError("cell row " + std::to_string(pos.row) + ", column " + std::to_string(pos.column) +
                                " is outside the sheet",
                            SpreadsheetReason::CellOutsideSheet,
                            {std::to_string(pos.row), std::to_string(pos.column)});
}

// The SDK offers no initializer-list constructor outside the office's own build.
template <class T>
Sequence<T> sequence(std::initializer_list<T> items) {
    // Copies the listed items into a new Sequence; the count is narrowed to sal_Int32.
    return Sequence<T>(items.begin(), static_cast<sal_Int32>(items.size()));
}

// Builds one named argument for calls such as loading, storing or configuration access; the name
// is read as ASCII.
css::beans::PropertyValue property(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// The UTF-8 view is converted first; only ASCII letters are compared ignoring case, so "É" and "é"
// still differ.
bool equalsIgnoringAsciiCase(const OUString& a, std::string_view b) {
    return a.equalsIgnoreAsciiCase(toOUString(b));
}

// Number format codes are given in the English notation, as the output and
// the stored files know them.
css::lang::Locale englishLocale() {
    // US English with an empty variant, used both to look up and to add format codes, and as
    // officeLocale's last fallback.
    return css::lang::Locale("en", "US", OUString());
}

// "de-DE" or "de_DE.UTF-8" to a locale; empty parts stay empty.
css::lang::Locale localeOf(std::string tag) {
    // Drops any encoding or modifier: "de_DE.UTF-8" becomes "de_DE"; when neither "." nor "@"
    // occurs, find_first_of gives npos and the whole tag is kept.
    tag = tag.substr(0, tag.find_first_of(".@"));
    // The first "-" or "_" splits language from country: "de-DE" gives ("de", "DE"), while "en"
    // has no separator and keeps an empty country.
    const auto split = tag.find_first_of("-_");
    return css::lang::Locale(toOUString(tag.substr(0, split)),
                             toOUString(split == std::string::npos ? std::string() : tag.substr(split + 1)),
                             OUString());
}

Reference<css::frame::XController> controllerOf(const Reference<css::frame::XModel>& model) {
    // UNO_SET_THROW turns a document without a current controller (no view) into an exception
    // instead of a null reference, so callers use the result directly.
    return Reference<css::frame::XController>(model->getCurrentController(), UNO_SET_THROW);
}

// Holds the sheet for cell access and the model for everything kept at document or view level: the
// active sheet, the selection and the number format table.
class UnoWorksheet final : public Worksheet {
  public:
    UnoWorksheet(Reference<css::sheet::XSpreadsheet> sheet, Reference<css::frame::XModel> model)
        : sheet_(std::move(sheet)), model_(std::move(model)) {}

    std::string name() const override {
        return guarded("sheet name", [&] { return toUtf8(named()->getName()); });
    }
    void rename(std::string_view name) override {
        guarded("renaming the sheet", [&] {
            const OUString wanted = toOUString(name);
            // The name is read back after setting it, as that is the only sign of a refusal.
            named()->setName(wanted);
            // Calc ignores a name that is taken or not allowed instead of failing.
            if (named()->getName() != wanted) {
                // The comparison is exact, so any change Calc makes to the wanted text is reported
                // as a refusal as well.
                throw SpreadsheetError("the sheet cannot be named \"" + std::string(name) + "\"",
                                       SpreadsheetReason::BadSheetName, {std::string(name)});
            }
        });
    }
    void activate() override {
        // Needs the document's current view; the sheet becomes the active one in its own
        // document's window.
        guarded("activating the sheet", [&] { view()->setActiveSheet(sheet_); });
    }

    CellValue value(CellPos pos) const override {
        return guarded("reading a cell", [&]() -> CellValue {
            const auto c = cell(pos);
            // Empty cells give monostate, plain numbers a double, and text cells or any other type
            // the shown string.
            switch (c->getType()) {
                case css::table::CellContentType_EMPTY:
                    return std::monostate{};
                case css::table::CellContentType_VALUE:
                    return c->getValue();
                case css::table::CellContentType_FORMULA: {
                    sal_Int32 result = 0;
                    // For a formula, the type of its result decides: a numeric result returns the
                    // number, any other result (text or error) the string the cell shows.
                    Reference<css::beans::XPropertySet>(c, UNO_QUERY_THROW)
                        ->getPropertyValue("FormulaResultType2") >>= result;
                    if (result == css::sheet::FormulaResult::VALUE) return c->getValue();
                    return toUtf8(textOf(c)->getString());
                }
                default:
                    return toUtf8(textOf(c)->getString());
            }
        });
    }
    std::string text(CellPos pos) const override {
        // Works for every cell type, since a number or formula also has a shown text.
        return guarded("reading a cell text", [&] { return toUtf8(textOf(cell(pos))->getString()); });
    }
    void setValue(CellPos pos, std::string_view input) override {
        // interpretCellInput decides between number, text and empty; put then writes it without
        // ever making a formula.
        guarded("writing a cell", [&] { put(cell(pos), interpretCellInput(input)); });
    }
    void setText(CellPos pos, std::string_view text) override {
        guarded("writing a cell text",
                [&] { put(cell(pos), text.empty() ? CellValue{} : CellValue{std::string(text)}); });
    }

    void setNumberFormat(CellPos pos, std::string_view code) override {
        guarded("setting a number format", [&] {
            const auto formats = numberFormats();
            const OUString wanted = toOUString(code);
            // Looks the code up in this document's format table under US English; queryKey gives
            // -1 when it is absent and only then is it added, so repeated calls with one code
            // reuse one key.
            sal_Int32 key = formats->queryKey(wanted, englishLocale(), false);
            if (key == -1) key = formats->addNew(wanted, englishLocale());
            // The key is only meaningful within this document's table, which is why
            // numberFormats() comes from model_.
            Reference<css::beans::XPropertySet>(cell(pos), UNO_QUERY_THROW)
                ->setPropertyValue("NumberFormat", Any(key));
        });
    }
    std::string numberFormat(CellPos pos) const override {
        return guarded("reading a number format", [&] {
            sal_Int32 key = 0;
            // If the property holds no integer, key stays 0 and that entry of the table is read.
            Reference<css::beans::XPropertySet>(cell(pos), UNO_QUERY_THROW)
                ->getPropertyValue("NumberFormat") >>= key;
            OUString code;
            // The code is read back from the same document table the key belongs to.
            numberFormats()->getByKey(key)->getPropertyValue("FormatString") >>= code;
            return toUtf8(code);
        });
    }

    std::optional<std::string> comment(CellPos pos) const override {
        return guarded("reading a comment",
                       [&]() -> std::optional<std::string> { return commentOf(cell(pos)); });
    }
    void addComment(CellPos pos, std::string_view text) override {
        guarded("adding a comment", [&] {
            const auto c = cell(pos);
            // Calc would silently replace an existing comment; callers rely
            // on being told, as they choose between keeping and replacing.
            if (commentOf(c))
                throw SpreadsheetError("the cell has a comment already", SpreadsheetReason::CellHasComment);
            // insertNew takes a sheet address rather than a cell, hence the address lookup.
            const auto address =
                Reference<css::sheet::XCellAddressable>(c, UNO_QUERY_THROW)->getCellAddress();
            annotations()->insertNew(address, toOUString(text));
            // Runs after insertion, because the caption shape only exists once the annotation
            // does.
            keepCaptionInOldFormat(c);
        });
    }
    void deleteComment(CellPos pos) override {
        guarded("deleting a comment", [&] {
            // cell() also checks the position, so an out-of-range cell throws even though nothing
            // would be removed.
            const auto address =
                Reference<css::sheet::XCellAddressable>(cell(pos), UNO_QUERY_THROW)->getCellAddress();
            const auto all = annotations();
            // Removal works by index, so the sheet's annotation list is searched for the one at
            // this cell's row and column; the first match is removed and the loop ends, and no
            // match leaves the sheet unchanged.
            Reference<css::container::XIndexAccess> list(all, UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < list->getCount(); ++i) {
                Reference<css::sheet::XSheetAnnotation> a(list->getByIndex(i), UNO_QUERY_THROW);
                const auto at = a->getPosition();
                if (at.Row == address.Row && at.Column == address.Column) {
                    all->removeByIndex(i);
                    return;
                }
            }
        });
    }

    void activateCell(CellPos pos) override {
        guarded("activating a cell", [&] {
            // The cell is fetched first so an invalid position throws before the view changes; the
            // sheet is made active, then selecting the cell makes it the active cell.
            const auto c = cell(pos);
            view()->setActiveSheet(sheet_);
            Reference<css::view::XSelectionSupplier>(controllerOf(model_), UNO_QUERY_THROW)->select(Any(c));
        });
    }

  private:
    // These helpers query the interfaces anew on each call; nothing is cached.
    Reference<css::container::XNamed> named() const { return {sheet_, UNO_QUERY_THROW}; }
    Reference<css::sheet::XSpreadsheetView> view() const { return {controllerOf(model_), UNO_QUERY_THROW}; }
    Reference<css::util::XNumberFormats> numberFormats() const {
        return Reference<css::util::XNumberFormatsSupplier>(model_, UNO_QUERY_THROW)->getNumberFormats();
    }
    Reference<css::sheet::XSheetAnnotations> annotations() const {
        return Reference<css::sheet::XSheetAnnotationsSupplier>(sheet_, UNO_QUERY_THROW)->getAnnotations();
    }
    // Calc puts a comment's caption to the right of its cell. For a cell at
    // the far right of the 256 columns of the .xls format (the book id sits
    // in column 256) the caption would lie outside them, and saving as .xls
    // drops such a comment; so its caption goes to the left of the cell.
    void keepCaptionInOldFormat(const Reference<css::table::XCell>& c) const {
        constexpr sal_Int32 kXlsColumns = 256;
        constexpr sal_Int32 kGap = 200;  // 1/100 mm
        const auto address = Reference<css::sheet::XCellAddressable>(c, UNO_QUERY_THROW)->getCellAddress();
        // address.Column is 0-based, so 256 and beyond are cells right of the .xls columns, which
        // are left alone.
        if (address.Column >= kXlsColumns) return;
        const auto annotation =
            Reference<css::sheet::XSheetAnnotationAnchor>(c, UNO_QUERY_THROW)->getAnnotation();
        const auto shape = Reference<css::sheet::XSheetAnnotationShapeSupplier>(annotation, UNO_QUERY_THROW)
                               ->getAnnotationShape();
        const auto caption = shape->getPosition();
        const auto size = shape->getSize();
        // The X position, on this cell's row, of the left edge of a 0-based column; left(256) is
        // thus the right edge of the last .xls column.
        const auto left = [&](sal_Int32 column) {
            css::awt::Point p;
            Reference<css::beans::XPropertySet>(sheet_->getCellByPosition(column, address.Row),
                                                UNO_QUERY_THROW)
                ->getPropertyValue("Position") >>= p;
            return p.X;
        };
        // A caption whose right edge stays within the .xls columns is left where Calc put it.
        if (caption.X + size.Width <= left(kXlsColumns)) return;
        css::awt::Point moved = caption;
        // Only X changes: the caption's right edge is put kGap left of the cell, clamped at 0. A
        // cell whose left edge is 50000 with a caption 4000 wide gives X = 50000 - 4000 - 200 =
        // 45800.
        moved.X = std::max<sal_Int32>(0, left(address.Column) - size.Width - kGap);
        shape->setPosition(moved);
    }
    static Reference<css::text::XText> textOf(const Reference<css::table::XCell>& c) {
        // The cell's text interface, used both to read the shown text and to write a plain string.
        return {c, UNO_QUERY_THROW};
    }
    static std::optional<std::string> commentOf(const Reference<css::table::XCell>& c) {
        const auto annotation =
            Reference<css::sheet::XSheetAnnotationAnchor>(c, UNO_QUERY_THROW)->getAnnotation();
        // Both a missing annotation and one with empty text give nullopt.
        if (!annotation.is()) return std::nullopt;
        const std::string text =
            toUtf8(Reference<css::text::XTextRange>(annotation, UNO_QUERY_THROW)->getString());
        if (text.empty()) return std::nullopt;
        return text;
    }
    Reference<css::table::XCell> cell(CellPos pos) const {
        // Calc's own check covers the far end of the sheet; the near end is
        // ours because a 0 would silently address the first row or column.
        if (pos.row < 1 || pos.column < 1) {
            throw OutsideTheSheet(pos);
        }
        try {
            // Shifts to 0-based and passes column before row: row 1, column 1 becomes (0, 0).
            return sheet_->getCellByPosition(pos.column - 1, pos.row - 1);
        } catch (const css::lang::IndexOutOfBoundsException&) {
            // Calc's own range error is turned into the same error as the check above, so callers
            // see one reason for both ends.
            throw OutsideTheSheet(pos);
        }
    }
    static void put(const Reference<css::table::XCell>& c, const CellValue& v) {
        if (const auto* d = std::get_if<double>(&v)) {
            c->setValue(*d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            // Set as a text, so a leading "=" never makes a formula.
            textOf(c)->setString(toOUString(*s));
        } else {
            // An empty formula clears the cell; this is the branch for monostate.
            c->setFormula(OUString());
        }
    }

    Reference<css::sheet::XSpreadsheet> sheet_;
    Reference<css::frame::XModel> model_;
};

// Keeps the document both as a spreadsheet document, for its sheets, and as a model, for URL, view
// and storing; the constructor throws if the document is not a model. hidden_ only affects
// activate().
class UnoWorkbook final : public Workbook {
  public:
    UnoWorkbook(Reference<css::sheet::XSpreadsheetDocument> doc, bool hidden)
        : doc_(std::move(doc)), model_(doc_, UNO_QUERY_THROW), hidden_(hidden) {}

    std::string name() const override {
        return guarded("workbook name", [&] {
            const OUString url = model_->getURL();
            // A never-saved document has an empty URL and is named by its window title instead.
            if (url.isEmpty())
                return toUtf8(Reference<css::frame::XTitle>(model_, UNO_QUERY_THROW)->getTitle());
            // The part after the last "/" is percent-decoded as UTF-8: ".../My%20Parts.xls" gives
            // "My Parts.xls".
            const OUString last = url.copy(url.lastIndexOf('/') + 1);
            return toUtf8(rtl::Uri::decode(last, rtl_UriDecodeWithCharset, RTL_TEXTENCODING_UTF8));
        });
    }
    std::filesystem::path path() const override {
        // The model's URL converted by systemPath.
        return guarded("workbook path", [&] { return systemPath(model_->getURL()); });
    }
    int sheetCount() const override {
        return guarded("counting sheets", [&] { return static_cast<int>(indexed()->getCount()); });
    }
    std::unique_ptr<Worksheet> sheet(int index) const override {
        return guarded("getting a sheet", [&]() -> std::unique_ptr<Worksheet> {
            const auto all = indexed();
            // With 3 sheets, sheet(3) reads 0-based index 2, while sheet(0) and sheet(4) throw
            // NoSuchSheet with the index given.
            if (index < 1 || index > all->getCount()) {
                throw SpreadsheetError("there is no sheet " + std::to_string(index),
                                       SpreadsheetReason::NoSuchSheet, {std::to_string(index)});
            }
            return wrap(Reference<css::sheet::XSpreadsheet>(all->getByIndex(index - 1), UNO_QUERY_THROW));
        });
    }
    std::unique_ptr<Worksheet> findSheet(std::string_view name) const override {
        return guarded("looking for a sheet", [&]() -> std::unique_ptr<Worksheet> {
            const auto all = doc_->getSheets();
            // Names are tried in the order getElementNames returns them, and the first match wins.
            for (const OUString& candidate : all->getElementNames()) {
                if (equalsIgnoringAsciiCase(candidate, name)) {
                    return wrap(
                        Reference<css::sheet::XSpreadsheet>(all->getByName(candidate), UNO_QUERY_THROW));
                }
            }
            return nullptr;
        });
    }
    std::unique_ptr<Worksheet> addSheet() override {
        return guarded("adding a sheet", [&]() -> std::unique_ptr<Worksheet> {
            const auto all = doc_->getSheets();
            // sal_Int16 because insertNewByName takes a short position; inserting at position
            // count puts the new sheet after the last.
            const sal_Int16 count = static_cast<sal_Int16>(indexed()->getCount());
            // Numbering starts at count + 1 and counts up past taken names, compared ignoring
            // case: with Sheet1, Sheet2 and Sheet4, Sheet4 is taken, so Sheet5 is added as the
            // fourth sheet.
            for (int n = count + 1;; ++n) {
                const std::string candidate = "Sheet" + std::to_string(n);
                if (!findSheet(candidate)) {
                    all->insertNewByName(toOUString(candidate), count);
                    return wrap(Reference<css::sheet::XSpreadsheet>(all->getByName(toOUString(candidate)),
                                                                    UNO_QUERY_THROW));
                }
            }
        });
    }
    void activate() override {
        guarded("activating the workbook", [&] {
            // The frame is always activated; its window is only raised for a visible office, and a
            // window that is not a top window is left as it is.
            const auto frame = controllerOf(model_)->getFrame();
            frame->activate();
            if (!hidden_) {
                Reference<css::awt::XTopWindow> top(frame->getContainerWindow(), UNO_QUERY);
                if (top.is()) top->toFront();
            }
        });
    }
    void save() override {
        guarded("saving the workbook", [&] {
            Reference<css::frame::XStorable> storable(model_, UNO_QUERY_THROW);
            // A document with no location, such as one never saved, cannot be stored in place and
            // gets this reason instead.
            if (!storable->hasLocation())
                throw SpreadsheetError("the workbook was never saved", SpreadsheetReason::WorkbookNeverSaved);
            storable->store();
        });
    }
    void saveAs(const std::filesystem::path& file) override {
        // Worked out before guarded, so an unknown extension fails with its own reason before
        // anything is stored.
        const OUString filter = filterFor(file);
        guarded("saving the workbook", [&] {
            // Overwrite replaces an existing file without asking; after storeAsURL the document
            // has its new location, so save() writes there.
            Reference<css::frame::XStorable>(model_, UNO_QUERY_THROW)
                ->storeAsURL(fileUrl(file), sequence({property("FilterName", Any(filter)),
                                                      property("Overwrite", Any(true))}));
        });
    }
    void close() override {
        guarded("closing the workbook",
                [&] { Reference<css::util::XCloseable>(model_, UNO_QUERY_THROW)->close(true); });
    }

  private:
    static OUString filterFor(const std::filesystem::path& file) {
        std::string ext = file.extension().string();
        // Only ASCII letters are lowered, so ".XLS" matches; extension() keeps the dot, and a name
        // without one gives an empty text that reaches the throw below.
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".xls") return "MS Excel 97";
        if (ext == ".xlt") return "MS Excel 97 Vorlage/Template";
        if (ext == ".xlsx") return "Calc MS Excel 2007 XML";
        if (ext == ".ods") return "calc8";
        if (ext == ".ots") return "calc8_template";
        throw SpreadsheetError("no spreadsheet format for the file name " + file.string(),
                               SpreadsheetReason::NoFormatForFileName, {file.string()});
    }
    Reference<css::container::XIndexAccess> indexed() const { return {doc_->getSheets(), UNO_QUERY_THROW}; }
    std::unique_ptr<Worksheet> wrap(Reference<css::sheet::XSpreadsheet> sheet) const {
        // Every sheet gets this workbook's model, so views and formats belong to the same
        // document.
        return std::make_unique<UnoWorksheet>(std::move(sheet), model_);
    }

    Reference<css::sheet::XSpreadsheetDocument> doc_;
    Reference<css::frame::XModel> model_;
    bool hidden_;
};

// The desktop is created from the context at construction; hidden_ is carried into every load and
// into every workbook.
class UnoApp final : public Spreadsheet {
  public:
    UnoApp(Reference<css::uno::XComponentContext> context, bool hidden)
        : context_(std::move(context)), desktop_(css::frame::Desktop::create(context_)), hidden_(hidden) {}

    std::string decimalSeparator() const override {
        return guarded("asking for the decimal separator", [&] {
            // Separator of the locale officeLocale chooses: "de-DE" gives ",", US English gives
            // ".".
            const auto data = css::i18n::LocaleData2::create(context_);
            return toUtf8(data->getLocaleItem(officeLocale()).decimalSeparator);
        });
    }
    int workbookCount() const override {
        // Counts spreadsheet documents only; other open components are skipped by documents().
        return guarded("listing workbooks", [&] { return static_cast<int>(documents().size()); });
    }
    std::unique_ptr<Workbook> workbook(int index) const override {
        return guarded("getting a workbook", [&] {
            const auto all = documents();
            // Same 1-based check as for sheets; the order is that of the desktop's enumeration.
            if (index < 1 || index > static_cast<int>(all.size())) {
                throw SpreadsheetError("there is no workbook " + std::to_string(index),
                                       SpreadsheetReason::NoSuchWorkbook, {std::to_string(index)});
            }
            return wrap(all[static_cast<std::size_t>(index - 1)]);
        });
    }
    std::unique_ptr<Workbook> openFromTemplate(const std::filesystem::path& templateFile) override {
        const OUString url = fileUrl(templateFile);
        // AsTemplate makes load open a new untitled document based on the file, rather than the
        // file itself.
        return guarded("opening the template", [&] { return load(url, true, templateFile); });
    }
    std::unique_ptr<Workbook> open(const std::filesystem::path& file) override {
        const OUString url = fileUrl(file);
        return guarded("opening the workbook", [&] {
            for (const auto& doc : documents()) {
                // An open document with exactly this URL is reused instead of loading a second
                // copy; the comparison is plain text, so the same file under a differently written
                // URL is loaded again.
                if (Reference<css::frame::XModel>(doc, UNO_QUERY_THROW)->getURL() == url) return wrap(doc);
            }
            return load(url, false, file);
        });
    }
    std::optional<ActiveCell> activeCell() const override {
        return guarded("finding the active cell", [&]() -> std::optional<ActiveCell> {
            Reference<css::frame::XModel> model(desktop_->getCurrentComponent(), UNO_QUERY);
            // No current component, or one that is not a spreadsheet, means there is no active
            // cell.
            if (!model.is() || !Reference<css::sheet::XSpreadsheetDocument>(model, UNO_QUERY).is()) {
                return std::nullopt;
            }
            const auto controller = controllerOf(model);
            Reference<css::sheet::XSpreadsheetView> view(controller, UNO_QUERY_THROW);
            Reference<css::sheet::XCellRangeAddressable> range(
                Reference<css::view::XSelectionSupplier>(controller, UNO_QUERY_THROW)->getSelection(),
                UNO_QUERY);
            // A selection that is not a cell range also gives none.
            if (!range.is()) return std::nullopt;
            const auto address = range->getRangeAddress();
            // The selection's top-left cell is reported 1-based: B3:D5 has StartRow 2 and
            // StartColumn 1 and gives CellPos{3, 2}.
            return ActiveCell{std::make_unique<UnoWorksheet>(view->getActiveSheet(), model),
                              CellPos{address.StartRow + 1, address.StartColumn + 1}};
        });
    }
    void setVisible(bool visible) override {
        guarded("showing the workbooks", [&] {
            // A document without a view makes controllerOf throw and ends the loop, with the
            // earlier documents already changed.
            for (const auto& doc : documents()) {
                Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
                const auto window = controllerOf(model)->getFrame()->getContainerWindow();
                if (window.is()) window->setVisible(visible);
            }
        });
    }

  private:
    std::vector<Reference<css::sheet::XSpreadsheetDocument>> documents() const {
        std::vector<Reference<css::sheet::XSpreadsheetDocument>> result;
        // Enumerated anew on each call, so indexes shift as documents open and close.
        const auto e = desktop_->getComponents()->createEnumeration();
        while (e->hasMoreElements()) {
            Reference<css::sheet::XSpreadsheetDocument> doc(e->nextElement(), UNO_QUERY);
            if (doc.is()) result.push_back(doc);
        }
        return result;
    }
    std::unique_ptr<Workbook> load(const OUString& url, bool asTemplate, const std::filesystem::path& file) {
        // Workbooks come from templates and scanned names: their macros never run.
        const auto args =
            sequence({property("Hidden", Any(hidden_)), property("AsTemplate", Any(asTemplate)),
                      property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE))});
        // "_blank" opens the file in a new frame; Hidden follows hidden_.
        const auto component = Reference<css::frame::XComponentLoader>(desktop_, UNO_QUERY_THROW)
                                   ->loadComponentFromURL(url, "_blank", 0, args);
        Reference<css::sheet::XSpreadsheetDocument> doc(component, UNO_QUERY);
        // A component that loaded but is not a spreadsheet is closed before the error, so it does
        // not stay open; a null result skips the close and only throws.
        if (!doc.is()) {
            if (Reference<css::util::XCloseable> closeable{component, UNO_QUERY}; closeable.is()) {
                closeable->close(true);
            }
            throw SpreadsheetError("cannot open " + file.string() + " as a workbook",
                                   SpreadsheetReason::NotAWorkbook, {file.string()});
        }
        return wrap(doc);
    }
    std::unique_ptr<Workbook> wrap(Reference<css::sheet::XSpreadsheetDocument> doc) const {
        // Hands the office's hidden setting on, so activate() knows whether to raise windows.
        return std::make_unique<UnoWorkbook>(std::move(doc), hidden_);
    }
    // The office formats numbers in its configured locale, or in the
    // session's when none is configured.
    css::lang::Locale officeLocale() const {
        const auto provider = css::configuration::theDefaultProvider::get(context_);
        // The configuration access takes its node path as a named value wrapped in an Any.
        const auto args = sequence({Any(property("nodepath", Any(OUString("/org.openoffice.Setup/L10N"))))});
        Reference<css::container::XNameAccess> node(
            provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess", args),
            UNO_QUERY_THROW);
        OUString tag;
        node->getByName("ooSetupSystemLocale") >>= tag;
        // A locale set in the office's own setup wins over the environment.
        if (!tag.isEmpty()) return localeOf(toUtf8(tag));
        // Tried in this order, skipping unset, empty, "C" and "POSIX": with LC_ALL unset and
        // LC_NUMERIC "de_DE.UTF-8", the result is ("de", "DE").
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const char* value = std::getenv(name);
            if (value && *value && std::string_view(value) != "C" && std::string_view(value) != "POSIX") {
                return localeOf(value);
            }
        }
        // Neither setup nor environment names a usable locale.
        return englishLocale();
    }

    Reference<css::uno::XComponentContext> context_;
    Reference<css::frame::XDesktop2> desktop_;
    bool hidden_;
};

}  // namespace

std::unique_ptr<Spreadsheet> makeSpreadsheet(const Reference<css::uno::XComponentContext>& remote,
                                             bool hidden) {
    // The UnoApp constructor creates the desktop on the remote context, so a failure there happens
    // within this guarded call under the phrase for connecting.
    return guarded("connecting to the office", [&]() -> std::unique_ptr<Spreadsheet> {
        return std::make_unique<UnoApp>(remote, hidden);
    });
}

}  // namespace quorix::uno
