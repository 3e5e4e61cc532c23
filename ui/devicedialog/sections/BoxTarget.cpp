/*
 * Ties the target tab's box combo box and channel labels to a BoxChannels model. Load gathers
 * every other device's box use, fills the combo box and selects the device's box with signals
 * blocked, then shows that box once. After that, each index change calls ShowBox, and each press
 * that the tab's event filter hands to Click redraws the labels. Store writes the clamped box
 * index back into the device, and also every box's channel once Load has run.
 */
#include "ui/devicedialog/sections/BoxTarget.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

#include "engine/datamodule/TD.h"
#include "ui_TargetTab.h"

namespace quorix {

BoxTarget::BoxTarget(Ui::TargetTab& ui, QWidget& tab, std::function<bool()> boxChosen)
    : ui_(ui), boxChosen_(std::move(boxChosen)) {
    PnlBoxChnl = {ui_.PnlBoxChnl1, ui_.PnlBoxChnl2, ui_.PnlBoxChnl3, ui_.PnlBoxChnl4,
                  ui_.PnlBoxChnl5, ui_.PnlBoxChnl6, ui_.PnlBoxChnl7, ui_.PnlBoxChnl8};
    // The tab receives the labels' events, so it must pass them on to Click.
    for (QLabel* p : PnlBoxChnl) p->installEventFilter(&tab);
    QObject::connect(ui_.CBxBoxCom, &QComboBox::currentIndexChanged, &tab, [this] { ShowBox(); });
}

// The box shown first, then its channels.
void BoxTarget::Load(const tDevice& device) {
    const TD& d = D();
    FillCbxBoxCom();
    std::vector<BoxUse> others;
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        const tDevice& o = d.LstDevices.At(i);
        // The edited device is skipped by address, so its own channels never show as taken.
        if (&o != &device) others.push_back({o.MwZielAppl == zaBox, o.MwBoxZielTypeIdx, o.MwBoxChannel});
    }
    boxChannels_.emplace(device.MwBoxChannel, std::move(others));
    {
        // Blocked so the index change does not run ShowBox before the explicit call below.
        const QSignalBlocker block(ui_.CBxBoxCom);
        ui_.CBxBoxCom->setCurrentIndex(std::clamp(device.MwBoxZielTypeIdx, 0, kBoxCount - 1));
    }
    ShowBox();
}

void BoxTarget::Store(tDevice& device) {
    device.MwBoxZielTypeIdx = std::clamp(ui_.CBxBoxCom->currentIndex(), 0, kBoxCount - 1);
    if (boxChannels_) device.MwBoxChannel = boxChannels_->Channels();
}

void BoxTarget::FillCbxBoxCom() {
    const TD& d = D();
    // Blocked so clear and addItem do not call ShowBox on a half-filled list.
    const QSignalBlocker block(ui_.CBxBoxCom);
    ui_.CBxBoxCom->clear();
    for (int b = 0; b < kBoxCount; ++b) {
        const auto k = static_cast<std::size_t>(b);
        const BoxEntry entry{d.Settings.VirtualComActive[k], d.VirtualComCreated[k], d.Settings.VirtualCom[k],
                             d.Settings.VirtualComBoxType[k]};
        ui_.CBxBoxCom->addItem(QString::fromStdString(BoxEntryText(b, entry, d.Texts.StrErrNotAssigned)));
        // The path other programs open for the box's port.
        if (entry.Active && entry.Created)
            ui_.CBxBoxCom->setItemData(b, QString::fromStdString(d.BoxPortPath(entry.VirtualCom)),
                                       Qt::ToolTipRole);
    }
}

void BoxTarget::ShowBox() {
    if (!boxChannels_) return;
    const int box = ui_.CBxBoxCom->currentIndex();
    const bool valid = box >= 0 && box < kBoxCount;
    // An empty combo box gives index -1; k becomes 0 so the indexing stays in range, and the
    // invalid box hides the fields anyway.
    const auto k = static_cast<std::size_t>(std::max(box, 0));
    boxChannels_->ShowBox(box, boxChosen_(), valid ? D().Settings.VirtualComBoxType[k] : btZBox2);
    ui_.PnlBox->setVisible(valid && D().Settings.VirtualComActive[k]);
    ui_.PnlVex60->setVisible(boxChannels_->FieldsShown());
    PnlBoxChnlDraw();
}

void BoxTarget::PnlBoxChnlDraw() {
    for (int c = 1; c <= kBoxChannelCount; ++c) {
        QLabel& p = *PnlBoxChnl[static_cast<std::size_t>(c - 1)];
        const BoxChannelState s = boxChannels_ ? boxChannels_->State(c) : BoxChannelState::Free;
        // The tag holds the state as -1, 0 or 1.
        p.setProperty("tag", static_cast<int>(s));
        const char* colour = s == BoxChannelState::Taken    ? "#a0a0a0"
                             : s == BoxChannelState::Chosen ? "#00ff00"
                                                            : "#ffffff";
        p.setStyleSheet(QStringLiteral("background-color: %1;").arg(QLatin1String(colour)));
        p.setText(s == BoxChannelState::Chosen ? QStringLiteral("X") : QString());
    }
}

bool BoxTarget::Click(QObject* watched, const QEvent& event) {
    if (event.type() != QEvent::MouseButtonPress) return false;
    for (int c = 1; c <= kBoxChannelCount; ++c) {
        if (watched != PnlBoxChnl[static_cast<std::size_t>(c - 1)]) continue;
        if (boxChannels_ && boxChannels_->Click(c)) PnlBoxChnlDraw();
        // A press on a taken field is swallowed too, though nothing changes.
        return true;
    }
    return false;
}

}  // namespace quorix
