/*
 * Implements the barcode field's rules. A released key stores the cleaned code and restarts the
 * quiet time, the 200 ms tick blinks the label and uses the code once the field is quiet, and
 * LoadBarcodeExceltable checks the code with TemplateFile before handing it to the target.
 * BarcodeControl is set by a key and cleared when a code is used, so a typed code is loaded at
 * most once until another key sets it again.
 */
#include "ui/mainwindow/BarcodeRules.h"

#include <filesystem>

#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"

namespace quorix {
namespace fs = std::filesystem;

namespace {

bool nameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

BarcodeRules::BarcodeRules(const Clock& clock, MessageBoxes& boxes, DiagLog& diag, View view, Target target)
    : clock_(clock), boxes_(boxes), diag_(diag), view_(std::move(view)), target_(std::move(target)) {}

void BarcodeRules::start(std::string caption) {
    BarcodeTimerCall = 0;
    BarcodeStartTick = clock_.nowMs();
    BarcodeControl = false;
    BarcodeCaption = std::move(caption);
}

void BarcodeRules::keyReleased(std::string_view fieldText, int key) {
    // A scanner may end the code with a carriage return or pad it with blanks.
    Barcode.clear();
    for (char c : fieldText)
        if (c != ' ' && c != '\r' && c != '\n') Barcode += c;
    if (Barcode.empty()) return;
    // Only a key that leaves a non-empty code restarts the quiet time; one that leaves the field
    // blank keeps the previous state.
    BarcodeStartTick = clock_.nowMs();
    BarcodeControl = true;
    if (key == kEnter) LoadBarcodeExceltable();
}

void BarcodeRules::timerTick() {
    // Counts 0 to 5 and wraps: the caption is set at 0 and "..." at 4, so the caption shows for
    // four ticks (800 ms) and the dots for two (400 ms).
    BarcodeTimerCall = BarcodeTimerCall >= 5 ? 0 : BarcodeTimerCall + 1;
    // The label blinks with a period of six ticks.
    if (view_.setLabel) {
        if (BarcodeTimerCall == 0) view_.setLabel(BarcodeCaption);
        if (BarcodeTimerCall == 4) view_.setLabel("...");
    }
    if (BarcodeControl && clock_.nowMs() - BarcodeStartTick > kQuietMs) LoadBarcodeExceltable();
}

void BarcodeRules::LoadBarcodeExceltable() {
    if (Barcode.empty()) return;
    BarcodeControl = false;
    const std::string folder = target_.folder ? target_.folder() : std::string();
    const std::string ext = target_.ext ? target_.ext() : std::string();
    // The code comes from outside: it may only name a template in the
    // folder, never a path elsewhere.
    if (TemplateFile(Barcode, folder, ext)) {
        if (target_.loadTable) target_.loadTable(Barcode);
    } else {
        diag_.AddLog("Barcode refused: " + DiagLog::escapeControlChars(Barcode));
        // Language block: MESSAGE
        boxes_.MsgBox(0, "", "~Ungültiger Barcode:", Barcode, msgbox::kOk | msgbox::kIconWarning);
    }
    // The field is cleared whether or not the code was accepted, so the next scan starts empty.
    if (view_.clearField) view_.clearField();
}

std::optional<std::string> BarcodeRules::TemplateFile(std::string_view barcode, const std::string& folder,
                                                      const std::string& ext) {
    // For "AB-12" with ext "xlsx" the file is folder/AB-12.xlsx; "a/b" fails at the character
    // check below and "a..b" here.
    if (barcode.empty() || folder.empty() || barcode.find("..") != std::string_view::npos) return std::nullopt;
    for (char c : barcode)
        if (!nameCharacter(c)) return std::nullopt;
    const fs::path dir(folder);
    const fs::path file = dir / (std::string(barcode) + (ext.empty() ? "" : "." + ext));
    std::error_code ec;
    // weakly_canonical resolves links on the part of each path that exists, so the template file
    // itself need not exist yet.
    const fs::path realDir = fs::weakly_canonical(dir, ec);
    if (ec) return std::nullopt;
    const fs::path realFile = fs::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    const fs::path rel = realFile.lexically_relative(realDir);
    // The relative path must be a single name; an empty one, a leading "..", or a parent part
    // means the resolved file lies elsewhere, for example through a link inside the folder.
    if (rel.empty() || *rel.begin() == ".." || rel.has_parent_path()) return std::nullopt;
    return file.string();
}

}  // namespace quorix
