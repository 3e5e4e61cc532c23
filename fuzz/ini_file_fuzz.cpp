// INI files as the program reads them (the program INI and the station
// file): bytes in any encoding read into the INI class, every typed read of
// every key, the program settings and a device's station-file section taken
// from them. What is written back reads back the same: the file bytes after
// one pass are a fixed point, and so are the settings and the section.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/settings/ProgramSettings.h"
#include "foundation/CodePage.h"
#include "foundation/PgIniFile.h"
#include "fuzz/FuzzDevice.h"

using namespace quorix;

namespace {

// In memory only: the folder does not exist, and nothing is left to write.
constexpr const char* kNoFile = "/nonexistent-quorix-fuzz/fuzz.ini";

struct MemoryIni : tPgIniFile {
    MemoryIni() : tPgIniFile(kNoFile) {}
    explicit MemoryIni(std::string_view bytes) : tPgIniFile(kNoFile) { LoadFromBytes(bytes); }
    ~MemoryIni() override { DiscardChanges(); }
};

// Text that survives the file's UTF-16 as it is.
bool KeepsItsBytes(const std::string& text) {
    const std::string utf16 = utf8ToUtf16le(text);
    return utf16leToUtf8({reinterpret_cast<const unsigned char*>(utf16.data()), utf16.size()}) == text;
}

// For a finding: the keys whose values differ.
void ReportDifference(const TNewIniFile& a, const TNewIniFile& b) {
    for (const TIniSection& s : a.Sections())
        for (const TIniValue& v : s.Liste)
            if (const std::string other = b.ReadString(s.Name, v.Ident, "(none)"); other != v.Value)
                std::fprintf(stderr, "[%s] %s: <%s> then <%s>\n", s.Name.c_str(), v.Ident.c_str(),
                             v.Value.c_str(), other.c_str());
}

bool AllKeepTheirBytes(const TNewIniFile& ini) {
    for (const TIniSection& s : ini.Sections()) {
        if (!KeepsItsBytes(s.Name)) return false;
        for (const TIniValue& v : s.Liste)
            if (!KeepsItsBytes(v.Ident) || !KeepsItsBytes(v.Value)) return false;
    }
    return true;
}

bool SameSections(const TNewIniFile& a, const TNewIniFile& b) {
    const auto& x = a.Sections();
    const auto& y = b.Sections();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].Name != y[i].Name || x[i].Liste.size() != y[i].Liste.size()) return false;
        for (std::size_t k = 0; k < x[i].Liste.size(); ++k)
            if (x[i].Liste[k].Ident != y[i].Liste[k].Ident || x[i].Liste[k].Value != y[i].Liste[k].Value)
                return false;
    }
    return true;
}

void ReadEveryKey(const tPgIniFile& ini) {
    std::size_t reads = 0;
    for (const TIniSection& s : ini.Sections()) {
        for (const TIniValue& v : s.Liste) {
            if (++reads > 64) return;
            (void)ini.ReadString(s.Name, v.Ident, "");
            (void)ini.ReadInteger(s.Name, v.Ident, 0);
            (void)ini.ReadBool(s.Name, v.Ident, false);
            (void)ini.ReadHexString(s.Name, v.Ident, "");
            (void)ini.ReadFloat(s.Name, v.Ident, 0.0);
            (void)ini.ReadDateTime(s.Name, v.Ident, 0.0);
            (void)ini.ReadTime(s.Name, v.Ident, 0.0);
            (void)ini.ReadFontStyles(s.Name, v.Ident, FontStyles{});
        }
    }
}

tSettingsPlace Place() {
    tSettingsPlace place;
    place.programDir = "/nonexistent-quorix-fuzz/program/";
    place.dataDir = "/nonexistent-quorix-fuzz/data/";
    place.exeBaseName = "QuorixProf";
    place.defaultCodeWord = "";
    return place;
}

