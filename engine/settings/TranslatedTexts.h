#pragma once

// The data module's user texts (targets, request kinds, error texts of the
// device rows), translated when the data module is made and again when the
// operator changes the language.

#include <array>
#include <string>

#include "engine/device/RequestKeys.h"
#include "engine/settings/Translator.h"
#include "platform/files/AtomicFile.h"
#include "platform/spreadsheet/SpreadsheetError.h"

namespace quorix {

struct tTranslatedTexts {
    std::string StrExcel, StrTxt, StrSchalter;
    std::array<std::string, 4> StrAnforder;    // by tAnforderFkt
    std::array<std::string, 5> StrMwZielAppl;  // by tMwZielAppl
    std::string StrBetaetigung;
    std::string StrErrXls, StrErrXlsVorlage, StrErrXlsDatei, StrErrTxtDatei;
    std::string StrErrAntUSB, StrErrFM2TR, StrErrBlueDatRec, StrErrNotAssigned;
    std::string StrErrSenderOff, StrErrGeraetOff, StrErrGeraetOffLong, StrErrSteute;
    std::string StrError, StrErrMaxMin, StrErrPortNotOpen;
    // The spreadsheet output's refusals and failures: another value is being
    // written; the application did not answer within "%1" seconds; its list
    // of open workbooks cannot be read; a barcode's template cannot be
    // opened now; a barcode that names no template.
    std::string StrXlsBusy, StrXlsNoAnswer, StrXlsNoList, StrXlsNotNow, StrBadBarcode;
    // A value not typed: one of the program's own windows is active (its
    // keys would go there), a request key is still held down (its grab
    // would take them), or the keys could not be typed.
    std::string StrKeybdOwnWindow, StrKeybdKeyHeld, StrKeybdFailed;
    // A value the emulated box passed to no one.
    std::string StrErrBox;
    // A value or skip that waited behind another spreadsheet call and whose
    // device set was built again before it could run, or whose message was
    // still queued when its set was taken apart.
    std::string StrNotDeliveredRebuilt;
    // A value for which the spreadsheet walk had no free cell left: the
    // measuring cycle ended without it.
    std::string StrXlsNoFreeCell;
    // The refusals of the spreadsheet host and of the office by their kind;
    // "%1", "%2" stand for the failure's details. Empty for Other (the
    // application's own words, shown as they are).
    std::array<std::string, kSpreadsheetReasonCount> StrXlsReason;
    // The spreadsheet output's general errors: no connection (before the
    // reason), no workbook active for incoming inspection, the template a
    // barcode names does not exist (before the path).
    std::string StrXlsConnectError, StrXlsNoTable, StrXlsNoTemplate;
    // A file not read or written, by the step that failed (FileFailure):
    // "%1" the file, "%2" the system's error text.
    std::array<std::string, kFileFailureSteps> StrFileFailure;
    // The text file's own refusals: no file chosen; a name that is no file
    // and a path outside the folders text files may go to ("%1": the path);
    // a line cut short whose start could not be taken out again.
    std::string StrTxtNoFile, StrTxtNotAFile, StrTxtOutside, StrTxtPartStays;
    // Request-key captions by key index (entry 0 unused); the source texts
    // among them are translated.
    std::array<std::string, kLastRequestKey + 1> TastenCaption;

    void Translate(const tTranslator& translator);
    // Caption of request key 1 to 16 in the language of the last Translate
    // ("F5", "Page Up"); "?" for any other index (a key index read from a
    // station file is not checked).
    std::string TasteText(int idx) const;
    // A file's failure in this language: the step and the file, then the
    // system's error text as it is.
    std::string FileFailureText(const FileFailure& failure) const;
};

// The texts in the program's source language (no language chosen).
const tTranslatedTexts& SourceLanguageTexts();

}  // namespace quorix
