#pragma once

// The keys of the program INI as one table, in the order the file has
// always had them. The load reads and the save writes the same rows, so a
// key the file gets is a key that comes back: each row names its section
// and key, the field behind it, what a missing key gives and the range a
// stored value is held to.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StoredValue.h"

namespace quorix {

struct tProgramSettings;
struct tSettingsPlace;

// How the load found a key: the value it gives and whether the file held it.
struct tSettingRead {
    const tStoredValue& value;
    bool stored = false;
};

struct tProgramKey {
    // Empty: the section of the automatic serial number, named after the
    // program (tSettingsPlace::exeBaseName).
    std::string_view section;
    std::string name;
    // The field as the file holds it.
    std::function<tStoredValue(const tProgramSettings&)> get;
    // What a missing key gives: a fixed value, a path in the program's
    // folders, or the field as it is before the load.
    std::function<tStoredValue(const tProgramSettings&, const tSettingsPlace&)> fallback;
    // Takes the value read into the field, held to its range; false when it
    // could not be taken (the field keeps what it had).
    std::function<bool(tProgramSettings&, const tStoredValue&, const tSettingsPlace&)> set;
    // Whether the save writes the key; empty: always.
    std::function<bool(const tProgramSettings&)> saves{};
    // Whether the load writes the value it took back into the file at once
    // (so the file always shows the key); empty: never.
    std::function<bool(const tProgramSettings&, const tSettingRead&)> loadWrites{};
};

// Every key of the program INI, in the file's order.
const std::vector<tProgramKey>& ProgramSettingKeys();

// The section a row's key is in.
std::string ProgramKeySection(const tProgramKey& key, const tSettingsPlace& place);

}  // namespace quorix
