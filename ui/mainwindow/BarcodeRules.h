#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

class Clock;
class DiagLog;
class MessageBoxes;

// The barcode field of the incoming inspection, without Qt: a scanned code
// chooses the spreadsheet template that receives the values. A scanner
// types the code as keys, ended by Enter or not; a code is used at Enter, or
// once the field has been quiet for more than 500 ms (seen by the 200 ms
// timer, so 500 to 700 ms after the last key).
class BarcodeRules {
  public:
    // What the field does to the window.
    struct View {
        std::function<void(const std::string&)> setLabel;
        std::function<void()> clearField;
    };
    // Opens the template named by the code (the data module's spreadsheet
    // output). `folder` is the incoming-inspection folder, `ext` the
    // templates' extension.
    struct Target {
        std::function<void(const std::string& barcode)> loadTable;
        std::function<std::string()> folder;
        std::function<std::string()> ext;
    };

    BarcodeRules(const Clock& clock, MessageBoxes& boxes, DiagLog& diag, View view, Target target);

    // The field is shown and the timer started (window creation with II).
    void start(std::string caption);
    // A key was released in the field; `key` 13 is Enter.
    void keyReleased(std::string_view fieldText, int key);
    // One tick of the 200 ms timer.
    void timerTick();
    // Uses the code typed (LoadBarcodeExceltable).
    void LoadBarcodeExceltable();

    // The file a code names in `folder`, or none when the code cannot be a
    // file name there: only letters, digits, ".", "_" and "-", no "..", and
    // the path, links followed, inside the folder.
    static std::optional<std::string> TemplateFile(std::string_view barcode, const std::string& folder,
                                                   const std::string& ext);

    static constexpr int kEnter = 13;
    static constexpr std::uint64_t kQuietMs = 500;
    static constexpr int kTimerMs = 200;

    std::string Barcode;
    std::string BarcodeCaption;
    std::uint64_t BarcodeStartTick = 0;
    int BarcodeTimerCall = 0;
    bool BarcodeControl = false;

  private:
    const Clock& clock_;
    MessageBoxes& boxes_;
    DiagLog& diag_;
    View view_;
    Target target_;
};

}  // namespace quorix
