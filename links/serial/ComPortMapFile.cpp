#include "links/serial/ComPortMapFile.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "foundation/DiagLog.h"
#include "foundation/PathResolver.h"
#include "foundation/PgIniFile.h"
#include "foundation/ProgramFolders.h"

namespace quorix {

namespace {

constexpr std::string_view kFileName = "PORTS.INI";
constexpr std::string_view kSection = "COM";

// The folder's PORTS.INI as PortsIniPath says; `error` is set when the folder
// could not be searched, where a file in another spelling may be there.
std::string LocatePortsIni(const std::string& dataDir, std::error_code& error) {
    const auto found = PathResolver::findEntryIgnoringCase(dataDir, kFileName, error);
    return withTrailingSlash(dataDir) + (found ? *found : std::string(kFileName));
}

}  // namespace

std::string PortsIniPath(const std::string& dataDir) {
    std::error_code ignored;
    return LocatePortsIni(dataDir, ignored);
}

bool LoadComPortMap(ComPortMap& map, const std::string& dataDir) {
    // Workers resolve numbers while this runs: the old map stays whole until
    // the new one takes its place in one step.
    std::error_code ec;
    const auto path = LocatePortsIni(dataDir, ec);
    // Only a file known to be absent maps no number: one that could not be
    // looked for (a folder that cannot be listed, a link that loops, a
    // failing disk) may still be there, and workers keep resolving numbers
    // through the map meanwhile.
    const auto unknown = [&](const std::error_code& why) {
        FrmDiag().AddLog("COM port map: " + path + " cannot be looked up: " + why.message() +
                         "; the COM numbers read before stay");
        return false;
    };
    if (ec) return unknown(ec);
    std::vector<ComPortMap::Entry> entries;
    // Reading must not leave a file behind: an INI object made for a missing
    // file writes it when it goes.
    if (!std::filesystem::exists(path, ec)) {
        if (ec) return unknown(ec);
        map.replaceWith({});
        return true;
    }
    try {
        const tPgIniFile ini(path);
        std::vector<std::string> keys;
        ini.ReadSection(kSection, keys);
        for (const auto& key : keys) entries.emplace_back(key, ini.ReadString(kSection, key, ""));
    } catch (const std::exception& e) {
        // Workers keep resolving numbers through the map: a file that
        // cannot be read now (moved away, being replaced by hand, a full or
        // failing disk) must not take every gauge's port from under them.
        FrmDiag().AddLog("COM port map: " + path + " cannot be read: " + e.what() +
                         "; the COM numbers read before stay");
        return false;
    }
    for (const auto& reason : map.replaceWith(entries)) FrmDiag().AddLog(reason);
    return true;
}

bool LoadComPortMap() {
    return LoadComPortMap(ComPortMap::global(), GetUserDir());
}

bool ReloadComPortMap(const std::string& dataDir) {
    if (dataDir.empty()) return true;
    if (LoadComPortMap(ComPortMap::global(), dataDir)) return true;
    FrmDiag().AddLog("PORTS.INI could not be read; the COM numbers read before stay");
    return false;
}

bool WriteComPortEntry(const std::string& dataDir, int com, std::string_view path, ComPortMapRefusal* why) {
    return WriteComPortEntries(dataDir, {{com, std::string(path)}}, why);
}

bool WriteComPortEntries(const std::string& dataDir, const std::map<int, std::string>& entries,
                         ComPortMapRefusal* why) {
    using Kind = ComPortMapRefusal::Kind;
    const auto fail = [why](std::string reason, Kind kind = Kind::FileError, std::string detail = {}) {
        if (why) *why = {kind, std::move(detail), std::move(reason), {}};
        return false;
    };
    for (const auto& [com, path] : entries) {
        if (com < 1 || com > ComPortMap::kMaxComNumber)
            return fail("no COM number " + std::to_string(com), Kind::NoSuchComNumber, std::to_string(com));
        if (!path.empty() && path.front() != '/')
            return fail("not an absolute path: " + path, Kind::NotAbsolutePath, path);
    }
    // A folder that cannot be searched may hold the file in another
    // spelling: a second file beside it would split the entries.
    std::error_code ec;
    const auto file = LocatePortsIni(dataDir, ec);
    if (ec) {
        // Said as the folder that cannot be read, so the operator reads the
        // reason in the screen's language beside the system's own text.
        std::string folder = dataDir;
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        fail("cannot look up PORTS.INI in " + folder + ": " + ec.message());
        if (why) why->file = {FileFailure::Step::Read, folder, ec.message(), why->text};
        return false;
    }
    try {
        tPgIniFile ini(file);
        for (const auto& [com, path] : entries) {
            const auto key = "COM" + std::to_string(com);
            if (path.empty()) {
                ini.DeleteKey(kSection, key);
            } else {
                ini.WriteString(kSection, key, path);
            }
        }
        // One write for all: the file holds every entry or none of them.
        if (ini.FlushBuffer()) return true;
        const std::string reason = ini.LastError();
        const FileFailure file = ini.LastFailure();
        // The file stays as it was; the object must not try again when it goes.
        ini.DiscardChanges();
        fail(reason);
        if (why) why->file = file;
        return false;
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::string("COM port map: PORTS.INI cannot be written: ") + e.what());
        fail(e.what());
        if (why) why->file = e.failure();
        return false;
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("COM port map: PORTS.INI cannot be written: ") + e.what());
        return fail(e.what());
    }
}

std::optional<int> ComNumberForDevice(const std::string& dataDir, const std::string& path, int lowest,
                                      ComPortMapRefusal* why) {
    ComPortMap& map = ComPortMap::global();
    if (const auto com = map.comOf(path)) return com;
    const auto taken = map.entries();
    for (int com = std::max(lowest, 1); com <= ComPortMap::kMaxComNumber; ++com) {
        if (taken.count(com) != 0) continue;
        if (!WriteComPortEntry(dataDir, com, path, why)) return std::nullopt;
        ReloadComPortMap(dataDir);
        return com;
    }
    if (why) *why = {ComPortMapRefusal::Kind::NoComNumberFree, {}, "no COM number is free", {}};
    return std::nullopt;
}

}  // namespace quorix
