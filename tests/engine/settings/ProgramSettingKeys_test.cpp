#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/settings/ProgramSettingKeys.h"
#include "engine/settings/ProgramSettings.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

class ProgramSettingKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorix-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        place_.programDir = root_ + "/program/";
        place_.dataDir = root_ + "/data/";
        place_.exeBaseName = "QuorixProf";
        place_.now = LocalTime{2025, 10, 1};
        place_.defaultCodeWord = "5096";
        fs::create_directories(place_.dataDir + "DAT");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    tProgramSettings Defaults() const {
        tProgramSettings s;
        s.CodeWord = tCodeWord(tCodeWordStrength::Minimum());
        LoadProgramSettings(nullptr, place_, s);
        return s;
    }

    // Another value of the same kind: a flag turned over, a number one up,
    // a text with "1" after it (for a folder, a folder that exists).
    tStoredValue Changed(const tStoredValue& v) const {
        if (const auto* flag = std::get_if<bool>(&v)) return !*flag;
        if (const auto* number = std::get_if<std::int64_t>(&v)) return *number + 1;
        const std::string text = std::get<std::string>(v) + "1";
        std::error_code ec;
        if (fs::is_directory(std::get<std::string>(v), ec)) fs::create_directories(text);
        return text;
    }

    std::string root_;
    tSettingsPlace place_;
};

// Each key the save writes comes back with the value saved, and changing
// it changes no other key: a row whose save and load took different
// fields, or two rows on one field, would lose the change.
TEST_F(ProgramSettingKeysTest, EveryKeyTheSaveWritesRoundTrips) {
    // The serial number's year and month are today's after every load.
    const std::set<std::string> today = {"SavedSerNoAutoYear", "SavedSerNoAutoMonth"};
    const auto& keys = ProgramSettingKeys();
    const std::string file = root_ + "/data/QuorixProf.INI";
    for (const tProgramKey& key : keys) {
        SCOPED_TRACE(key.name);
        const tProgramSettings defaults = Defaults();
        if ((key.saves && !key.saves(defaults)) || today.count(key.name) != 0) continue;
        tProgramSettings changed = defaults;
        ASSERT_TRUE(key.set(changed, Changed(key.get(defaults)), place_));
        for (const tProgramKey& other : keys) {
            if (&other == &key) {
                // The box type has one value only.
                if (key.name.rfind("VirtualComBoxType", 0) != 0) {
                    EXPECT_NE(key.get(changed), key.get(defaults));
                }
            } else {
                EXPECT_EQ(other.get(changed), other.get(defaults)) << "changed with it: " << other.name;
            }
        }
        {
            tPgIniFile ini(file);
            SaveProgramSettings(ini, place_, changed);
            ASSERT_TRUE(ini.FlushBuffer());
        }
        tProgramSettings back = Defaults();
        {
            tPgIniFile ini(file);
            LoadProgramSettings(&ini, place_, back);
            ini.DiscardChanges();
        }
        for (const tProgramKey& other : keys) {
            if (today.count(other.name) == 0) {
                EXPECT_EQ(other.get(back), other.get(changed)) << other.name;
            }
        }
        fs::remove(file);
    }
}

// Two rows under one key would fight over it: the field saved last would
// be read into both.
TEST_F(ProgramSettingKeysTest, KeysAreUniqueInTheirSection) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const tProgramKey& key : ProgramSettingKeys()) {
        EXPECT_TRUE(seen.emplace(ProgramKeySection(key, place_), key.name).second) << key.name;
    }
}

}  // namespace
}  // namespace quorix
