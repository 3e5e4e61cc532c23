#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/language/LanguageFile.h"

namespace quorix {

// Where the language engine finds its files. FromProcess() uses the program
// folders; tests give folders of their own. The INI names are asked for when
// needed, because the data folder is chosen after the engine is made.
struct tLanguagePlaces {
    std::string programDir;  // holds the language list's files; ends with "/"
    // The path of a language file ("English.LLNG"), empty when none is found.
    std::function<std::string(const std::string& fileName)> findLngFile;
    std::function<std::string()> userIniName;   // program INI of the data folder
    std::function<std::string()> olderIniName;  // program INI of the older folder
    std::function<std::string()> changeFileName;

    static tLanguagePlaces FromProcess();
};

// The language engine without its dialog: turns German source texts (a
// leading "~") into the chosen language's texts and remembers for every
// translation it hands out which source text it came from, so texts shown
// in one language can be translated into the next (the change file).
//
// Failures never end anything: a language file that cannot be read leaves
// every text untranslated, a change file that cannot be written only loses
// its copy on disk; both are logged. Main thread only.
//
// A language file is read and parsed once per language and kept (windows
// translate single texts often, the device list at every row refresh); Init
// forgets what was read. The change file is written when its records really
// changed, at a language change (SaveChangeFile) and when the engine ends.
class tLanguageEngine {
  public:
    explicit tLanguageEngine(tLanguagePlaces places);
    ~tLanguageEngine();
    tLanguageEngine(const tLanguageEngine&) = delete;
    tLanguageEngine& operator=(const tLanguageEngine&) = delete;
    tLanguageEngine(tLanguageEngine&&) = default;
    tLanguageEngine& operator=(tLanguageEngine&&) = delete;

    // Fixes the change file's name (the data folder is known now) and
    // deletes what an earlier run left there, reads the language from the
    // program INI and closes the language file.
    void Init();

    // [DEFAULT] LANGUAGE of the data folder's program INI when that exists
    // (then UserPath), else of the older one; "Deutsch" when empty or missing.
    void ReadIniLanguage();
    // Writes LngName back to the INI it was read from; to the data folder's
    // INI (then UserPath) as soon as the data folder exists.
    void WriteIniLanguage();

    // A series of Translate calls: opens the language file; false (nothing
    // open) when it is missing or unreadable.
    bool OpenLngFile(int publicId);
    std::string Translate(std::string_view blockName, std::string_view entry, bool hotKey);
    // Ends the series.
    void CloseLngFile();
    // Copies the records to the change file when they changed since the
    // last copy (at a language change and at the end of the run).
    void SaveChangeFile();

    // One text with its own open and close (inside a series: that series').
    std::string TranslateEntry(int publicId, std::string_view blockName, std::string_view entry, bool hotKey);
    // As TranslateEntry, with the German file whatever the language.
    std::string DeutschEntry(int publicId, std::string_view blockName, std::string_view entry, bool hotKey);
    // The source text recorded for a translation handed out, else `entry`.
    std::string EncodeEntry(int publicId, std::string_view blockName, std::string_view entry);

    // The base names of the ".LLNG" files of the program folder, sorted.
    std::vector<std::string> LanguageNames() const;

    std::string LngName = "Deutsch";
    bool LngChange = true;
    bool OnlyLocalFile = true;
    bool UserPath = false;
    bool LngFileIsOpen = false;
    // False: the records stay in memory and no change file is written (a
    // run that must leave the data folder as it found it).
    bool WriteChangeFile = true;

    const std::string& LngChangeFileName() const { return changeFileName_; }
    // What the change file holds (the records of this run).
    const tLanguageFile& ChangeRecords() const { return change_; }

    static constexpr std::string_view kExtension = ".LLNG";

    // The key a source text is found under in a language file: trimmed, and
    // of a text with "#" only the trimmed part before it.
    static std::string SourceKey(std::string_view sourceText);

  private:
    bool open(const std::string& lngName);
    void logOnce(const std::string& text);

    tLanguagePlaces places_;
    std::string changeFileName_;
    // The files read in this run, by language name; `lng_` is the open one.
    std::map<std::string, std::shared_ptr<const tLanguageFile>> read_;
    std::shared_ptr<const tLanguageFile> lng_;
    // The records of the run are kept here and copied to the change file
    // (SaveChangeFile). They are not read back from it: keys holding "=" or
    // leading blanks would not survive the file's line form.
    tLanguageFile change_;
    bool changeDirty_ = false;
    std::string lastLogged_;
};

}  // namespace quorix
