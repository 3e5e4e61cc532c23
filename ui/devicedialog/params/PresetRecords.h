#pragma once

// The preset records of a parameter page whose gauge keeps three presets,
// each with its tolerances and warning limits (the 61HKR micrometer, the
// dial-comparator family): one set of edits shows the record of the preset
// tab chosen; leaving a tab stores its record before the next one shows.
// The pages differ only in how the warning-limit list maps to the image.

#include <QMetaObject>
#include <functional>
#include <vector>

class QComboBox;
class QTabWidget;
class QWidget;

namespace quorix {

class ParamPage;
struct ParamPageContext;
struct rPresetTol;
class TNumEdit;

class PresetRecords {
  public:
    struct Controls {
        QTabWidget& Tabs;
        TNumEdit& Preset;
        TNumEdit& Tol0;
        TNumEdit& Tol1;
        QComboBox& TolW;
        // The unit captions beside the edits.
        std::vector<QWidget*> InchLabels;
        std::vector<QWidget*> MmLabels;
    };
    // The warning-limit list's entry for a record (-1: none chosen), and a
    // chosen entry into the record (an entry the list has not leaves it).
    struct WarnList {
        std::function<int(const rPresetTol&)> EntryOf;
        std::function<void(int entry, rPresetTol&)> Take;
    };

    // `page` holds the controls and formats the values; both must outlive
    // the records.
    PresetRecords(ParamPage& page, ParamPageContext& ctx, Controls controls, WarnList warn);
    // The tabs may still change while the page's widgets go.
    ~PresetRecords();
    PresetRecords(const PresetRecords&) = delete;
    PresetRecords& operator=(const PresetRecords&) = delete;

    // Shows record `idx` / stores it; true when its tolerances are in order.
    void Show(int idx);
    bool Store(bool formatNew, int idx);
    // Every record from the last of `count` to the first through the edits,
    // so that the image holds the values as the edits format them.
    void ShowAndStoreAll(int count);
    // The record of the tab chosen now.
    void ShowChosen();
    int Chosen() const;

  private:
    ParamPage& page_;
    ParamPageContext& ctx_;
    Controls c_;
    WarnList warn_;
    int shownTab_ = 0;
    QMetaObject::Connection tabChange_;
};

}  // namespace quorix
