#include "platform/keyboard/XTestKeySink.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <vector>

#include "platform/display/DisplayLoss.h"
#include "platform/keyboard/VirtualKeyMap.h"
#include "platform/keyboard/VirtualKeys.h"

namespace quorix {

struct XTestKeySink::Connection {
    Display* display = nullptr;
    // A display that went away fails each keystroke (and key lookup)
    // instead of ending the program from inside the typing thread.
    std::atomic<bool> lost{false};
    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

namespace {

struct XkbMap {
    XkbDescPtr desc = nullptr;
    explicit XkbMap(Display* display)
        : desc(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd)) {}
    ~XkbMap() {
        if (desc != nullptr) XkbFreeKeyboard(desc, 0, True);
    }
    XkbMap(const XkbMap&) = delete;
    XkbMap& operator=(const XkbMap&) = delete;
};

// The modifiers that select `level` of a key of type `type`; false when the
// level needs more than Shift and the level-3 (AltGr) modifier, which is all
// that typing a character presses.
bool modifiersForLevel(const XkbKeyTypeRec& type, int level, unsigned level3, unsigned& mods) {
    if (level == 0) {
        mods = 0;
        return true;
    }
    bool found = false;
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        if (!entry.active || entry.level != level) continue;
        const unsigned mask = entry.mods.mask;
        if ((mask & ~(ShiftMask | level3)) != 0 || (mask & level3 & ShiftMask) != 0) continue;
        if (!found || __builtin_popcount(mask) < __builtin_popcount(mods)) mods = mask;
        found = true;
    }
    return found;
}

// True when `sym` types `ch`. Layouts name many characters by their older
// keysyms (EuroSign, the Cyrillic and Greek blocks) rather than by the
// Unicode keysym, so keysyms are compared by the character they type. Keypad
// keys are matched only by their own keysym: they type digits and signs only
// with NumLock and mean navigation to many applications.
bool typesCharacter(KeySym sym, std::uint32_t wanted, char32_t ch) {
    if (sym == wanted) return true;
    if (ch < 0x20 || (sym >= XK_KP_Space && sym <= XK_KP_Equal)) return false;
    return xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym)) == static_cast<std::uint32_t>(ch);
}

}  // namespace

XTestKeySink::XTestKeySink(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

bool XTestKeySink::gone() {
    if (!connection_->lost && ConnectionGone(connection_->display)) connection_->lost = true;
    return connection_->lost;
}
XTestKeySink::~XTestKeySink() = default;

std::unique_ptr<XTestKeySink> XTestKeySink::open(const std::string& displayName, std::string& error) {
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (connection->display == nullptr) {
        error = "cannot open X display " + (displayName.empty() ? std::string("$DISPLAY") : displayName);
        return nullptr;
    }
    KeepRunningWhenLost(connection->display, &connection->lost);
    int event = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection->display, &event, &err, &major, &minor)) {
        error = "the X display has no XTest extension";
        return nullptr;
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(connection->display, &opcode, &event, &err, &major, &minor)) {
        error = "the X display has no XKB extension";
        return nullptr;
    }
    return std::unique_ptr<XTestKeySink>(new XTestKeySink(std::move(connection)));
}

std::optional<KeyStroke> XTestKeySink::keyScan(char32_t ch) {
    Display* display = connection_->display;
    if (gone()) return std::nullopt;
    const std::uint32_t keysym = keysymForCharacter(ch);
    if (keysym == 0) return std::nullopt;
    // Read the layout at every call: the user may switch layouts while the
    // program runs.
    XkbMap map(display);
    if (map.desc == nullptr) return std::nullopt;
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const unsigned level3 = XkbKeysymToModifiers(display, XK_ISO_Level3_Shift);

    std::optional<KeyStroke> best;
    int bestLevel = 0;
    for (int kc = map.desc->min_key_code; kc <= map.desc->max_key_code; ++kc) {
        const int groups = XkbKeyNumGroups(map.desc, kc);
        if (groups == 0) continue;
        const int group = state.group < groups ? state.group : 0;
        const int width = XkbKeyGroupWidth(map.desc, kc, group);
        for (int level = 0; level < width; ++level) {
            if (!typesCharacter(XkbKeySymEntry(map.desc, kc, level, group), keysym, ch)) continue;
            if (best && level >= bestLevel) break;
            unsigned mods = 0;
            if (!modifiersForLevel(*XkbKeyKeyType(map.desc, kc, group), level, level3, mods)) continue;
            KeyStroke stroke;
            stroke.vk = virtualKeyForKeysym(XkbKeySymEntry(map.desc, kc, 0, group));
            stroke.scanCode = static_cast<std::uint32_t>(kc);
            if ((mods & ShiftMask) != 0) stroke.shiftState |= kShiftStateShift;
            if (level3 != 0 && (mods & level3) != 0) stroke.shiftState |= kShiftStateAltGr;
            best = stroke;
            bestLevel = level;
            break;
        }
        if (best && bestLevel == 0) break;
    }
    return best;
}

std::size_t XTestKeySink::send(std::span<const KeyInput> events) {
    Display* display = connection_->display;
    if (gone()) return 0;
    // Resolve every key first: a batch is typed whole or not at all, so a
    // missing key never leaves a modifier pressed.
    std::vector<KeyCode> codes;
    codes.reserve(events.size());
    for (const auto& e : events) {
        KeyCode code = static_cast<KeyCode>(e.scanCode);
        if (code == 0 && e.vk == VK_RMENU) code = XKeysymToKeycode(display, XK_ISO_Level3_Shift);
        if (code == 0 && e.vk != 0) {
            const std::uint32_t sym = keysymForVirtualKey(e.vk);
            if (sym != 0) code = XKeysymToKeycode(display, sym);
        }
        if (code == 0) return 0;
        codes.push_back(code);
    }
    std::size_t sent = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Announced before it is sent, so the echo can never arrive first.
        if (!events[i].up && observer_) observer_(codes[i]);
        if (XTestFakeKeyEvent(display, codes[i], events[i].up ? False : True, CurrentTime) == 0) break;
        ++sent;
    }
    XSync(display, False);
    // Found gone only now: none of it reached a window.
    return connection_->lost ? 0 : sent;
}

}  // namespace quorix
