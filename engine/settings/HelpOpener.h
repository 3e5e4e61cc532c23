#pragma once

// Help on Linux is a folder of local HTML pages per language, one page per
// context number ("<program folder>/Help/Quorix_DE/65792.html"), shown by
// the desktop's browser.

#include <cstdint>
#include <string>
#include <vector>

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
