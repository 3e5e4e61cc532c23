#pragma once

// The program's translator over a shipped language file (lng/), as the
// operator has chosen that language: a source text the file lacks shows
// with its "~", as it would in the program.

#include <string>

#include "foundation/language/LanguageEngine.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/LanguageTranslator.h"

namespace quorix::test {

class ShippedTranslator {
  public:
    explicit ShippedTranslator(const std::string& language = "Deutsch") {
        folders.copyShipped(language);
        engine.Init();
        engine.LngName = language;
    }
    ShippedTranslator(const ShippedTranslator&) = delete;
    ShippedTranslator& operator=(const ShippedTranslator&) = delete;

    operator const tTranslator&() const { return translator; }

    LanguageFolders folders;
    tLanguageEngine engine{folders.places()};
    const tLanguageTranslator translator{engine};
};

}  // namespace quorix::test
