#pragma once

// The shipped language files (lng/) and the program's language engine
// started on them as at the program's start: `language` (when given) is the
// one chosen at the last start, written into the program INI first. The
// choice can change later through `engine.LngName`.

#include "foundation/PgIniFile.h"
#include "foundation/language/LanguageEngine.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/TMultiLang.h"

namespace quorix::test {

struct ShippedMultiLang {
    explicit ShippedMultiLang(const char* language = nullptr) {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
        if (language != nullptr) {
            tPgIniFile ini(folders.iniName());
            ini.WriteString("DEFAULT", "LANGUAGE", language);
            EXPECT_TRUE(ini.FlushBuffer());
        }
        multiLang.DoInit();
    }
    ShippedMultiLang(const ShippedMultiLang&) = delete;
    ShippedMultiLang& operator=(const ShippedMultiLang&) = delete;

    LanguageFolders folders;
    tLanguageEngine engine{folders.places()};
    TMultiLang multiLang{engine};
};

}  // namespace quorix::test
