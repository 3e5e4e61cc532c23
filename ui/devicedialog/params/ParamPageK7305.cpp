/*
 * Edits the gauge amplifier's three characteristics, each with a length half and an angle half of
 * eight values. The data lives in ctx_.K7305, but only the characteristic of the current tab is in
 * the edits: ShowMerkmal copies image to edits and StoreMerkmal copies edits to image, and a tab
 * change does both in that order. Refresh formats every characteristic and makes the result the
 * comparison copy K7305Old. MarkFromImage sets red marks by checking each characteristic against
 * that copy.
 */
#include "ui/devicedialog/params/ParamPageK7305.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include <array>

#include "engine/params/DeviceParams.h"
#include "engine/valuetext/MwStrFormat.h"
#include "ui/devicedialog/params/AmplifierChecks.h"
#include "ui/devicedialog/params/ParamValueText.h"
#include "ui/widgets/TNumEdit.h"
#include "ui_ParamPageK7305.h"

namespace quorix {

namespace {

// The eight edits of a half in the order of its fields.
using HalfEdits = std::array<TNumEdit*, 8>;

// The order must match EditsOf, because position i of a half's edits and position i of these
// fields belong to the same value, and StoreMerkmal and MarkFromImage mark by position.
std::array<std::string*, 8> Fields(rAmplifierHalf& h) {
    return {&h.Meister1P, &h.Meister2P1, &h.Meister2P2, &h.Nenn, &h.Tol0, &h.Tol1, &h.TolW0, &h.TolW1};
}

}  // namespace

ParamPageK7305::ParamPageK7305(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::K7305, ctx, parent), ui_(std::make_unique<Ui::ParamPageK7305>()) {
    // setupUi overwrites the object name, so it is restored here, because ParamPages::PlaceInto
    // finds this page's sheet by that name.
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
    for (TNumEdit* e : findChildren<TNumEdit*>()) BindEdit(*e, true);
    ui_->NEdMeistL1P_K7305->setMin(-9999);
    ui_->NEdMeistL1P_K7305->setMax(9999);
    // Leaving a characteristic stores it (unchecked) before the next shows.
    connect(ui_->PageCtrlK7305, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == shownTab_) return;
        // The tab being left goes to the image unchecked, so typing there is kept; tab indices
        // count from 0, characteristics from 1.
        StoreMerkmal(shownTab_ + 1, false);
        shownTab_ = index;
        // Filling the edits must not count as editing, so the flag is held false while the new
        // characteristic shows. It is then restored to its old value rather than set true, so a
        // change during Refresh stays suppressed.
        const bool fill = ctx_.State.DoGetDeviceParams;
        ctx_.State.DoGetDeviceParams = false;
        ShowMerkmal(index + 1);
        MarkFromImage();
        ctx_.State.DoGetDeviceParams = fill;
    });
}

ParamPageK7305::~ParamPageK7305() = default;

static std::array<HalfEdits, 2> EditsOf(Ui::ParamPageK7305& u) {
    return {HalfEdits{u.NEdMeistL1P_K7305, u.NEdMeistL2P1_K7305, u.NEdMeistL2P2_K7305, u.NEdNennL_K7305,
                      u.NEdTolL0_K7305, u.NEdTolL1_K7305, u.NEdTolWL0_K7305, u.NEdTolWL1_K7305},
            HalfEdits{u.NEdMeistW1P_K7305, u.NEdMeistW2P1_K7305, u.NEdMeistW2P2_K7305, u.NEdNennW_K7305,
                      u.NEdTolW0_K7305, u.NEdTolW1_K7305, u.NEdTolWW0_K7305, u.NEdTolWW1_K7305}};
}

void ParamPageK7305::ShowMerkmal(int idx) {
    rDeviceParamsK7305& p = ctx_.K7305;
    // With a unit other than mm or inch, both label groups stay hidden.
    const bool mm = p.ValUnitLaenge == vuMm;
    const bool inch = p.ValUnitLaenge == vuInch;
    for (QLabel* l :
         {ui_->LblMm1_K7305, ui_->LblMm2_K7305, ui_->LblMm3_K7305, ui_->LblMm4_K7305, ui_->LblMm5_K7305})
        l->setVisible(mm);
    for (QLabel* l : {ui_->LblInch1_K7305, ui_->LblInch2_K7305, ui_->LblInch3_K7305, ui_->LblInch4_K7305,
                      ui_->LblInch5_K7305})
        l->setVisible(inch);
    const auto edits = EditsOf(*ui_);
    for (int half = 0; half < 2; ++half) {
        const rFormat& format = half == 0 ? p.FormatLaenge : p.FormatWinkel;
        auto fields = Fields(p.Merkmal[static_cast<std::size_t>(idx - 1)][static_cast<std::size_t>(half)]);
        for (std::size_t i = 0; i < 8; ++i)
            ShowValue(*edits[static_cast<std::size_t>(half)][i], *fields[i], format);
    }
}

