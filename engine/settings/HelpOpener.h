#pragma once

// Help on Linux is a folder of local HTML pages per language, one page per
// context number ("<program folder>/Help/Quorix_DE/65792.html"), shown by
// the desktop's browser.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings/Translator.h"

namespace quorix {

class tHelpOpener {
  public:
    virtual ~tHelpOpener() = default;
    // Shows the page; false when it could not be handed to a viewer.
    virtual bool OpenPage(const std::string& path) = 0;
};

// The page for a context: the German pages when the language is "Deutsch"
// (any letter case), else the English ones; the folder's index.html when
// the context has no page; empty when neither exists.
std::string HelpPagePath(const std::string& programDir, const std::string& languageName,
                         std::uint32_t context);
// The page of a context as it would lie in the language's folder: what the
// operator is told is missing when HelpPagePath finds nothing.
std::string HelpPageWanted(const std::string& programDir, const std::string& languageName,
                           std::uint32_t context);

// Why a page, a file or an address was not shown.
enum class tNotOpened {
    FileMissing,  // the file is not there
    NoOpener,     // no program could open it (no opener, no browser)
};

// The operator's message: "could not be opened", the file or address, and
// the reason, one per line, in the translator's language.
std::string NotOpenedText(const tTranslator& translator, const std::string& target, tNotOpened why);

// Starts the viewer program (default "xdg-open", found through PATH) with
// the page as its only argument, directly and without a shell, and does not
// wait for it.
class tXdgHelpOpener final : public tHelpOpener {
  public:
    explicit tXdgHelpOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    bool OpenPage(const std::string& path) override;

  private:
    std::string program_;
};

}  // namespace quorix
