#pragma once

// The device list menu's station files: load one (the device set is built
// again from it), save, save under another name, and the window's caption
// that names the file.

#include <QString>
#include <functional>

namespace quorix {

class TFrmMainBig;

class StationFileItems {
  public:
    explicit StationFileItems(TFrmMainBig& window) : w_(window) {}
    StationFileItems(const StationFileItems&) = delete;
    StationFileItems& operator=(const StationFileItems&) = delete;

    // Chooses a station file instead of the file dialog (true: to save).
    void setChooseFile(std::function<QString(bool save)> choose) { chooseFile_ = std::move(choose); }

    void Load();
    void Save();
    void SaveAs();
    // The caption: the main window's title and the station file's name.
    void UpdateCaption();

  private:
    QString chooseStationFile(bool save);

    TFrmMainBig& w_;
    std::function<QString(bool)> chooseFile_;
};

}  // namespace quorix
