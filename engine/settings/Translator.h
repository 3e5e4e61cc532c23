#pragma once

// How the data module gets its user texts in the operator's language. Texts
// are German source texts with a leading "~"; the language engine translates
// them and the data module only asks. QuorixProf hands it the language
// engine's translator (ui/language/LanguageTranslator.h); where there is no
// language engine (tests, tools), tIdentityTranslator shows the source texts
// without their mark.

#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class tTranslator {
  public:
    virtual ~tTranslator() = default;
    // The text for `source` in the current language; texts without the
    // leading "~" are returned unchanged.
    virtual std::string Translate(std::string_view source, std::string_view context) const = 0;
    // The language's name as the language list shows it, e.g. "Deutsch".
    virtual std::string LanguageName() const = 0;
};

class tIdentityTranslator final : public tTranslator {
  public:
    std::string Translate(std::string_view source, std::string_view) const override {
        if (!source.empty() && source.front() == '~') source.remove_prefix(1);
        return std::string(source);
    }
    std::string LanguageName() const override { return "Deutsch"; }
};

// A translated text with "%1", "%2", ... replaced by the details in turn
// (a language may put them in another order).
inline std::string WithDetails(std::string text, const std::vector<std::string>& details) {
    for (std::size_t i = details.size(); i-- > 0;) {
        const std::string mark = "%" + std::to_string(i + 1);
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), details[i]);
    }
    return text;
}

}  // namespace quorix
