#pragma once

// The undo copy of the device settings dialog. The dialog edits the device
// in place, and some changes reach the data module (remembered folders,
// service values) too: Cancel and the close box give them back. The other
// devices are not copied: they keep measuring while the dialog is open.

#include <cstdint>
#include <memory>
#include <string>

namespace quorix {

class TD;
class TNewIniFile;

class EditDeviceUndo {
  public:
    // Takes the copies: the device into DEVICE.TMP of the data folder (a
    // failed write is logged) and into memory.
    EditDeviceUndo(TD& d, int deviceIndex);
    ~EditDeviceUndo();
    EditDeviceUndo(const EditDeviceUndo&) = delete;
    EditDeviceUndo& operator=(const EditDeviceUndo&) = delete;

    bool TmpWritten() const { return tmpWritten_; }
    // The device as DEVICE.TMP holds it (the copy in memory when the file
    // was not written or cannot be read) and the data module's values the
    // dialog writes. The device is read back while its worker is held; a
    // worker that does not end within its bound gets the copy in memory
    // once it has ended, and is started again then (another dialog may
    // write DEVICE.TMP meanwhile). False in that case.
    bool Restore();

  private:
    struct Values {
        std::string XlsZielVorlageDir;
        std::string XlsZielFileDir;
        std::string TxtZielFileDir;
        bool SerNrAutoIncrement = false;
        bool SerNrQRSelected = false;
        int SavedSerNoAutoYear = 0;
        int SavedSerNoAutoMonth = 0;
        std::uint32_t SavedSerNoAuto = 0;
        int MaxColRow = 0;
    };
    static Values valuesOf(const TD& d);

    TD& d_;
    int deviceIndex_;
    bool tmpWritten_ = false;
    // Shared with a read-back that waits for the worker's end.
    std::shared_ptr<TNewIniFile> device_;
    Values values_;
};

}  // namespace quorix
