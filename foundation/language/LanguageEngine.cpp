/*
 * Translates source texts, which start with "~", through language files found via tLanguagePlaces.
 * Each parsed file is cached by language name in read_, and lng_ points at the open one. Callers
 * open a file, run Translate calls, then close it. TranslateEntry and DeutschEntry wrap that
 * sequence, and DeutschEntry reopens the chosen language afterwards when a series was open. Every
 * translation handed out is recorded in change_ against its source text, so a later Translate or
 * EncodeEntry of shown text finds the source again. SaveChangeFile copies change_ to disk only
 * when it changed. The chosen language is read from and written to the program INI.
 */
#include "foundation/language/LanguageEngine.h"

#include <algorithm>
#include <filesystem>

#include "foundation/DiagLog.h"
#include "foundation/PgIniFile.h"
#include "foundation/ProgramFolders.h"

namespace quorix {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kDefaultLanguage = "Deutsch";
constexpr std::string_view kDefaultBlock = "_";

bool isSourceText(std::string_view text) {
    return !text.empty() && text.front() == '~';
}

// The name must be longer than the extension, so a file named only ".LLNG" is not listed with an
// empty name.
bool hasExtension(const std::string& name, std::string_view ext) {
    if (name.size() <= ext.size()) return false;
    return tLanguageFile::FoldCase(name.substr(name.size() - ext.size())) == tLanguageFile::FoldCase(ext);
}

}  // namespace

tLanguagePlaces tLanguagePlaces::FromProcess() {
    tLanguagePlaces p;
    p.programDir = GetProgramDir();
    p.findLngFile = [](const std::string& fileName) { return FindLngFile(fileName, "LNG\\"); };
    p.userIniName = [] { return GetUserIniName(); };
    p.olderIniName = [] { return Folders().IniName; };
    p.changeFileName = [] { return GetUserDir() + Folders().ExeBaseName + ".TMP"; };
    return p;
}

tLanguageEngine::tLanguageEngine(tLanguagePlaces places) : places_(std::move(places)) {}

tLanguageEngine::~tLanguageEngine() {
    // The end of the run: the records' last copy.
    SaveChangeFile();
}

void tLanguageEngine::Init() {
    if (places_.changeFileName) {
        changeFileName_ = places_.changeFileName();
        std::error_code ec;
        // The error_code form makes a missing file, the usual case, throw nothing.
        fs::remove(changeFileName_, ec);
    }
    change_.Clear();
    changeDirty_ = false;
    // Forgetting the cache makes the next open parse the files from disk again.
    read_.clear();
    lng_.reset();
    ReadIniLanguage();
    LngFileIsOpen = false;
}

void tLanguageEngine::ReadIniLanguage() {
    const std::string userIni = places_.userIniName ? places_.userIniName() : std::string();
    std::error_code ec;
    // UserPath follows whether the data folder's INI exists; otherwise the older INI is read.
    UserPath = !userIni.empty() && fs::exists(userIni, ec);
    const std::string iniName = UserPath ? userIni : (places_.olderIniName ? places_.olderIniName() : "");
    std::string value;
    if (!iniName.empty() && fs::exists(iniName, ec)) {
        try {
            tPgIniFile ini(iniName);
            value = ini.ReadString("DEFAULT", "LANGUAGE", kDefaultLanguage);
            ini.DiscardChanges();
        } catch (const IniReadError& e) {
            logOnce(std::string("Language not read: ") + e.what());
        }
    }
    // A value that trims to nothing, or a missing INI, falls back to "Deutsch".
    value = std::string(tLanguageFile::Trim(value));
    LngName = value.empty() ? std::string(kDefaultLanguage) : value;
}

