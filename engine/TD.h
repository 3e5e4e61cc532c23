#pragma once

// The data module: the program settings, the installation's device-type
// lists, the translated texts, the command-line flags and the version text,
// and the hub through which every other unit of the engine reaches them.
// There is one instance at a time; the main window makes it and frees it,
// and every unit reaches it through D().
//
// Threads: the settings are read at creation and changed on the main
// thread. Device workers read only the station number (kept atomically),
// the flags (set before any worker starts) and the device-type lists (read
// once at creation).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/CommandLineFlags.h"
#include "engine/DataModuleParts.h"
#include "engine/DeviceCatalogue.h"
#include "engine/DeviceContext.h"
#include "engine/DeviceParsIni.h"
#include "engine/HelpOpener.h"
#include "engine/InstallSettings.h"
#include "engine/ProgramSettings.h"
#include "engine/TranslatedTexts.h"
#include "engine/Translator.h"
#include "foundation/Clock.h"
#include "foundation/ExeVersion.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/SystemInfo.h"

namespace quorix {

// What the data module is made from. Pointers are not owned and must
// outlive the data module; a null one is replaced by the built-in default
// (identity translator, xdg-open help, do-nothing parts, no services, the
// process-wide keyboard emulation).
struct tDataModuleEnv {
    const Clock* clock = nullptr;  // default: the system clock
    std::string programDir;        // ends with "/"
    std::string dataDir;           // ends with "/"
    std::string exeBaseName;
    std::string iniName;       // the program INI in the data folder
    std::string olderIniName;  // the program INI of the older folder, moved in when the other is missing
    std::string productName = "Quorix";
    char timeSeparator = ':';
    rExeVersion version;
    tCodeWordStrength codeWordStrength = tCodeWordStrength::Interactive();
    const tTranslator* translator = nullptr;
    tHelpOpener* helpOpener = nullptr;
    const SystemInfo* systemInfo = nullptr;
    tDataModuleParts* parts = nullptr;
    KeyboardEmulation* keyboard = nullptr;  // gets the key pause and method

    // The folders, version and time separator of the running program.
    static tDataModuleEnv FromProcess();
};

class TD final : public tDeviceContext {
  public:
    // Makes the data module (reads DevicePars.INI and the program INI,
    // translates the texts, makes the version text) and registers it as the
    // one instance. Only one may exist at a time.
    explicit TD(tDataModuleEnv env);
    ~TD() override;
    TD(const TD&) = delete;
    TD& operator=(const TD&) = delete;

    // The program settings. LoadFromIni is called by the constructor.
    void LoadFromIni();
    // Writes every setting into the program INI, keeping its other keys.
    // The file is replaced atomically, so a failed save leaves the previous
    // file whole; false then (the failure is logged).
    bool SaveToIni();

    // Translates the texts again (after a language change).
    void Translate();
    // The translator the texts came from (for the help language).
    const tTranslator& Translator() const { return *translator_; }

    // Reads Devices/DevicePars.INI again (at creation).
    void LstDeviceParsReadFromIni();
    bool KeybdColRow(std::string_view deviceType) const override {
        return DevicePars.KeybdColRow(deviceType);
    }
    bool NoRequestInDeviceParsIni(std::string_view deviceType) const override {
        return DevicePars.NoRequest(deviceType);
    }
    bool StartStopInDeviceParsIni(std::string_view deviceType) const override {
        return DevicePars.StartStop(deviceType);
    }
    std::optional<std::uint32_t> AnswerWaitMs(std::string_view deviceType) const override {
        return DevicePars.AnswerWaitMs(deviceType);
    }
    std::int32_t PartNumberInDeviceParsIni(std::string_view description) const {
        return DevicePars.PartNumber(description);
    }
    std::string DeviceTypeInDeviceParsIni(std::int32_t teileNr) const {
        return DevicePars.DeviceTypeOfPartNumber(teileNr);
    }

    // Opens the help page of a context number; false when there is no page
    // or no viewer could be started.
    bool ShowHelp(std::uint32_t hidd);

    std::string TicksToTimeString(std::uint32_t ticks) const;
    std::uint32_t TimeStringToTicks(std::string_view timeText) const;

    // Sets MdmServiceRunning from the list of running services.
    void DetectIfMdmServiceRunning();

    // The settings lock: the entry opens it when it equals the user's code
    // word or the installation's master code word.
    bool CodeWordOpensLock(std::string_view entry) const;
    // The operator locks with a new code word.
    bool SetCodeWord(std::string_view plain) { return Settings.CodeWord.Set(plain); }

    // What a device needs of the data module (tDeviceContext).
    int Messplatz() const override { return messplatz_.load(std::memory_order_relaxed); }
    // Changes the station number (clamped to 1 to 64).
    void SetMessplatz(int value);
    int MaxColRow() const override { return maxColRow_.load(std::memory_order_relaxed); }
    void SetMaxColRow(int value) override { maxColRow_.store(value, std::memory_order_relaxed); }
    bool Service() const override { return Flags.Service; }
    std::string DataFolder() const override { return env_.dataDir; }
    const std::string& ProgramFolder() const { return env_.programDir; }
    const tDeviceCatalogue& Catalogue() const override { return *catalogue_; }
    const Clock& DeviceClock() const override { return *env_.clock; }
    const std::string& IniName() const { return env_.iniName; }

    tProgramSettings Settings;
    tInstallSettings Install;
    tDevicePars DevicePars;
    tTranslatedTexts Texts;
    tCommandLineFlags Flags;

    // State the data module starts with; the units that use it change it.
    std::string KeybdString;
    bool KeybdSend = false;
    std::uint32_t Tmp_FT_DeviceCount = 0;
    std::atomic<bool> ThreadSema{false};
    std::atomic<bool> AllStopped{false};
    bool TmpSaved = false;
    bool ZorvFxHookOk = false;
    bool QuorixHasFocus = false;
    bool RfOpenSelected = false;
    int ExcelVorlageIdx = 0;
    int ExcelBookId = 0;
    bool InitExcelFormat = true;
    char ExcelDecSep = '.';
    int AntUsbStickCount = 0;
    int CreatedAntUsbStickCount = 0;
    bool ZUsbCreated = false;
    int Akt_BlueDatReceiverCount = 0;
    bool BoxInfoVisible = false;
    std::array<bool, kVirtualBoxCount> VirtualComCreated{};
    bool MdmServiceRunning = false;
    std::string ErrorTxt;

    rExeVersion ExeVersion;
    std::string ExeVersionStr;

  private:
    tSettingsPlace settingsPlace() const;
    void applyKeyboardSettings();
    void destroy() noexcept;

    tDataModuleEnv env_;
    std::unique_ptr<tTranslator> ownTranslator_;
    std::unique_ptr<tHelpOpener> ownHelpOpener_;
    std::unique_ptr<tDataModuleParts> ownParts_;
    const tTranslator* translator_ = nullptr;
    tHelpOpener* helpOpener_ = nullptr;
    tDataModuleParts* parts_ = nullptr;
    const tDeviceCatalogue* catalogue_ = nullptr;
    std::string dataDatDir_;
    std::atomic<int> messplatz_{1};
    std::atomic<int> maxColRow_{0};
};

// The one data module; only while it exists.
TD& D();
bool DExists();

}  // namespace quorix
