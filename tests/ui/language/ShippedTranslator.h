#pragma once

// The program's translator over the shipped language files (lng/), as the
// operator has chosen `language`: a source text the file lacks shows with
// its "~", as it would in the program. The choice can change later
// through `engine.LngName`.

#include <string>

#include "foundation/language/LanguageEngine.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/LanguageTranslator.h"

namespace quorix::test {

class ShippedTranslator {
  public:
    explicit ShippedTranslator(const std::string& language = "Deutsch") {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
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
