#include "ui/devicedialog/sections/TargetTab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "engine/datamodule/TD.h"
#include "ui/widgets/ControlEnabling.h"
#include "ui_TargetTab.h"

namespace quorix {

namespace {

// The form, set up on the tab before the parts wire its widgets. It carries
// the dialog's name for its language block; the tab itself must not be
// taken for the dialog.
std::unique_ptr<Ui::TargetTab> setUpForm(QWidget& tab) {
    auto ui = std::make_unique<Ui::TargetTab>();
    tab.setObjectName(QStringLiteral("TargetTab"));
    ui->setupUi(&tab);
    tab.setObjectName(QStringLiteral("TargetTab"));
    return ui;
}

}  // namespace

TargetTab::TargetTab(MessageBoxes& boxes, TargetFileChooser& files, QWidget* parent)
    : QWidget(parent),
      ui_(setUpForm(*this)),
      spreadsheetFiles_(*ui_, *this, files),
      spreadsheetCycles_(*ui_, *this),
      textFile_(*ui_, *this, files),
      keybd_(*ui_, *this, boxes, [this] { focusNextChild(); }),
      box_(*ui_, *this, [this] { return zielAppl() == zaBox; }) {
    for (int i = 0; i < ui_->CBxZielAppl->count(); ++i) ui_->CBxZielAppl->setItemData(i, i);
    connect(ui_->CBxZielAppl, &QComboBox::currentIndexChanged, this, [this] { CBxZielApplChange(); });
    // Each file edit shows its whole name as its hint.
    for (QLineEdit* e : {ui_->EdtXlsZielVorlage, ui_->EdtXlsZielFile, ui_->EdtTxtZielFile})
        connect(e, &QLineEdit::textChanged, e, [e](const QString& t) { e->setToolTip(t); });
}

TargetTab::~TargetTab() {
    // The form's widgets go while the tab is still whole: an edit that loses
    // the focus as the window goes would otherwise run the tab's handlers
    // (and validators) on a half-destroyed tab.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

// ---- Target choice ------------------------------------------------------

int TargetTab::zielAppl() const {
    const QVariant v = ui_->CBxZielAppl->currentData();
    return v.isValid() ? v.toInt() : zaNone;
}

void TargetTab::CBxZielApplChange() {
    for (QWidget* g : {static_cast<QWidget*>(ui_->GBxExcel), static_cast<QWidget*>(ui_->GBxTxt),
                       static_cast<QWidget*>(ui_->GBxKeybd), static_cast<QWidget*>(ui_->GBxBox)})
        g->setVisible(false);
    if (ui_->CBxZielAppl->currentIndex() < 0 && ui_->CBxZielAppl->count() > 0) {
        ui_->CBxZielAppl->setCurrentIndex(0);  // runs this handler again
        return;
    }
    switch (zielAppl()) {
        case zaExcel:
            ui_->GBxExcel->setVisible(true);
            break;
        case zaText:
            ui_->GBxTxt->setVisible(true);
            break;
        case zaKeybd:
            ui_->GBxKeybd->setVisible(true);
            break;
        case zaBox:
            ui_->GBxBox->setVisible(true);
            box_.ShowBox();
            break;
        default:
            break;
    }
    if (KeybdTargetChosen) KeybdTargetChosen(zielAppl() == zaKeybd);
    // The function bindings hear of the new target (start/stop by button
    // and the keyboard target exclude each other).
    if (ctx_ != nullptr) {
        ctx_->ChosenTarget = zielAppl();
        if (ctx_->TargetChanged) ctx_->TargetChanged();
    }
}

void TargetTab::BindingsChanged(EditDeviceContext& ctx) {
    SetKeybdTargetAllowed(!ctx.StartStopByButton);
}

void TargetTab::SetKeybdTargetAllowed(bool allowed) {
    QComboBox& cbx = *ui_->CBxZielAppl;
    const int at = cbx.findData(static_cast<int>(zaKeybd));
    if (allowed) {
        if (at < 0 && !CbxZielApplTmpItem.isEmpty()) {
            const QSignalBlocker block(cbx);
            cbx.insertItem(std::min(3, cbx.count()), CbxZielApplTmpItem, static_cast<int>(zaKeybd));
        }
        return;
    }
    if (at < 0) return;
    CbxZielApplTmpItem = cbx.itemText(at);
    const bool selected = cbx.currentIndex() == at;
    {
        const QSignalBlocker block(cbx);
        cbx.removeItem(at);
    }
    if (!selected) return;
    {
        const QSignalBlocker block(cbx);
        cbx.setCurrentIndex(0);
    }
    CBxZielApplChange();
    cbx.setFocus();
    if (cbx.isVisible()) cbx.showPopup();
}

bool TargetTab::eventFilter(QObject* watched, QEvent* event) {
    if (const auto taken = keybd_.KeyEvent(watched, *event)) return *taken;
    if (box_.Click(watched, *event)) return true;
    return QWidget::eventFilter(watched, event);
}

// ---- Loading and storing ------------------------------------------------------

void TargetTab::InitData(EditDeviceContext& ctx) {
    ctx_ = &ctx;
    tDevice& device = *ctx.Device;
    undo_.Take(D(), device);
    {
        const QSignalBlocker block(ui_->CBxZielAppl);
        SlctCbxObject(*ui_->CBxZielAppl, static_cast<int>(device.MwZielAppl.Load()));
    }
    spreadsheetFiles_.Load(device);
    spreadsheetCycles_.Load(ctx);
    textFile_.Load(device);
    keybd_.Load(device);
    DeviceTypeChanged(ctx);
    box_.Load(device);
    CBxZielApplChange();
    spreadsheetCycles_.CtrlZusatzDaten();
}

void TargetTab::DeviceTypeChanged(EditDeviceContext& ctx) {
    if (ctx.Device == nullptr) return;
    ui_->PnlKeybdColRow->setVisible(D().KeybdColRow(ctx.Device->DeviceType.Get()));
}

void TargetTab::GetData(EditDeviceContext& ctx) {
    if (ctx_ == nullptr) return;
    tDevice& device = *ctx.Device;
    device.MwZielAppl = static_cast<tMwZielAppl>(zielAppl());
    spreadsheetFiles_.Store(device, ctx.Committing);
    textFile_.Store(device, ctx.Committing);
    spreadsheetCycles_.Store(device);
    keybd_.Store(device);
    box_.Store(device);
}

void TargetTab::Closing(EditDeviceContext&, bool accepted) {
    spreadsheetFiles_.Closing();
    if (!accepted) undo_.PutBack(D());
}

}  // namespace quorix
