#pragma once

// The program settings kept in the program INI (data folder + program base
// name + ".INI"); their keys and defaults are the table of
// ProgramSettingKeys.h. Every key has a default, so a missing file or key
// never fails. Values that index tables or bound a device number are
// clamped as they are read.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue/AdditionalItems.h"
#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/settings/CodeWord.h"
#include "foundation/LocalTime.h"
#include "foundation/PgIniFile.h"

namespace quorix {

inline constexpr int kVirtualBoxCount = 8;
inline constexpr int kMinMessplatz = 1;
inline constexpr int kMaxMessplatz = 64;
inline constexpr int kMaxKeyCodeWait = 100;
inline constexpr int kAntGlobFreqChannelCount = 3;

// The additional items of a value line ([Zusatzdaten]) are the base.
struct tProgramSettings : tAdditionalItems {
    // [DEFAULT]
    std::array<bool, 2> ShowCom{true, true};  // ShowCom1, ShowCom2
    bool ExcelFormatNegativAngels = true;
    std::uint32_t ResetWait = 5;  // seconds
    int Messplatz = 1;            // station number, 1 to 64
    bool RfAutoStart = false;
    bool MainBigIsOpen = false;
    bool RfAutoDisconnect = false;
    std::array<int, kVirtualBoxCount> VirtualCom{3, 4, 5, 6, 7, 8, 9, 10};
    std::array<bool, kVirtualBoxCount> VirtualComActive{};
    std::array<TBoxType, kVirtualBoxCount> VirtualComBoxType{};
    // VirtualComBoxKZI<i>: the switch whose answers trigger the box, as
    // bytes of the ANSI code page.
    std::array<std::string, kVirtualBoxCount> VirtualComSwitch;
    bool SignalTonMw = true;        // SignaltonMw
    bool SignalTonEnd = true;       // SignaltonEnd
    std::string SignalTonMwWav;     // SignaltonMwWav: program folder + "Mw.Wav"
    std::string SignalTonEndWav;    // SignaltonEndWav: program folder + "End.Wav"
    std::string XlsZielVorlageDir;  // data folder + "DAT"
    std::string XlsZielFileDir;     // data folder + "DAT"
    std::string TxtZielFileDir;     // data folder + "DAT"
    bool MwXlsColInNum = false;
    std::string QzcFileName;  // data folder + "DAT/DEFAULT.QZC"
    bool IsSuperUser = true;
    tCodeWord CodeWord;  // stored as its hash
    bool AutoRefresh = true;
    bool SerNrAutoIncrement = true;
    bool SerNrQRSelected = true;
    int KeyCodeWait = 0;  // KeybdCodeWait_ms, 0 to 100
    bool ANT_GlobSlct = false;
    int ANT_GlobFreqChannelIdx = 0;  // 0 to 2
    int ExcelExtIdx = 1;

    // [<program base name>]: the automatic serial number of service mode.
    int SavedSerNoAutoYear = 0;
    int SavedSerNoAutoMonth = 0;
    std::uint32_t SavedSerNoAuto = 0;
    // Not stored: the current year (its two digits swapped) and month.
    int ActYear = 0;
    int ActMonth = 0;

    // [UseSendKey]
    bool UseSendKey = true;

    // [IncomeInspect]
    std::string IncomeInspectPath;         // ExcelTemplatePath: data folder + "DAT/"
    std::string IncomeInspectExt = "XLT";  // ExcelTemplateExt
    int IncomeInspectSheet = 1;            // ExcelSheet

    // Not stored: the paths of this system whose folder was missing when the
    // file was read (a share or a stick not yet mounted): the station file
    // and the text-file and workbook folders. The run uses the fallback; a
    // save writes back what the file held while the run still uses that
    // fallback, so the operator's choice is there again at the next start.
    struct tFellBack {
        std::string key;     // the key's name
        std::string stored;  // what the file held
        std::string used;    // what this run uses instead
    };
    std::vector<tFellBack> FellBack;
    // The operator chose the key's value in this run: what the file held is
    // given up, and the save writes the value.
    void Chosen(std::string_view key);
};

// Where the defaults point and what the serial-number restart compares with.
struct tSettingsPlace {
    std::string programDir;   // ends with "/"
    std::string dataDir;      // ends with "/"
    std::string dataDatDir;   // the data folder's DAT folder, ends with "/"
    std::string exeBaseName;  // names the serial-number section
    LocalTime now;
    std::string defaultCodeWord;
};

// The current year's two digits in swapped order (2025 gives 52).
int SwappedYearDigits(int year);

// Reads every setting from `ini`; values that the program writes back at
// once are written into it (the caller flushes it), and so is the code word
// when it was stored in plain text or missing. Without a file (nullptr)
// every setting gets its default.
void LoadProgramSettings(tPgIniFile* ini, const tSettingsPlace& place, tProgramSettings& s);
// Writes every setting into `ini`; other keys of the file stay.
void SaveProgramSettings(tPgIniFile& ini, const tSettingsPlace& place, const tProgramSettings& s);

}  // namespace quorix
