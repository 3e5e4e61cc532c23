/*
 * Prepares one of three hidden info panels and shows it modally: InitData sizes the dialog to the
 * chosen panel plus a strip for the OK button, and ShowInfoMsg translates, prepares, centres and
 * runs a dialog that lives only for the call.
 */
#include "ui/mainwindow/TFrmInfoMsg.h"
#include "ui/runtime/ModalWait.h"

#include <array>

#include "ui/mainwindow/SmallWindowSupport.h"
#include "ui_TFrmInfoMsg.h"

namespace quorix {

TFrmInfoMsg::TFrmInfoMsg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint), ui_(std::make_unique<Ui::TFrmInfoMsg>()) {
    ui_->setupUi(this);
    // Every sheet starts hidden, so only the one InitData picks is ever shown.
    for (QFrame* panel : {ui_->Panel0, ui_->Panel1, ui_->Panel2}) panel->hide();
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmInfoMsg::~TFrmInfoMsg() = default;

void TFrmInfoMsg::InitData(int infoIdx) {
    const std::array<QFrame*, 3> sheets{ui_->Panel0, ui_->Panel1, ui_->Panel2};
    // An out-of-range index leaves the designed size, no sheet shown, and Sheet() null.
    if (infoIdx < 0 || infoIdx >= static_cast<int>(sheets.size())) return;
    QFrame* panel = sheets[static_cast<std::size_t>(infoIdx)];
    panel->move(panel->x(), 0);
    setFixedSize(panel->width(), panel->height() + kButtonRoom);
    QPushButton* ok = ui_->BtnOk;
    // E.g. panel height 200 and button height 25 give window height 235 and button y 200 + (35 -
    // 25) / 2 = 205.
    ok->move((width() - ok->width()) / 2, panel->height() + (kButtonRoom - ok->height()) / 2);
    panel->show();
    sheet_ = panel;
}

void ShowInfoMsg(QWidget* owner, const tTranslator& translator, int infoIdx) {
    TFrmInfoMsg sheet(owner);
    TranslateSmallWindow(sheet, translator);
    sheet.InitData(infoIdx);
    CentreOnScreen(sheet);
    ExecModal(sheet);
}

}  // namespace quorix
