#pragma once

// The data module's texts in a language of the shipped language files, the
// way the program translates them: each text through the language engine
// (tLanguageTranslator of the windows' side does no more).

#include <string>
#include <string_view>

#include "engine/settings/Translator.h"
#include "foundation/language/LanguageEngine.h"
#include "tests/ui/language/LanguageFixture.h"

namespace quorix::test {

class EngineTranslator final : public tTranslator {
  public:
    explicit EngineTranslator(tLanguageEngine& engine) : engine_(engine) {}
    std::string Translate(std::string_view source, std::string_view context) const override {
        return engine_.TranslateEntry(0, context, source, false);
    }
    std::string LanguageName() const override { return engine_.LngName; }

  private:
    tLanguageEngine& engine_;
};

// Both shipped language files in a program folder, `language` chosen; the
// choice can change later through `engine.LngName`.
struct ShippedLanguage {
    explicit ShippedLanguage(const std::string& language) {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
        engine.Init();
        engine.LngName = language;
    }
    LanguageFolders folders;
    tLanguageEngine engine{folders.places()};
    EngineTranslator translator{engine};
};

}  // namespace quorix::test
