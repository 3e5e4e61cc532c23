/*
 * Fills tTranslatedTexts from a translator. Translate passes each German source text through the
 * translator and builds the per-reason and per-step tables by walking their arrays and mapping
 * each index back to its enum. SourceLanguageTexts keeps one set made with tIdentityTranslator.
 * FileFailureText and TasteText only read the tables that the last Translate filled, and they find
 * empty strings if Translate has not run.
 */
#include "engine/settings/TranslatedTexts.h"

namespace quorix {

namespace {

// The source text of a refusal of the spreadsheet host or the office; null
// for Other.
const char* ReasonSource(SpreadsheetReason reason) {
    // Other, and any value without a case, returns null, which Translate stores as an empty entry.
    switch (reason) {
        case SpreadsheetReason::CallPending:
            return "~ein anderer Aufruf der Tabellenkalkulation wartet noch auf ihre Antwort";
        case SpreadsheetReason::ConnectionEnded:
            return "~die Verbindung zur Tabellenkalkulation ist beendet";
        case SpreadsheetReason::GivenUp:
            return "~der Aufruf der Tabellenkalkulation wurde abgebrochen";
        case SpreadsheetReason::GivenUpNoAnswerSince:
            return "~der Aufruf der Tabellenkalkulation wurde abgebrochen; sie hat seitdem nicht geantwortet";
        case SpreadsheetReason::CallFailed:
            return "~der Aufruf der Tabellenkalkulation ist fehlgeschlagen";
        case SpreadsheetReason::BadSheetName:
            return "~ungültiger Name für ein Tabellenblatt: %1";
        case SpreadsheetReason::CellHasComment:
            return "~die Zelle hat schon einen Kommentar";
        case SpreadsheetReason::CellOutsideSheet:
            return "~Zeile %1, Spalte %2 liegt außerhalb des Tabellenblatts";
        case SpreadsheetReason::NoSuchSheet:
            return "~es gibt kein Tabellenblatt %1";
        case SpreadsheetReason::NoSuchWorkbook:
            return "~es gibt keine Arbeitsmappe %1";
        case SpreadsheetReason::WorkbookNeverSaved:
            return "~die Arbeitsmappe wurde nie gespeichert";
        case SpreadsheetReason::NoFormatForFileName:
            return "~kein Tabellenformat für den Dateinamen %1";
        case SpreadsheetReason::NotAWorkbook:
            return "~%1 kann nicht als Arbeitsmappe geöffnet werden";
        case SpreadsheetReason::BadFileName:
            return "~kein verwendbarer Dateiname: %1";
        case SpreadsheetReason::CannotRun:
            return "~die Tabellenkalkulation %1 kann nicht gestartet werden";
        case SpreadsheetReason::EndedDuringStart:
            return "~die Tabellenkalkulation hat sich während des Starts beendet";
        case SpreadsheetReason::NoAnswerAtStart:
            return "~die Tabellenkalkulation hat beim Start nicht innerhalb von %1 s geantwortet";
        case SpreadsheetReason::OtherSession:
            return "~die Tabellenkalkulation läuft in einer anderen Sitzung, nicht auf dem Bildschirm %1";
        case SpreadsheetReason::Other:
            break;
    }
    return nullptr;
}

// The source text of a file's failure by its step; null for None.
const char* FileStepSource(FileFailure::Step step) {
    // None, and any step without a case, returns null. That empty entry makes FileFailureText show
    // the failure's own text.
    switch (step) {
        case FileFailure::Step::Create:
            return "~%1 kann nicht angelegt werden: %2";
        case FileFailure::Step::Write:
            return "~%1 kann nicht geschrieben werden: %2";
        case FileFailure::Step::Flush:
            return "~%1 kann nicht auf den Datenträger gebracht werden: %2";
        case FileFailure::Step::Close:
            return "~%1 kann nicht geschlossen werden: %2";
        case FileFailure::Step::Replace:
            return "~%1 kann nicht ersetzt werden: %2";
        case FileFailure::Step::Open:
            return "~%1 kann nicht geöffnet werden: %2";
        case FileFailure::Step::Read:
            return "~%1 kann nicht gelesen werden: %2";
        case FileFailure::Step::NoFolder:
            return "~der Ordner für %1 fehlt";
        case FileFailure::Step::None:
            break;
    }
    return nullptr;
}

}  // namespace

void tTranslatedTexts::Translate(const tTranslator& translator) {
    // Every text of the table goes to the translator with the same context "_".
    auto tr = [&](std::string_view source) { return translator.Translate(source, "_"); };
    StrExcel = tr("~Excel");
    StrTxt = tr("~Textdatei");
    StrSchalter = tr("~Schalter");
    // Entries follow tAnforderFkt's order. "-" has no leading "~", so any translator that keeps
    // unmarked texts returns it unchanged.
    StrAnforder = {tr("-"), tr("~Taste"), tr("~Schalter"), tr("~Timer")};
    StrMwZielAppl = {tr("-"), tr("~Excel"), tr("~Textdatei"), tr("~Tastaturcode"),
                     tr("~Virtuelle Interfacebox")};
    StrBetaetigung = tr("~Betätigung");
    StrErrXls = tr("~Excel?");
    StrErrXlsVorlage = tr("~Excel-Vorlage?");
    StrErrXlsDatei = tr("~Excel-Datei?");
    StrErrTxtDatei = tr("~Text-Datei?");
    StrErrAntUSB = tr("~Tarvoplug fehlt");
    StrErrFM2TR = tr("~FM2 fehlt");
    StrErrBlueDatRec = tr("~Wexelplug fehlt");
    StrErrNotAssigned = tr("~Nicht zugewiesen");
    StrErrSenderOff = tr("~Sender ausgeschaltet");
    StrErrGeraetOff = tr("~Geraet antwortet nicht");
    StrErrGeraetOffLong = tr("~Messgerät antwortet nicht. Bitte in Messmodus zurückkehren (Menü verlassen).");
    StrErrSteute = tr("~Steute-Stick fehlt");
    StrErrPortNotOpen = tr("~Port nicht geöffnet");
    // Assigned rather than translated, so it reads "ERR" in every language.
    StrError = "ERR";
    StrErrMaxMin = tr("~ERR Max/Min");
    StrXlsBusy = tr("~ein anderer Wert wird gerade in die Tabelle geschrieben");
    // The "%1" stays in the text so that WithDetails can fill in the seconds later.
    StrXlsNoAnswer = tr("~die Tabellenkalkulation hat nicht innerhalb von %1 s geantwortet");
    StrXlsNoList = tr("~die Liste der offenen Arbeitsmappen kann nicht gelesen werden");
    StrXlsNotNow = tr("~Die Vorlage kann jetzt nicht geöffnet werden:");
    StrBadBarcode = tr("~Ungültiger Barcode:");
    StrKeybdOwnWindow = tr("~Nicht getippt: ein Fenster des Programms ist aktiv");
    StrKeybdKeyHeld = tr("~Nicht getippt: eine Anforderungstaste wird noch gehalten");
    StrKeybdFailed = tr("~Nicht getippt");
    StrErrBox = tr("~Wert nicht an die Interfacebox übergeben");
    StrNotDeliveredRebuilt = tr("~Nicht übertragen: die Geräteliste wurde inzwischen neu aufgebaut");
    StrXlsNoFreeCell = tr("~Nicht übertragen: keine freie Zelle mehr");
    // Each index is cast to SpreadsheetReason, so the array's order is the enum's order.
    // Translating again overwrites every entry, including the empty one for Other.
    for (std::size_t i = 0; i < StrXlsReason.size(); ++i) {
        const char* source = ReasonSource(static_cast<SpreadsheetReason>(i));
        StrXlsReason[i] = source != nullptr ? tr(source) : std::string();
    }
    StrXlsConnectError = tr("~Fehler beim Verbinden mit Excel:");
    StrXlsNoTable = tr("~Keine Excel-Tabelle geladen");
    StrXlsNoTemplate = tr("~Vorlage existiert nicht:");
    // Same scheme by FileFailure::Step, which leaves the None entry empty.
    for (std::size_t i = 0; i < StrFileFailure.size(); ++i) {
        const char* source = FileStepSource(static_cast<FileFailure::Step>(i));
        StrFileFailure[i] = source != nullptr ? tr(source) : std::string();
    }
    StrTxtNoFile = tr("~keine Textdatei gewählt");
    StrTxtNotAFile = tr("~keine Datei: %1");
    StrTxtOutside = tr("~außerhalb des Datenordners und der gewählten Ordner: %1");
    StrTxtPartStays = tr("~ein Teil der Zeile bleibt in der Datei");
    // Entries outside kFirstRequestKey to kLastRequestKey stay as they were. Captions that are not
    // source texts are copied without going through the translator.
    for (int i = kFirstRequestKey; i <= kLastRequestKey; ++i) {
        const tTasteDef& key = TastenDefTable[static_cast<std::size_t>(i)];
        TastenCaption[static_cast<std::size_t>(i)] = key.IsSourceText() ? tr(key.s) : std::string(key.s);
    }
}

const tTranslatedTexts& SourceLanguageTexts() {
    // A function-local static is built once, on the first call; the language makes its
    // initialisation thread-safe, and every later call shares it.
    static const tTranslatedTexts texts = [] {
        tTranslatedTexts t;
        t.Translate(tIdentityTranslator{});
        return t;
    }();
    return texts;
}

std::string tTranslatedTexts::FileFailureText(const FileFailure& failure) const {
    // Example: a Read failure gives "%1 kann nicht gelesen werden: %2" in the source language,
    // with the file in place of %1 and the system's text in place of %2.
    const std::string& text = StrFileFailure[static_cast<std::size_t>(failure.step)];
    if (text.empty()) return failure.text;
    return WithDetails(text, {failure.file, failure.systemText});
}

std::string tTranslatedTexts::TasteText(int idx) const {
    // The index may come unchecked from a station file, so any index that IsRequestKeyIndex
    // refuses gives "?" before the array is touched.
    if (!IsRequestKeyIndex(idx)) return "?";
    return TastenCaption[static_cast<std::size_t>(idx)];
}

}  // namespace quorix
