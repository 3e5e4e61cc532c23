/*
 * Collects the devices that finished their measurement and shows them in one non-modal hint until
 * Ok is clicked. AddMsgDevice records a device by its number, DoShow puts the collected text on
 * screen, and BtnOkClick clears the marks and hides the hint.
 */
#include "ui/settings/TFrmHinweis.h"

#include <QPushButton>

#include "ui/mainwindow/SmallWindowSupport.h"
#include "ui/settings/SettingsDialogEnv.h"
#include "ui_TFrmHinweis.h"

namespace quorix {

TFrmHinweis::TFrmHinweis(QWidget* owner, TMultiLang* lang, DeviceNameOf nameOf)
    : QDialog(owner), ui_(std::make_unique<Ui::TFrmHinweis>()), lang_(lang), nameOf_(std::move(nameOf)) {
    ui_->setupUi(this);
    connect(ui_->BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // The form starts hidden and without marks, the same state that Ok leaves it in.
    BtnOkClick();
}

TFrmHinweis::~TFrmHinweis() = default;

void TFrmHinweis::AddMsgDevice(int lstDeviceIdx) {
    if (lstDeviceIdx < 0 || lstDeviceIdx > tFinishedDevices::kMaxIndex || !nameOf_) return;
    if (const auto name = nameOf_(lstDeviceIdx)) marks_.Add(lstDeviceIdx, *name);
}

void TFrmHinweis::DoShow() {
    ui_->LblDevices->setText(QString::fromStdString(marks_.Text()));
    if (!isVisible()) {
        // Made before the language is known, so translated when it shows.
        TranslateSettingsForm(*this, lang_);
        adjustSize();
        CentreOnScreen(*this);
    }
    show();
    raise();
    activateWindow();
}

void TFrmHinweis::BtnOkClick() {
    marks_.Clear();
    ui_->LblDevices->clear();
    hide();
}

}  // namespace quorix
