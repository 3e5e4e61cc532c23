#pragma once

#include "engine/settings/Translator.h"

namespace quorix {

class tLanguageEngine;

// The data module's texts (block "_" unless a context says otherwise) in
// the language the language engine has chosen.
class tLanguageTranslator final : public tTranslator {
  public:
    explicit tLanguageTranslator(tLanguageEngine& engine) : engine_(engine) {}

    std::string Translate(std::string_view source, std::string_view context) const override;
    std::string LanguageName() const override;

    // The engine behind it, for translating whole forms by the form rules.
    tLanguageEngine& Engine() const { return engine_; }

  private:
    tLanguageEngine& engine_;
};

}  // namespace quorix
