// Every source text of every form and message of the program has its
// translation in each shipped language file, so no operator sees a "~" text.
#include <gtest/gtest.h>

#include "foundation/language/LanguageFile.h"
#include "tools/lngtexts/SourceTextScan.h"
#include "tests/support/CaseName.h"

namespace quorix::lngtexts {
namespace {

const std::string kRoot = QUORIX_SOURCE_DIR;

class ShippedLanguageFiles : public ::testing::TestWithParam<const char*> {
  protected:
    static const ScanResult& scan() {
        static const ScanResult r = ScanSources(kRoot, ProgramSourceFolders());
        return r;
    }
    std::string file() const { return kRoot + "/lng/" + GetParam() + ".LLNG"; }
};

TEST_F(ShippedLanguageFiles, EveryProgramTextHasItsBlock) {
    for (const std::string& p : scan().problems) ADD_FAILURE() << p;
}

TEST_P(ShippedLanguageFiles, HoldEverySourceText) {
    // The scan must see the program's texts, or the check below proves nothing.
    bool dialog = false, dataModule = false, memoLine = false;
    for (const SourceText& t : scan().texts) {
        dialog |= t.block == "MultiLang" && t.key == "~Sprache";
        dataModule |= t.block == "_" && t.key == "~Excel";
        memoLine |= t.block == "FrmInfoMsg" && t.key == "~Funktionsbeschreibung / Anwendung";
    }
    ASSERT_TRUE(dialog && dataModule) << "the scan misses known texts";
    // The keys checked here are the ones the run time looks up: a text box
    // is asked for line by line, so its lines are keys of their own.
    ASSERT_TRUE(memoLine) << "the info sheet's text box is collected whole, not line by line";

    std::string error;
    const std::vector<SourceText> missing = MissingTexts(scan().texts, file(), error);
    ASSERT_TRUE(error.empty()) << error;
    for (const SourceText& t : missing)
        ADD_FAILURE() << file() << " lacks [" << t.block << "] " << t.key << " (" << t.origin
                      << "); tools/quorix-lngtexts lists what to add";
}

TEST_P(ShippedLanguageFiles, HoldNoOpenEntry) {
    tLanguageFile lng;
    std::string error;
    ASSERT_TRUE(lng.Load(file(), error)) << error;
    for (const auto& section : lng.Sections())
        for (const auto& entry : section.Entries) {
            EXPECT_NE(entry.Value, "?") << "[" << section.Name << "] " << entry.Key;
            EXPECT_FALSE(entry.Value.empty()) << "[" << section.Name << "] " << entry.Key;
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguageFiles, ::testing::Values("Deutsch", "English"), quorix::test::CaseName());

}  // namespace
}  // namespace quorix::lngtexts
