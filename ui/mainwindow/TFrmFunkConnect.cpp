/*
 * Shows the radio-connect hint modally and publishes its mode and the window through file-level
 * globals, so the radio messages handled during the modal run can query and close it.
 * ShowFunkConnect sets both before ExecModal and resets them after it. Once it returns,
 * FunkConnectMode reads 0 and ShownFunkConnect gives null.
 */
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/runtime/ModalWait.h"

#include <QPointer>

#include "ui/mainwindow/SmallWindowSupport.h"
#include "ui_TFrmFunkConnect.h"

namespace quorix {
namespace {

int gFunkConnectMode = 0;
// A QPointer reads null once the hint it points to is destroyed.
QPointer<TFrmFunkConnect> gShown;

}  // namespace

TFrmFunkConnect::TFrmFunkConnect(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TFrmFunkConnect>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    // The button only cancels; the hint's own event closes it with OK.
    connect(ui_->BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmFunkConnect::~TFrmFunkConnect() = default;

void TFrmFunkConnect::CtrlClose(int deviceIdx) {
    // Accepted makes ShowFunkConnect return true, and events of other devices leave the hint open.
    if (deviceIdx == DeviceIdx) done(QDialog::Accepted);
}

int FunkConnectMode() {
    return gFunkConnectMode;
}

TFrmFunkConnect* ShownFunkConnect() {
    return gShown.data();
}

bool ShowFunkConnect(QWidget* owner, const tTranslator& translator, int deviceIdx, int mode,
                     const std::string& mainText, const std::string& additText, const QPixmap& picture) {
    TFrmFunkConnect hint(owner);
    TranslateSmallWindow(hint, translator);
    // The mode is set before the modal run so that messages arriving during it see it.
    gFunkConnectMode = mode;
    hint.DeviceIdx = deviceIdx;
    if (!mainText.empty()) hint.ui().LblMainText->setText(QString::fromStdString(mainText));
    hint.ui().LblAdditText->setText(QString::fromStdString(additText));
    if (!picture.isNull()) hint.ui().ImgInterfaceType->setPixmap(picture);
    CentreOnScreen(hint);
    gShown = &hint;
    const int result = ExecModal(hint);
    gShown = nullptr;
    gFunkConnectMode = 0;
    return result == QDialog::Accepted;
}

}  // namespace quorix
