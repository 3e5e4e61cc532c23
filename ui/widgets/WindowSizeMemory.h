#pragma once

#include <functional>
#include <string>

#include "ui/widgets/TSize.h"

class QWidget;

namespace quorix {

// A Qt top-level window as TSize sees it: its frame's top-left corner, its
// client size, and QGuiApplication's screens in logical pixels (the
// section name follows them too).
class QtSizeOwner final : public SizeOwner {
  public:
    explicit QtSizeOwner(QWidget& window) : window_(window) {}

    TWindowState windowState() const override;
    void setWindowState(TWindowState state) override;
    void showMaximizedAsync() override;
    ScreenRect bounds() const override;
    void setPosition(int left, int top) override;
    void setSize(int width, int height) override;
    std::vector<ScreenRect> monitors() const override;
    ScreenRect primaryScreen() const override;

  private:
    std::string blockName() const;

    QWidget& window_;
};

// The `Size` component of a window: its place in the program INI under the
// window's object name. Without an INI name nothing is read or written (a
// window in a test keeps its design place).
class WindowSizeMemory {
  public:
    explicit WindowSizeMemory(QWidget& window);

    // Where the program INI is, asked at each read and write (the data
    // folder is chosen after the windows are made).
    void setIniName(std::function<std::string()> iniName) { iniName_ = std::move(iniName); }
    // The section's first part; the window's object name unless set.
    void setBlockName(std::string blockName) { blockName_ = std::move(blockName); }

    // Puts the window where it was; the first call only, so a window that
    // comes back from the tray or is shown again stays where the operator
    // moved it during the run.
    void ReadFromPgIni();
    // Keeps the window's place; only once the place was read in this run,
    // so a window never shown does not overwrite its stored place.
    void WriteToPgIni();

    TSize Place;

  private:
    std::string blockName() const;

    QWidget& window_;
    QtSizeOwner owner_;
    std::function<std::string()> iniName_;
    std::string blockName_;
    bool read_ = false;
};

}  // namespace quorix