void tLanguageEngine::WriteIniLanguage() {
    // At the first start the data folder's INI does not exist yet when the
    // language is read; once the data folder is there the choice belongs in
    // its INI, never in the program folder (shared by all users, and mostly
    // not writable), so the next start reads it back from there.
    const std::string userIni = places_.userIniName ? places_.userIniName() : std::string();
    std::error_code ec;
    if (!UserPath && !userIni.empty() && fs::is_directory(fs::path(userIni).parent_path(), ec))
        UserPath = true;
    const std::string iniName = UserPath ? userIni : (places_.olderIniName ? places_.olderIniName() : "");
    // With neither INI name known, there is nowhere to write the choice.
    if (iniName.empty()) return;
    try {
        tPgIniFile ini(iniName);
        ini.WriteString("DEFAULT", "LANGUAGE", LngName);
        if (!ini.FlushBuffer()) {
            logOnce("Language not saved in " + iniName + ": " + ini.LastError());
            ini.DiscardChanges();
        }
    } catch (const IniReadError& e) {
        logOnce(std::string("Language not saved: ") + e.what());
    }
}

bool tLanguageEngine::open(const std::string& lngName) {
    LngFileIsOpen = false;
    lng_.reset();
    // Cache hits match the language name exactly. lng_ was reset above, so a failed open leaves
    // nothing open.
    if (auto known = read_.find(lngName); known != read_.end()) {
        lng_ = known->second;
        LngFileIsOpen = true;
        return true;
    }
    // A missing or unreadable file is looked for again next time: it may be
    // put in place while the program runs.
    const std::string path =
        places_.findLngFile ? places_.findLngFile(lngName + std::string(kExtension)) : "";
    if (path.empty()) return false;  // no such language: the source texts show, as designed
    auto file = std::make_shared<tLanguageFile>();
    std::string error;
    if (!file->Load(path, error)) {
        logOnce("Language file " + path + " not read: " + error);
        return false;
    }
    lng_ = file;
    // The file is cached only after a successful Load.
    read_.emplace(lngName, std::move(file));
    LngFileIsOpen = true;
    return true;
}

// publicId is not used; the chosen language LngName is always opened.
bool tLanguageEngine::OpenLngFile(int /*publicId*/) {
    return open(LngName);
}

void tLanguageEngine::CloseLngFile() {
    LngFileIsOpen = false;
    lng_.reset();
}

void tLanguageEngine::SaveChangeFile() {
    // All four conditions must hold, the last one needing Init to have run. A failed write keeps
    // changeDirty_ set, so the next call tries again.
    if (!changeDirty_ || !LngChange || !WriteChangeFile || changeFileName_.empty()) return;
    std::string error;
    if (change_.Save(changeFileName_, error))
        changeDirty_ = false;
    else
        logOnce("Language change file " + changeFileName_ + " not written: " + error);
}

std::string tLanguageEngine::Translate(std::string_view blockName, std::string_view entry, bool hotKey) {
    // With no file open or an empty entry, the entry is returned unchanged.
    if (!LngFileIsOpen || entry.empty()) return std::string(entry);
    const std::string_view block = blockName.empty() ? kDefaultBlock : blockName;

    std::string text(entry);
    if (!isSourceText(text)) {
        // A text handed out earlier: its source text is translated anew.
        // Looked up trimmed, as the records are kept.
        if (auto source = change_.Find(block, tLanguageFile::Trim(entry))) text = *source;
    }
    if (!isSourceText(text)) return std::string(entry);

    text = std::string(tLanguageFile::Trim(text));
    // Example: with "~Datei öffnen" mapped to "&Open file" and hotKey false, "~Datei öffnen#:" has
    // the key "~Datei öffnen" and the suffix ":". It comes out as "Open file:", recorded as the
    // source of "Open file:".
    const std::size_t hash = text.find('#');
    const std::string key = SourceKey(text);
    std::string head, suffix;
    bool blankBeforeHash = false;
    std::size_t leadingBlanks = 0;
    if (hash != std::string::npos) {
        head = text.substr(0, hash);
        suffix = text.substr(hash + 1);
        blankBeforeHash = !head.empty() && head.back() == ' ';
    } else {
        while (1 + leadingBlanks < text.size() && text[1 + leadingBlanks] == ' ') ++leadingBlanks;
    }

    const std::optional<std::string> value = lng_->Find(block, key);
    // This returns the trimmed source text with its "~" and records nothing, so a later call can
    // still translate it.
    if (!value || *value == "?") return text;  // the gap shows as the source text

    std::string translation = std::string(leadingBlanks, ' ') + *value;
    // The key drops the blank before "#", so it is restored here: "~Wert #:" with "Value" gives
    // "Value :".
    if (blankBeforeHash) translation += ' ';
    if (!hotKey) {
        // Only the first "&" goes, and it does so before recording, so the record key has no "&".
        const std::size_t amp = translation.find('&');
        if (amp != std::string::npos) translation.erase(amp, 1);
    }
    if (LngChange) {
        const std::string handedOut = translation + suffix;
        const std::string recordKey(tLanguageFile::Trim(handedOut));
        // changeDirty_ is set only when Set reports true.
        if (!recordKey.empty() &&
            change_.Set(block, recordKey, hash != std::string::npos ? head + "#" + suffix : text))
            changeDirty_ = true;
    }
    return translation + suffix;
}

