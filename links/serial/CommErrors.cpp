#include "links/serial/CommErrors.h"

#include <array>

namespace quorix {

namespace {

struct Texts {
    std::string_view german;
    std::string_view english;
};

// These texts reach users and log files as they stand; their wording,
// including "Interface already close" and the acute accent in "Can´t", is
// what existing users and documentation know.
constexpr std::array<Texts, 12> kTexts{{
    {"", ""},
    {"Schnittstelle bereits offen", "Interface already open"},
    {"Schnittstelle bereits geschlossen", "Interface already close"},
    {"Schnittstelle geschlossen", "Interface closed"},
    {"Unterbrechungsanforderung empfangen", "Break detected"},
    {"Rahmenfehler", "Framing error"},
    {"Modus wird nicht unterstützt", "Mode not supported"},
    {"Zeichen verloren", "Characters lost"},
    {"Paritätsfehler", "Parity error"},
    {"Überlauf der Empfangswarteschlange", "In queue overload"},
    {"Überlauf der Sendewarteschlange", "Out queue overload"},
    {"Schnittstelle kann nicht geöffnet werden", "Can\u00B4t open Interface"},
}};

}  // namespace

std::string_view CommErrorText(int error, TLanguage language) {
    if (error < 0 || error >= static_cast<int>(kTexts.size())) return {};
    const auto& t = kTexts[static_cast<std::size_t>(error)];
    return language == TLanguage::German ? t.german : t.english;
}

}  // namespace quorix
