/*
 * Keeps one set of edits in step with the preset record of the chosen preset tab. The tab signal
 * first stores the record that was shown, with formatting, and then shows the new one. Every store
 * re-marks the tolerance edits and updates Send through the context's callback. shownTab_ names
 * the record the edits hold, and ShowChosen resets it to the current tab.
 */
#include "ui/devicedialog/params/PresetRecords.h"

#include <QComboBox>
#include <QTabWidget>

#include "ui/devicedialog/params/ParamPage.h"
#include "ui/devicedialog/params/ToleranceSpanRule.h"
#include "ui/widgets/TNumEdit.h"

namespace quorix {

PresetRecords::PresetRecords(ParamPage& page, ParamPageContext& ctx, Controls controls, WarnList warn)
    : page_(page), ctx_(ctx), c_(std::move(controls)), warn_(std::move(warn)) {
    // The connection lives in the page's context; the destructor also disconnects it, so a tab
    // change while the page's widgets go never reaches destroyed records.
    tabChange_ = QObject::connect(&c_.Tabs, &QTabWidget::currentChanged, &page_, [this](int index) {
        // Reselecting the shown tab, or a signal arriving after ShowChosen already moved
        // shownTab_, stores nothing.
        if (index == shownTab_) return;
        Store(true, shownTab_);
        shownTab_ = index;
        Show(index);
    });
}

PresetRecords::~PresetRecords() {
    QObject::disconnect(tabChange_);
}

void PresetRecords::Show(int idx) {
    const bool inch = page_.Inch();
    for (QWidget* w : c_.InchLabels) w->setVisible(inch);
    for (QWidget* w : c_.MmLabels) w->setVisible(!inch);
    const rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(idx)];
    page_.ShowValue(c_.Preset, r.Preset, r.Format);
    page_.ShowValue(c_.Tol0, r.Tol0, r.Format);
    page_.ShowValue(c_.Tol1, r.Tol1, r.Format);
    c_.TolW.setCurrentIndex(warn_.EntryOf(r));
}

bool PresetRecords::Store(bool formatNew, int idx) {
    rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(idx)];
    r.Preset = page_.ReadValue(c_.Preset, r.Format, false);
    r.Tol0 = page_.ReadValue(c_.Tol0, r.Format, false);
    r.Tol1 = page_.ReadValue(c_.Tol1, r.Format, false);
    const bool ok = TolerancesOrdered(r.Tol0, r.Tol1);
    // Both edits are marked together, since the order fault lies in the pair rather than in one
    // edit.
    ParamPage::Mark(c_.Tol0, !ok);
    ParamPage::Mark(c_.Tol1, !ok);
    if (formatNew) {
        page_.ShowFormatted(c_.Preset, r.Preset, r.Format);
        page_.ShowFormatted(c_.Tol0, r.Tol0, r.Format);
        page_.ShowFormatted(c_.Tol1, r.Tol1, r.Format);
    }
    warn_.Take(c_.TolW.currentIndex(), r);
    // When the context has no callback, Send keeps its state.
    if (ctx_.SetSendEnabled) ctx_.SetSendEnabled(ctx_.State.SendEnabled(ok, ctx_.CompareDeviceParams()));
    return ok;
}

void PresetRecords::ShowAndStoreAll(int count) {
    // Runs backwards so the loop ends on record 0, leaving the first preset in the edits;
    // shownTab_ is not changed here.
    for (int i = count - 1; i >= 0; --i) {
        Show(i);
        Store(true, i);
    }
}

void PresetRecords::ShowChosen() {
    shownTab_ = c_.Tabs.currentIndex();
    Show(shownTab_);
}

int PresetRecords::Chosen() const {
    return c_.Tabs.currentIndex();
}

}  // namespace quorix