std::string tLanguageEngine::TranslateEntry(int publicId, std::string_view blockName, std::string_view entry,
                                            bool hotKey) {
    // Inside a series the series' open file serves; closing here would end it.
    if (LngFileIsOpen) return Translate(blockName, entry, hotKey);
    // If the language file cannot be opened, the entry is returned untranslated.
    if (!OpenLngFile(publicId)) return std::string(entry);
    std::string result = Translate(blockName, entry, hotKey);
    CloseLngFile();
    return result;
}

// This opens "Deutsch" even inside a series, and then reopens LngName from the cache. Its
// Translate also records into change_.
std::string tLanguageEngine::DeutschEntry(int /*publicId*/, std::string_view blockName,
                                          std::string_view entry, bool hotKey) {
    const bool wasOpen = LngFileIsOpen;
    if (!open(std::string(kDefaultLanguage))) {
        if (wasOpen) open(LngName);
        return std::string(entry);
    }
    std::string result = Translate(blockName, entry, hotKey);
    CloseLngFile();
    if (wasOpen) open(LngName);
    return result;
}

std::string tLanguageEngine::EncodeEntry(int publicId, std::string_view blockName, std::string_view entry) {
    const bool wasOpen = LngFileIsOpen;
    // The lookup needs only change_, yet a language that cannot be opened gives `entry` back even
    // if a record exists.
    if (!wasOpen && !OpenLngFile(publicId)) return std::string(entry);
    const std::string_view block = blockName.empty() ? kDefaultBlock : blockName;
    std::optional<std::string> source = change_.Find(block, tLanguageFile::Trim(entry));
    if (!wasOpen) CloseLngFile();
    return source ? *source : std::string(entry);
}

// The key keeps the "~": "~Wert#:" gives "~Wert".
std::string tLanguageEngine::SourceKey(std::string_view sourceText) {
    const std::string_view text = tLanguageFile::Trim(sourceText);
    const std::size_t hash = text.find('#');
    return std::string(hash == std::string_view::npos ? text : tLanguageFile::Trim(text.substr(0, hash)));
}

std::vector<std::string> tLanguageEngine::LanguageNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code form, an unreadable folder or entry ends the list with the names found
    // so far rather than throwing.
    for (fs::directory_iterator it(places_.programDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The is_regular_file check leaves out folders with the extension. The base name keeps its
        // own case.
        if (hasExtension(name, kExtension) && it->is_regular_file(ec))
            names.push_back(name.substr(0, name.size() - kExtension.size()));
    }
    // The sort is by bytes, so upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());
    return names;
}

void tLanguageEngine::logOnce(const std::string& text) {
    // A file that fails fails at every text; one line says it.
    if (text == lastLogged_) return;
    lastLogged_ = text;
    FrmDiag().AddLog(text);
}

}  // namespace quorix