bool ParamPageK7305::StoreMerkmal(int idx, bool check) {
    rDeviceParamsK7305& p = ctx_.K7305;
    const auto edits = EditsOf(*ui_);
    bool ok = true;
    for (int half = 0; half < 2; ++half) {
        const rFormat& format = half == 0 ? p.FormatLaenge : p.FormatWinkel;
        rAmplifierHalf& h = p.Merkmal[static_cast<std::size_t>(idx - 1)][static_cast<std::size_t>(half)];
        auto fields = Fields(h);
        const HalfEdits& e = edits[static_cast<std::size_t>(half)];
        for (std::size_t i = 0; i < 8; ++i) {
            // Unchecked, each edit's text is first rewritten in the half's format, so the stored
            // string is the formatted one.
            if (!check) ShowFormatted(*e[i], e[i]->text().toStdString(), format);
            *fields[i] = ReadValue(*e[i], format, false);
        }
        // Checked, each half is compared with the same half of K7305Old; the result is true only
        // when both halves pass.
        if (!check) continue;
        const AmplifierHalfMarks m = CheckAmplifierHalf(
            h, ctx_.K7305Old.Merkmal[static_cast<std::size_t>(idx - 1)][static_cast<std::size_t>(half)]);
        Mark(*e[0], m.Meister1P);
        Mark(*e[3], m.Nenn);
        Mark(*e[1], m.Meister2P1);
        Mark(*e[2], m.Meister2P2);
        Mark(*e[4], m.Tol0);
        Mark(*e[5], m.Tol1);
        Mark(*e[6], m.TolW0);
        Mark(*e[7], m.TolW1);
        ok = ok && m.Ok();
    }
    return ok;
}

void ParamPageK7305::Refresh(int deviceIndex, int /*par*/) {
    if (ForDialogDevice(deviceIndex)) {
        setEnabled(true);
        // Each characteristic passes through the edits once and is stored unchecked, so K7305
        // holds formatted text. Copying it to K7305Old afterwards makes the comparison copy match
        // what the edits show.
        for (int i = 3; i >= 1; --i) {
            ShowMerkmal(i);
            StoreMerkmal(i, false);
        }
        ctx_.K7305Old = ctx_.K7305;
        ctx_.State.DoGetDeviceParams = false;
        shownTab_ = ui_->PageCtrlK7305->currentIndex();
        ShowMerkmal(shownTab_ + 1);
        MarkFromImage();
        ctx_.State.DoGetDeviceParams = true;
    }
    FinishFrame(false);
}

void ParamPageK7305::MarkFromImage() {
    const auto edits = EditsOf(*ui_);
    const int shown = ui_->PageCtrlK7305->currentIndex();
    // All three characteristics are checked, so hidden tabs get error captions too. For example, a
    // bad tolerance in characteristic 3's angle half while tab 1 shows marks tab 3 but no edit.
    for (int m = 0; m < 3; ++m) {
        bool wrong = false;
        for (int half = 0; half < 2; ++half) {
            const auto mi = static_cast<std::size_t>(m);
            const auto hi = static_cast<std::size_t>(half);
            const AmplifierHalfMarks marks =
                CheckAmplifierHalf(ctx_.K7305.Merkmal[mi][hi], ctx_.K7305Old.Merkmal[mi][hi]);
            wrong = wrong || !marks.Ok();
            if (m != shown) continue;
            const HalfEdits& e = edits[static_cast<std::size_t>(half)];
            Mark(*e[0], marks.Meister1P);
            Mark(*e[3], marks.Nenn);
            Mark(*e[1], marks.Meister2P1);
            Mark(*e[2], marks.Meister2P2);
            Mark(*e[4], marks.Tol0);
            Mark(*e[5], marks.Tol1);
            Mark(*e[6], marks.TolW0);
            Mark(*e[7], marks.TolW1);
            MarkTab(*ui_->PgCtrlLaengeWinkel, half, !marks.Ok());
        }
        MarkTab(*ui_->PageCtrlK7305, m, wrong);
    }
}

bool ParamPageK7305::GetAndCtrl(bool /*formatNew*/) {
    // While the edits are being filled there is nothing to read, and the send is refused.
    if (!ctx_.State.DoGetDeviceParams) return false;
    const bool shownOk = StoreMerkmal(ui_->PageCtrlK7305->currentIndex() + 1, true);
    MarkFromImage();
    // The characteristics not on screen are sent too: what was typed there
    // must be plausible as well (their captions say which is not). Values
    // as the amplifier reported them never refuse a send.
    return shownOk && AmplifierParamsOk(ctx_.K7305, ctx_.K7305Old);
}

}  // namespace quorix
