#include "ui/language/LanguageTranslator.h"

#include "foundation/language/LanguageEngine.h"

namespace quorix {

std::string tLanguageTranslator::Translate(std::string_view source, std::string_view context) const {
    // The data module's publicity number is 0.
    return engine_.TranslateEntry(0, context, source, false);
}

std::string tLanguageTranslator::LanguageName() const {
    return engine_.LngName;
}

}  // namespace quorix