// One start and end of the program: the file read into the settings (with
// what reading writes back at once), the settings written into it.
std::string StartAndEnd(const std::string& bytes) {
    const tSettingsPlace place = Place();
    MemoryIni ini(bytes);
    tProgramSettings s;
    s.CodeWord = tCodeWord(tCodeWordStrength::Minimum());  // hashing at full strength takes long
    LoadProgramSettings(&ini, place, s);
    SaveProgramSettings(ini, place, s);
    return ini.ToFileBytes();
}

// The file the program leaves is the file it leaves again the next time.
void CheckProgramSettings(const std::string& bytes) {
    const std::string once = StartAndEnd(bytes);
    QUORIX_FUZZ_CHECK(StartAndEnd(once) == once);
}

// A device's section read, written and read again gives the same section.
void CheckStationSection(fuzz::FuzzWorld& world, const std::string& bytes, tInterfaceType_ kind, int descr,
                         bool tmp) {
    MemoryIni station(bytes);
    tDevice& d = world.NewDevice(kind, descr);
    // A temporary file without the section leaves the device unread.
    if (d.LoadFromOpenIni(station, tmp, world.context).status == tDeviceLoadResult::SectionMissing) return;
    MemoryIni written;
    d.SaveToOpenIni(written);
    tDevice& back = world.NewDevice(kind, descr);
    QUORIX_FUZZ_CHECK(back.LoadFromOpenIni(written, false, world.context).status ==
                      tDeviceLoadResult::Loaded);
    MemoryIni rewritten;
    back.SaveToOpenIni(rewritten);
    if (written.ToFileBytes() != rewritten.ToFileBytes()) ReportDifference(written, rewritten);
    QUORIX_FUZZ_CHECK(written.ToFileBytes() == rewritten.ToFileBytes());
    world.device.reset();
}

constexpr tInterfaceType_ kKinds[] = {itRS232, itFTD2USB, itANT_, itFM2, itBlueDat, itBThCom};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzWorld* world = new fuzz::FuzzWorld;
    FuzzedDataProvider in(data, size);
    const int what = in.ConsumeIntegralInRange(0, 3);
    const tInterfaceType_ kind = kKinds[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    const auto listSize = static_cast<int>(tDeviceCatalogue::BuiltIn().List(kind).size());
    const int descr = listSize > 0 ? in.ConsumeIntegralInRange<int>(0, listSize - 1) : 0;
    const bool tmp = in.ConsumeBool();
    // A key written by the program, with names and a value from the input.
    const std::string section = in.ConsumeRandomLengthString(12);
    const std::string ident = in.ConsumeRandomLengthString(12);
    const std::string value = in.ConsumeRandomLengthString(24);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    MemoryIni ini(bytes);
    ReadEveryKey(ini);

    // The bytes written read back as the same sections, and write the same bytes.
    const std::string once = ini.ToFileBytes();
    MemoryIni reread(once);
    // Bytes that were no UTF-8 (a UTF-8 file may hold any) are written as U+FFFD.
    if (AllKeepTheirBytes(ini)) QUORIX_FUZZ_CHECK(SameSections(ini, reread));
    QUORIX_FUZZ_CHECK(reread.ToFileBytes() == once);

    // A value the program writes reads back, also from the written file
    // (names the class refuses aside; text that is not UTF-8 is not kept as it is).
    const bool refused = section.find_first_of("\r\n]=") != std::string::npos ||
                         ident.find_first_of("\r\n=") != std::string::npos;
    if (!refused && KeepsItsBytes(section) && KeepsItsBytes(ident) && KeepsItsBytes(value)) {
        ini.WriteString(section, ident, value);
        std::string expected;
        for (const char c : value)
            if (c != '\r' && c != '\n') expected += c;
        const std::string name(TNewIniFile::TrimIdent(ident));
        QUORIX_FUZZ_CHECK(ini.ReadString(section, name, "\x01") == expected);
        const MemoryIni back(ini.ToFileBytes());
        QUORIX_FUZZ_CHECK(back.ReadString(section, name, "\x01") == expected);
    }

    if (what == 1) CheckProgramSettings(bytes);
    if (what >= 2) CheckStationSection(*world, bytes, kind, descr, tmp);
    fuzz::FuzzWorld::DropLogLines();
    return 0;
}
