/*
 * TSize takes a window's monitor, state and bounds from SizeOwner in DoMem and applies them again
 * in DoSet. WriteToPgIni and ReadFromPgIni wrap those calls with six integers per row, in a
 * section named after the primary screen's resolution. A minimised window is set to normal around
 * DoMem or DoSet, so its normal bounds are the ones stored and restored. DoSet moves the window
 * inside its monitor before placing it.
 */
#include "ui/widgets/TSize.h"

#include "foundation/PgIniFile.h"

namespace quorix {

int TSize::GetMonitorIndex4Form() const {
    if (!owner_) return -1;
    const ScreenRect b = owner_->bounds();
    const std::vector<ScreenRect> mons = owner_->monitors();
    for (std::size_t i = 0; i < mons.size(); ++i) {
        const ScreenRect& m = mons[i];
        // Half-open test: the right and bottom edges belong to the neighbouring monitor.
        if (b.left >= m.left && b.left < m.left + m.width && b.top >= m.top && b.top < m.top + m.height)
            return static_cast<int>(i);
    }
    return -1;
}

void TSize::DoMem() {
    if (!owner_) return;
    MonitorIdx = GetMonitorIndex4Form();
    // MonitorIdx is still updated for a minimised window, but its state and bounds are kept.
    if (owner_->windowState() == TWindowState::wsMinimized) return;
    WindowState = owner_->windowState();
    const ScreenRect b = owner_->bounds();
    if (MemPosition) {
        Left = b.left;
        Top = b.top;
    }
    if (MemSize) {
        Width = b.width;
        Height = b.height;
    }
}

void TSize::DoSet() {
    if (!owner_) return;
    owner_->setWindowState(WindowState);
    const std::vector<ScreenRect> mons = owner_->monitors();
    // A stored monitor that is gone (index 3 with two monitors) sends the window to the first
    // monitor's top-left corner.
    if (!mons.empty() && MonitorIdx >= static_cast<int>(mons.size())) {
        Left = mons.front().left;
        Top = mons.front().top;
        MonitorIdx = 0;
    }
    // -1 (a window found on no monitor) falls back to monitor 0.
    if (MonitorIdx < 0) MonitorIdx = 0;
    if (WindowState == TWindowState::wsMaximized) {
        // A maximised window gets neither the stored position nor the stored size.
        owner_->showMaximizedAsync();
        return;
    }
    if (!mons.empty()) {
        const ScreenRect& m = mons[static_cast<std::size_t>(MonitorIdx)];
        // Right and bottom edges are clamped before left and top, so a window larger than the
        // monitor ends at its top-left. Example: monitor 0..1920, Left 1800, Width 400 gives Left
        // 1520.
        if (Left + Width > m.left + m.width) Left = m.left + m.width - Width;
        if (Top + Height > m.top + m.height) Top = m.top + m.height - Height;
        if (Left < m.left) Left = m.left;
        if (Top < m.top) Top = m.top;
    }
    if (MemPosition) owner_->setPosition(Left, Top);
    if (MemSize) owner_->setSize(Width, Height);
}

std::string TSize::SectionName(std::string_view blockName) const {
    const ScreenRect screen = owner_ ? owner_->primaryScreen() : ScreenRect{};
    // Example: block "Main" on a 1920x1080 primary screen gives "Main_1920X1080"; without an owner
    // the size part is "0X0".
    return std::string(blockName) + "_" + std::to_string(screen.width) + "X" + std::to_string(screen.height);
}

void TSize::WriteToPgIni(tPgIniFile& ini, std::string_view blockName, std::string_view rowName) {
    if (!owner_) return;
    if (owner_->windowState() == TWindowState::wsMinimized) {
        // The normal bounds are kept, not the minimised ones.
        owner_->setWindowState(TWindowState::wsNormal);
        DoMem();
        // DoMem saw the window as normal, so the stored state is set back to minimised.
        WindowState = TWindowState::wsMinimized;
        owner_->setWindowState(TWindowState::wsMinimized);
    } else {
        DoMem();
    }
    const std::string section = SectionName(blockName);
    const std::string row(rowName);
    ini.WriteInteger(section, row + "_M", MonitorIdx);
    ini.WriteInteger(section, row + "_S", static_cast<std::int32_t>(WindowState));
    ini.WriteInteger(section, row + "_L", Left);
    ini.WriteInteger(section, row + "_T", Top);
    ini.WriteInteger(section, row + "_W", Width);
    ini.WriteInteger(section, row + "_H", Height);
}

void TSize::ReadFromPgIni(const tPgIniFile& ini, std::string_view blockName, std::string_view rowName) {
    if (!owner_) return;
    const std::string section = SectionName(blockName);
    const std::string row(rowName);
    const ScreenRect screen = owner_->primaryScreen();
    const ScreenRect b = owner_->bounds();
    const TWindowState current = owner_->windowState();
    MonitorIdx = ini.ReadInteger(section, row + "_M", 0);
    const std::int32_t state = ini.ReadInteger(section, row + "_S", static_cast<std::int32_t>(current));
    // A damaged state number opens the window normally.
    WindowState = state >= 0 && state <= 2 ? static_cast<TWindowState>(state) : TWindowState::wsNormal;
    // Missing keys centre the window on the primary screen. Example: screen width 1920 and window
    // width 800 give 560.
    Left = ini.ReadInteger(section, row + "_L", (screen.width - b.width) / 2);
    Top = ini.ReadInteger(section, row + "_T", (screen.height - b.height) / 2);
    Width = ini.ReadInteger(section, row + "_W", b.width);
    Height = ini.ReadInteger(section, row + "_H", b.height);
    // Same normal bracket as in WriteToPgIni, so DoSet places the normal bounds.
    if (current == TWindowState::wsMinimized) {
        owner_->setWindowState(TWindowState::wsNormal);
        DoSet();
        owner_->setWindowState(TWindowState::wsMinimized);
    } else {
        DoSet();
    }
}

}  // namespace quorix
