#pragma once

// Window size memory: a window's monitor, state, position and size kept in
// the program INI, one section per resolution of the primary screen, and
// put back kept inside its monitor. The rules see the window and the
// monitors through SizeOwner, so they run without a display; QtSizeOwner
// is the Qt window behind it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class tPgIniFile;

// A rectangle in screen pixels.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Stored as 0, 1, 2.
enum class TWindowState : std::int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The window whose place is kept, and the monitors it can be on.
class SizeOwner {
  public:
    virtual ~SizeOwner() = default;
    virtual TWindowState windowState() const = 0;
    virtual void setWindowState(TWindowState state) = 0;
    // Asks the window system to show the window maximised, without waiting.
    virtual void showMaximizedAsync() = 0;
    // Left and top of the window, width and height.
    virtual ScreenRect bounds() const = 0;
    virtual void setPosition(int left, int top) = 0;
    virtual void setSize(int width, int height) = 0;
    // Full monitor rectangles (not the work areas), in the system's order.
    virtual std::vector<ScreenRect> monitors() const = 0;
    // Width and height of the primary screen.
    virtual ScreenRect primaryScreen() const = 0;
};

class TSize {
  public:
    // `owner` may be null: every operation then does nothing.
    explicit TSize(SizeOwner* owner) : owner_(owner) {}

    bool MemPosition = true;
    bool MemSize = true;
    std::int32_t MonitorIdx = -1;
    TWindowState WindowState = TWindowState::wsNormal;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    // The first monitor whose rectangle holds the window's top-left corner;
    // -1 when none. A monitor's right and bottom edges belong to the next
    // one, so a window at the left edge of the second monitor is on it.
    int GetMonitorIndex4Form() const;
    void DoMem();
    void DoSet();
    void WriteToPgIni(tPgIniFile& ini, std::string_view blockName, std::string_view rowName);
    void ReadFromPgIni(const tPgIniFile& ini, std::string_view blockName, std::string_view rowName);

    // BlockName + "_" + width + "X" + height of the primary screen.
    std::string SectionName(std::string_view blockName) const;

  private:
    SizeOwner* owner_;
};

}  // namespace quorix
