#include "ui/devicedialog/sections/TargetTab.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <charconv>

#include "engine/datamodule/TD.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/outputs/ExcelColumns.h"
#include "engine/outputs/KeyboardOutput.h"
#include "foundation/CodePage.h"
#include "foundation/MessageBoxes.h"
#include "foundation/PathResolver.h"
#include "ui/devicedialog/sections/ExcelCycles.h"
#include "ui/devicedialog/sections/ExcelPositions.h"
#include "ui/devicedialog/sections/KeybdOrder.h"
#include "ui/widgets/ControlEnabling.h"
#include "ui_TargetTab.h"

namespace quorix {

namespace {

constexpr std::string_view kBlock = "FrmEditDevice";

// Texts the tab sets while it is open.
// Language block: FrmEditDevice
constexpr const char* kTxtSpalte = "~Spalte";
constexpr const char* kTxtZeile = "~Zeile";
constexpr const char* kTxtStartzeile = "~Startzeile";
constexpr const char* kTxtStartspalte = "~Startspalte";
constexpr const char* kTxtEndzeile = "~Endzeile";
constexpr const char* kTxtEndSpalte = "~EndSpalte";
constexpr const char* kTxtEndZeile = "~EndZeile";
constexpr const char* kTxtZusatzdaten = "~Zusatzdaten";
constexpr const char* kTxtXlsGlobalHint = "~Für alle Geräte gewählt unter Einstellungen > Excel";
constexpr const char* kMsgKeyNotTypeable = "~Dieses Zeichen kann nicht als Tastaturcode gesendet werden";

QString translated(const char* source) {
    return QString::fromStdString(D().Translator().Translate(source, kBlock));
}

int number(const QString& text, int fallback) {
    const std::string s = text.trimmed().toStdString();
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return s.empty() || ec != std::errc() || end != s.data() + s.size() ? fallback : n;
}

std::string upper(std::string s) {
    return QString::fromStdString(s).toUpper().toStdString();
}

// Takes only the characters a rule accepts; what the edit's length limit
// does not stop cannot get in by pasting either.
class CharValidator final : public QValidator {
  public:
    CharValidator(std::function<bool(char32_t)> accept, QObject* parent)
        : QValidator(parent), accept_(std::move(accept)) {}
    State validate(QString& input, int&) const override {
        for (const char32_t c : input.toUcs4())
            if (!accept_(c)) return Invalid;
        return Acceptable;
    }

  private:
    std::function<bool(char32_t)> accept_;
};

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

}  // namespace

TargetTab::TargetTab(MessageBoxes& boxes, TargetFileChooser& files, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TargetTab>()),
      boxes_(boxes),
      files_(files),
      DlgOpenXlsVorlage(XlsVorlageDialog()),
      DlgSaveXlsFile(XlsFileDialog()),
      DlgSaveTxtFile(TxtFileDialog()) {
    // The form carries the dialog's name for its language block; the tab
    // itself must not be taken for the dialog.
    setObjectName(QStringLiteral("TargetTab"));
    ui_->setupUi(this);
    setObjectName(QStringLiteral("TargetTab"));

    for (int i = 0; i < ui_->CBxZielAppl->count(); ++i) ui_->CBxZielAppl->setItemData(i, i);
    connect(ui_->CBxZielAppl, &QComboBox::currentIndexChanged, this, [this] { CBxZielApplChange(); });

    // Spreadsheet target.
    positionEdits_ = {ui_->EdtXlsZielColRow,    ui_->EdtXlsZielStartRowCol, ui_->EdtXlsZielEndRowCol,
                      ui_->EdtXlsZielEndColRow, ui_->EdtXlsZielActColRow,   ui_->EdtXlsZielActRowCol};
    for (QLineEdit* e : positionEdits_) {
        const int tag = e->property("tag").toInt();
        e->setValidator(new CharValidator(
            [this, tag](char32_t c) { return PositionKeyAccepted(c, tag, colMode(), colInNum()); }, e));
        connect(e, &QLineEdit::editingFinished, this, [this, e] { EdtXlsNumExit(*e); });
    }
    connect(ui_->EdtXlsZielColRow, &QLineEdit::textChanged, this, [this] { CtrlZusatzDaten(); });
    ui_->EdtXlsZielActCycle->setValidator(new CharValidator(isDigit, ui_->EdtXlsZielActCycle));
    ui_->EdtXlsZielActCycle->setMaxLength(2);
    for (QRadioButton* r : {ui_->RBtXlsColRow, ui_->RBtXlsRowCol, ui_->RBtXlsZusatzColRow,
                            ui_->RBtXlsZusatzRowCol, ui_->RBtKeybdCol, ui_->RBtKeybdRow})
        connect(r, &QRadioButton::clicked, this, [this] { RBtXlsColRowClick(); });
    connect(ui_->TabCtrlXlsCycle, &QTabBar::currentChanged, this,
            [this](int tab) { TabCtrlXlsCycleChange(tab); });
    connect(ui_->CBxXlsZielSuccess, &QComboBox::currentIndexChanged, this,
            [this] { CBxXlsZielSuccessChange(); });
    connect(ui_->BtnXlsZielVorlage, &QPushButton::clicked, this, [this] { BtnXlsZielVorlageClick(); });
    connect(ui_->BtnXlsZielFile, &QPushButton::clicked, this, [this] { BtnXlsZielFileClick(); });
    connect(ui_->BtnTxtZielFile, &QPushButton::clicked, this, [this] { BtnTxtZielFileClick(); });
    // Each file edit shows its whole name as its hint.
    for (QLineEdit* e : {ui_->EdtXlsZielVorlage, ui_->EdtXlsZielFile, ui_->EdtTxtZielFile})
        connect(e, &QLineEdit::textChanged, e, [e](const QString& t) { e->setToolTip(t); });
    // The blinking "global" mark must not move what stands beside it.
    QSizePolicy keep = ui_->PnlXlsGlobal->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui_->PnlXlsGlobal->setSizePolicy(keep);
    blink_ = new QTimer(this);
    blink_->setInterval(660);
    connect(blink_, &QTimer::timeout, this, [this] { Blink(); });

    // Keyboard target.
    keybdEdits_ = {ui_->EdtKeybd01, ui_->EdtKeybd02, ui_->EdtKeybd03, ui_->EdtKeybd11, ui_->EdtKeybd12,
                   ui_->EdtKeybd13, ui_->EdtKeybd21, ui_->EdtKeybd22, ui_->EdtKeybd23};
    for (QLineEdit* e : keybdEdits_) e->installEventFilter(this);
    EdtKeybd = ui_->EdtKeybd01;
    for (QLineEdit* e : {ui_->EdtKeybdCnt0, ui_->EdtKeybdCnt1, ui_->EdtKeybdCnt2}) {
        e->setValidator(new CharValidator(isDigit, e));
        e->setMaxLength(2);  // the output repeats a group at most 99 times
    }
    for (const rCtrlCodes& c : CtrlCodes)
        ui_->CBxKeybdAscII->addItem(QString::fromUtf8(c.Caption.data(), static_cast<int>(c.Caption.size())));
    ui_->CBxKeybdAscII->setCurrentIndex(-1);
    connect(ui_->CBxKeybdAscII, &QComboBox::activated, this, [this](int i) { CBxKeybdAscIIChange(i); });
    connect(ui_->BtnKeybdReset, &QPushButton::clicked, this, [this] { BtnKeybdResetClick(); });
    connect(ui_->CBxMwKeybdInOrder, &QCheckBox::clicked, this, [this] { CBxMwKeybdInOrderClick(); });

    // Box target.
    PnlBoxChnl = {ui_->PnlBoxChnl1, ui_->PnlBoxChnl2, ui_->PnlBoxChnl3, ui_->PnlBoxChnl4,
                  ui_->PnlBoxChnl5, ui_->PnlBoxChnl6, ui_->PnlBoxChnl7, ui_->PnlBoxChnl8};
    for (QLabel* p : PnlBoxChnl) p->installEventFilter(this);
    connect(ui_->CBxBoxCom, &QComboBox::currentIndexChanged, this, [this] { CBxBoxComChange(); });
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
            CBxBoxComChange();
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

// ---- Spreadsheet target ---------------------------------------------------

bool TargetTab::colMode() const {
    return ui_->RBtXlsColRow->isChecked();
}

bool TargetTab::colInNum() const {
    return D().Settings.MwXlsColInNum;
}

void TargetTab::SetXlsCycleTexts() {
    const bool col = colMode();
    ui_->LblXlsZielColRow->setText(translated(col ? kTxtSpalte : kTxtZeile));
    ui_->LblXlsZielStartRowCol->setText(translated(col ? kTxtStartzeile : kTxtStartspalte));
    ui_->LblXlsZielEndRowCol->setText(translated(col ? kTxtEndzeile : kTxtEndSpalte));
    ui_->LblXlsZielEndColRow->setText(translated(col ? kTxtEndSpalte : kTxtEndZeile));
    ui_->LblXlsZielActColRow->setText(translated(col ? kTxtSpalte : kTxtZeile));
    ui_->LblXlsZielActRowCol->setText(translated(col ? kTxtZeile : kTxtSpalte));
}

void TargetTab::updatePositionLimits() {
    for (QLineEdit* e : positionEdits_) {
        const bool letters = PositionTakesLetters(e->property("tag").toInt(), colMode(), colInNum());
        e->setMaxLength(letters ? kMaxColumnLetters : kMaxPositionDigits);
    }
}

void TargetTab::SetXlsCycle(int cycle) {
    if (ctx_ == nullptr) return;
    cycle = std::clamp(cycle, 0, kMaxXlsCycles - 1);
    VisXlsCycle = cycle;
    const rMwXlsZielCycle& r = ctx_->Device->MwXlsZielCycle[static_cast<std::size_t>(cycle)];
    const bool col = colMode();
    const bool num = colInNum();
    fillingCycle_ = true;
    updatePositionLimits();
    ui_->EdtXlsZieltable->setText(QString::fromStdString(r.Table));
    ui_->EdtXlsZielColRow->setText(QString::fromStdString(IntToColRowStr(col, r.ColRow, num)));
    ui_->EdtXlsZielEndColRow->setText(QString::fromStdString(IntToColRowStr(col, r.EndColRow, num)));
    ui_->EdtXlsZielStartRowCol->setText(QString::fromStdString(IntToRowColStr(col, r.StartRowCol, num)));
    ui_->EdtXlsZielEndRowCol->setText(QString::fromStdString(IntToRowColStr(col, r.EndRowCol, num)));
    ui_->CBxXlsZielSuccess->setCurrentIndex(
        std::clamp(static_cast<int>(r.Success), 0, ui_->CBxXlsZielSuccess->count() - 1));
    ui_->PnlXlsZielEndColRow->setVisible(r.Success == zsNextRowCol);
    fillingCycle_ = false;
}

void TargetTab::GetXlsCycle(int cycle) {
    if (ctx_ == nullptr || cycle < 0 || cycle >= kMaxXlsCycles) return;
    tDevice& device = *ctx_->Device;
    rMwXlsZielCycle& r = device.MwXlsZielCycle[static_cast<std::size_t>(cycle)];
    const std::string table = ui_->EdtXlsZieltable->text().toStdString();
    // Another sheet for the cycle being filled: the measurement starts over.
    if (cycle == device.MwXlsZielActCycle && upper(table) != upper(r.Table)) ResetZyklus(device);
    r.Table = table;
    r.ColRow = ColRowToInt(ui_->EdtXlsZielColRow->text().toStdString());
    r.StartRowCol = ColRowToInt(ui_->EdtXlsZielStartRowCol->text().toStdString());
    r.EndRowCol = ColRowToInt(ui_->EdtXlsZielEndRowCol->text().toStdString());
    r.EndColRow = ColRowToInt(ui_->EdtXlsZielEndColRow->text().toStdString());
    r.Success = static_cast<tMwXlsZielSuccess>(std::max(ui_->CBxXlsZielSuccess->currentIndex(), 0));
}

void TargetTab::CtrlZusatzDaten() {
    const ZusatzHint h = ZusatzDatenHint(
        D().Settings.CntZusatzDaten(), ColRowToInt(ui_->EdtXlsZielColRow->text().toStdString()), colMode(),
        ui_->RBtXlsZusatzColRow->isChecked(), colInNum(), translated(kTxtZusatzdaten).toStdString());
    ui_->PnlZusatzdatenColRow->setVisible(h.panelVisible);
    ui_->LblXlsZusatzColRow->setVisible(h.hintVisible);
    ui_->LblXlsZusatzColRow->setText(QString::fromStdString(h.caption));
}

void TargetTab::TabCtrlXlsCycleChange(int tab) {
    if (ctx_ == nullptr || ctx_->Init || tab < 0) return;
    GetXlsCycle(VisXlsCycle);
    SetXlsCycle(tab);
    CtrlZusatzDaten();
}

void TargetTab::setCycleTabs(int count) {
    QTabBar& tabs = *ui_->TabCtrlXlsCycle;
    const QSignalBlocker block(tabs);
    while (tabs.count() > count) tabs.removeTab(tabs.count() - 1);
    while (tabs.count() < count) tabs.addTab(QString::number(tabs.count() + 1));
    // One cycle needs no tabs; the cycle fields then stand alone in a frame.
    tabs.setVisible(count >= 2);
    // Tabs added while the dialog is not shown yet leave the layout with the
    // empty bar's height (an empty strip): the bar asks for its height.
    tabs.setMinimumHeight(count >= 2 ? tabs.sizeHint().height() : 0);
    tabs.updateGeometry();
    ui_->PnlXlsCycle->setFrameShape(count >= 2 ? QFrame::NoFrame : QFrame::Box);
}

void TargetTab::CBxXlsZielSuccessChange() {
    if (ctx_ == nullptr || ctx_->Init || fillingCycle_) return;
    GetXlsCycle(VisXlsCycle);
    SetXlsCycle(VisXlsCycle);
    const auto chosen = static_cast<tMwXlsZielSuccess>(std::max(ui_->CBxXlsZielSuccess->currentIndex(), 0));
    const CycleSuccessChange c = ChangeCycleSuccess(ui_->TabCtrlXlsCycle->count(), VisXlsCycle, chosen);
    if (c.success != chosen) {
        ctx_->Device->MwXlsZielCycle[static_cast<std::size_t>(VisXlsCycle)].Success = c.success;
        SetXlsCycle(VisXlsCycle);
    }
    setCycleTabs(c.tabCount);
    ctx_->Device->MwXlsZielCycleCnt = c.tabCount;
}

void TargetTab::RBtXlsColRowClick() {
    SetXlsCycleTexts();
    // Each edit is read before its length limit changes: a row of seven
    // digits must not be cut to the three letters of a column first.
    std::array<std::string, 6> texts;
    for (std::size_t i = 0; i < positionEdits_.size(); ++i) {
        QLineEdit& e = *positionEdits_[i];
        texts[i] =
            NormalizedPosition(e.text().toStdString(), e.property("tag").toInt(), colMode(), colInNum());
    }
    updatePositionLimits();
    for (std::size_t i = 0; i < positionEdits_.size(); ++i)
        positionEdits_[i]->setText(QString::fromStdString(texts[i]));
    CtrlZusatzDaten();
}

void TargetTab::EdtXlsNumExit(QLineEdit& edit) {
    const int tag = edit.property("tag").toInt();
    const std::string text = NormalizedPosition(edit.text().toStdString(), tag, colMode(), colInNum());
    if (edit.text().toStdString() != text) edit.setText(QString::fromStdString(text));
}

void TargetTab::BtnXlsZielVorlageClick() {
    DlgOpenXlsVorlage.filterIndex = D().Settings.ExcelExtIdx;
    DlgOpenXlsVorlage.fileName = CaseResolvedPath(ui_->EdtXlsZielVorlage->text().toStdString());
    if (!files_.Execute(DlgOpenXlsVorlage, this) || DlgOpenXlsVorlage.fileName.empty()) return;
    ui_->EdtXlsZielVorlage->setText(QString::fromStdString(DlgOpenXlsVorlage.fileName));
    D().Settings.ExcelExtIdx = DlgOpenXlsVorlage.filterIndex;
}

void TargetTab::BtnXlsZielFileClick() {
    DlgSaveXlsFile.filterIndex = D().Settings.ExcelExtIdx;
    DlgSaveXlsFile.fileName = CaseResolvedPath(ui_->EdtXlsZielFile->text().toStdString());
    if (!files_.Execute(DlgSaveXlsFile, this) || DlgSaveXlsFile.fileName.empty()) return;
    ui_->EdtXlsZielFile->setText(QString::fromStdString(DlgSaveXlsFile.fileName));
    D().Settings.ExcelExtIdx = DlgSaveXlsFile.filterIndex;
}

void TargetTab::BtnTxtZielFileClick() {
    // A typed name may differ in case from the folder on disk: the chooser
    // opens in the folder that is really there.
    const std::string name = CaseResolvedPath(ui_->EdtTxtZielFile->text().toStdString());
    const std::string folder = FolderOf(name);
    if (!folder.empty()) DlgSaveTxtFile.initialDir = folder;
    DlgSaveTxtFile.fileName = name;
    if (!files_.Execute(DlgSaveTxtFile, this) || DlgSaveTxtFile.fileName.empty()) return;
    ui_->EdtTxtZielFile->setText(QString::fromStdString(DlgSaveTxtFile.fileName));
}

void TargetTab::Blink() {
    ui_->PnlXlsGlobal->setVisible(!ui_->PnlXlsGlobal->isVisible());
}

// ---- Keyboard target --------------------------------------------------------

void TargetTab::ShowKeybdCode(QLineEdit& edit, int code) {
    edit.setText(QString::fromStdString(KeybdCodeText(code, ansiCodePage())));
}

void TargetTab::showKeybdCodes() {
    for (QLineEdit* e : keybdEdits_) {
        const int tag = e->property("tag").toInt();
        ShowKeybdCode(*e,
                      KeybdEnd[static_cast<std::size_t>(tag / 10)][static_cast<std::size_t>(tag % 10 - 1)]);
    }
}

bool TargetTab::EdtKeybdKeyPress(QLineEdit& edit, QKeyEvent& key) {
    const int tag = edit.property("tag").toInt();
    std::int16_t& code = KeybdEnd[static_cast<std::size_t>(tag / 10)][static_cast<std::size_t>(tag % 10 - 1)];
    if (key.key() == Qt::Key_Delete) {
        code = 0;
        ShowKeybdCode(edit, code);
        return true;
    }
    const QList<uint> chars = key.text().toUcs4();
    if (chars.isEmpty()) return false;  // navigation and function keys do what they always do
    const TypedKey typed = TypedCharacter(chars.first(), ansiCodePage());
    switch (typed.action) {
        case TypedKeyAction::Clear:
            code = 0;
            ShowKeybdCode(edit, code);
            break;
        case TypedKeyAction::Store:
            code = typed.code;
            ShowKeybdCode(edit, code);
            focusNextChild();
            break;
        case TypedKeyAction::Refuse:
            // Language block: FrmEditDevice
            boxes_.MsgBox(0, std::string(kBlock), kMsgKeyNotTypeable, "", msgbox::kOk | msgbox::kIconWarning);
            break;
        case TypedKeyAction::Ignore:
            break;
    }
    return true;
}

void TargetTab::CBxKeybdAscIIChange(int index) {
    if (index < 0 || index >= static_cast<int>(CtrlCodes.size()) || EdtKeybd == nullptr) return;
    const int tag = EdtKeybd->property("tag").toInt();
    const std::int16_t code = CtrlCodes[static_cast<std::size_t>(index)].Code;
    KeybdEnd[static_cast<std::size_t>(tag / 10)][static_cast<std::size_t>(tag % 10 - 1)] = code;
    ShowKeybdCode(*EdtKeybd, code);
    EdtKeybd->setFocus();
    focusNextChild();
}

void TargetTab::BtnKeybdResetClick() {
    for (QLineEdit* e : {ui_->EdtKeybdCnt0, ui_->EdtKeybdCnt1, ui_->EdtKeybdCnt2})
        e->setText(QString::number(kResetKeybdEndCnt));
    KeybdEnd = ResetKeybdEnd();
    showKeybdCodes();
}

void TargetTab::setOrderTexts(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    QComboBox& cbx = *ui_->CBxMwKeybdOrderNumber;
    cbx.clear();
    for (const std::string& t : texts) cbx.addItem(QString::fromStdString(t));
    cbx.setCurrentIndex(-1);
}

void TargetTab::FillCbxMwKeybdOrderNumber() {
    std::vector<KeybdOrderPlace> places;
    for (int i = 0; i < D().LstDevices.Count(); ++i) {
        const tDevice& d = D().LstDevices.At(i);
        places.push_back({d.MwKeybdInOrder, d.MwKeybdOrderNumber});
    }
    setOrderTexts(OrderNumberTexts(places));
    MwKeybdInOrderSelected = ctx_->Device->MwKeybdInOrder;
    ui_->CBxMwKeybdInOrder->setChecked(MwKeybdInOrderSelected);
    ui_->PnlKeybdOrderNumber->setVisible(MwKeybdInOrderSelected);
}

void TargetTab::CbxMwKeybdOrderSelect() {
    if (!ctx_->Device->MwKeybdInOrder) return;
    ui_->CBxMwKeybdOrderNumber->setCurrentIndex(
        ui_->CBxMwKeybdOrderNumber->findText(QString::number(ctx_->Device->MwKeybdOrderNumber)));
}

void TargetTab::CBxMwKeybdInOrderClick() {
    const bool checked = ui_->CBxMwKeybdInOrder->isChecked();
    ui_->PnlKeybdOrderNumber->setVisible(checked);
    if (!checked || MwKeybdInOrderSelected) return;
    std::vector<std::string> texts;
    for (int i = 0; i < ui_->CBxMwKeybdOrderNumber->count(); ++i)
        texts.push_back(ui_->CBxMwKeybdOrderNumber->itemText(i).toStdString());
    const std::string added = std::to_string(NewOrderNumber(texts));
    texts.push_back(added);
    setOrderTexts(texts);
    ui_->CBxMwKeybdOrderNumber->setCurrentIndex(
        ui_->CBxMwKeybdOrderNumber->findText(QString::fromStdString(added)));
    MwKeybdInOrderSelected = true;
}

void TargetTab::GetMwKeybdOrder(tDevice& device) {
    const int old = device.MwKeybdInOrder ? device.MwKeybdOrderNumber : -1;
    const bool inOrder = ui_->CBxMwKeybdInOrder->isChecked();
    device.MwKeybdInOrder = inOrder;
    int newNumber = 0;
    if (inOrder) {
        std::vector<std::string> texts;
        for (int i = 0; i < ui_->CBxMwKeybdOrderNumber->count(); ++i)
            texts.push_back(ui_->CBxMwKeybdOrderNumber->itemText(i).toStdString());
        // A gauge in the order always has a number of its own.
        newNumber = number(ui_->CBxMwKeybdOrderNumber->currentText(), old > 0 ? old : NewOrderNumber(texts));
        device.MwKeybdOrderNumber = newNumber;
    } else if (old <= 0) {
        return;
    }
    for (int i = 0; i < D().LstDevices.Count(); ++i) {
        tDevice& other = D().LstDevices.At(i);
        if (&other == &device || !other.MwKeybdInOrder) continue;
        other.MwKeybdOrderNumber = RenumberedOrder(other.MwKeybdOrderNumber, old, inOrder, newNumber);
    }
}

// ---- Box target ---------------------------------------------------------------

void TargetTab::FillCbxBoxCom() {
    const TD& d = D();
    const QSignalBlocker block(ui_->CBxBoxCom);
    ui_->CBxBoxCom->clear();
    for (int b = 0; b < kBoxCount; ++b) {
        const auto k = static_cast<std::size_t>(b);
        const BoxEntry entry{d.Settings.VirtualComActive[k], d.VirtualComCreated[k], d.Settings.VirtualCom[k],
                             d.Settings.VirtualComBoxType[k]};
        ui_->CBxBoxCom->addItem(QString::fromStdString(BoxEntryText(b, entry, d.Texts.StrErrNotAssigned)));
        // The path other programs open for the box's port.
        if (entry.Active && entry.Created)
            ui_->CBxBoxCom->setItemData(b, QString::fromStdString(d.BoxPortPath(entry.VirtualCom)),
                                        Qt::ToolTipRole);
    }
}

void TargetTab::CBxBoxComChange() {
    if (!boxChannels_) return;
    const int box = ui_->CBxBoxCom->currentIndex();
    const bool valid = box >= 0 && box < kBoxCount;
    const auto k = static_cast<std::size_t>(std::max(box, 0));
    boxChannels_->ShowBox(box, zielAppl() == zaBox, valid ? D().Settings.VirtualComBoxType[k] : btZBox2);
    ui_->PnlBox->setVisible(valid && D().Settings.VirtualComActive[k]);
    ui_->PnlVex60->setVisible(boxChannels_->FieldsShown());
    PnlBoxChnlDraw();
}

void TargetTab::PnlBoxChnlDraw() {
    for (int c = 1; c <= kBoxChannelCount; ++c) {
        QLabel& p = *PnlBoxChnl[static_cast<std::size_t>(c - 1)];
        const BoxChannelState s = boxChannels_ ? boxChannels_->State(c) : BoxChannelState::Free;
        p.setProperty("tag", static_cast<int>(s));
        const char* colour = s == BoxChannelState::Taken    ? "#a0a0a0"
                             : s == BoxChannelState::Chosen ? "#00ff00"
                                                            : "#ffffff";
        p.setStyleSheet(QStringLiteral("background-color: %1;").arg(QLatin1String(colour)));
        p.setText(s == BoxChannelState::Chosen ? QStringLiteral("X") : QString());
    }
}

// ---- Events -------------------------------------------------------------------

bool TargetTab::eventFilter(QObject* watched, QEvent* event) {
    for (QLineEdit* e : keybdEdits_) {
        if (watched != e) continue;
        if (event->type() == QEvent::FocusIn) EdtKeybd = e;
        if (event->type() == QEvent::KeyPress) {
            auto& key = static_cast<QKeyEvent&>(*event);
            // Focus keys and the dialog's own keys (OK, Cancel) keep working.
            switch (key.key()) {
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Escape:
                    return false;
                default:
                    break;
            }
            return EdtKeybdKeyPress(*e, key);
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        for (int c = 1; c <= kBoxChannelCount; ++c) {
            if (watched != PnlBoxChnl[static_cast<std::size_t>(c - 1)]) continue;
            if (boxChannels_ && boxChannels_->Click(c)) PnlBoxChnlDraw();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Loading and storing ------------------------------------------------------

void TargetTab::InitData(EditDeviceContext& ctx) {
    ctx_ = &ctx;
    TD& d = D();
    tDevice& device = *ctx.Device;

    // What Cancel must put back besides the device.
    othersOrder_.clear();
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        const tDevice& o = d.LstDevices.At(i);
        if (&o != &device) othersOrder_.push_back({o.InstanceId, o.MwKeybdInOrder, o.MwKeybdOrderNumber});
    }
    folders_ = {d.Settings.XlsZielVorlageDir, d.Settings.XlsZielFileDir, d.Settings.TxtZielFileDir};
    excelExtIdx_ = d.Settings.ExcelExtIdx;

    FillCbxBoxCom();
    std::vector<BoxUse> others;
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        const tDevice& o = d.LstDevices.At(i);
        if (&o != &device) others.push_back({o.MwZielAppl == zaBox, o.MwBoxZielTypeIdx, o.MwBoxChannel});
    }
    boxChannels_.emplace(device.MwBoxChannel, std::move(others));

    {
        const QSignalBlocker block(ui_->CBxZielAppl);
        SlctCbxObject(*ui_->CBxZielAppl, static_cast<int>(device.MwZielAppl.Load()));
    }

    // Spreadsheet: the device's own files, or the station's global ones,
    // which this dialog only shows.
    const bool global = d.XlsGlobSlct;
    const std::string vorlage = global ? d.XlsGlobVorlage : device.MwXlsZielVorlage;
    const std::string file = global ? d.XlsGlobFile : device.MwXlsZielFile;
    const bool vorlageSlct = global ? d.XlsGlobVorlageSlct : device.MwXlsZielVorlageSlct;
    ui_->EdtXlsZielVorlage->setText(QString::fromStdString(vorlage));
    ui_->EdtXlsZielFile->setText(QString::fromStdString(file));
    ui_->EdtXlsZielFile->setReadOnly(global);
    (vorlageSlct ? ui_->RBtXlsZielVorlage : ui_->RBtXlsZielFile)->setChecked(true);
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->RBtXlsZielVorlage), static_cast<QWidget*>(ui_->RBtXlsZielFile),
          static_cast<QWidget*>(ui_->BtnXlsZielVorlage), static_cast<QWidget*>(ui_->BtnXlsZielFile)})
        w->setEnabled(!global);
    // The greyed choice says where it is made.
    const QString globalHint = global ? translated(kTxtXlsGlobalHint) : QString();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->RBtXlsZielVorlage), static_cast<QWidget*>(ui_->RBtXlsZielFile),
          static_cast<QWidget*>(ui_->BtnXlsZielVorlage), static_cast<QWidget*>(ui_->BtnXlsZielFile),
          static_cast<QWidget*>(ui_->EdtXlsZielVorlage), static_cast<QWidget*>(ui_->EdtXlsZielFile),
          static_cast<QWidget*>(ui_->PnlXlsGlobal)})
        w->setToolTip(globalHint);
    ui_->PnlXlsGlobal->setVisible(global);
    if (global)
        blink_->start();
    else
        blink_->stop();
    const std::string vorlageDir = FolderOf(vorlage);
    const std::string fileDir = FolderOf(file);
    DlgOpenXlsVorlage.initialDir = vorlageDir.empty() ? d.Settings.XlsZielVorlageDir : vorlageDir;
    DlgSaveXlsFile.initialDir = fileDir.empty() ? d.Settings.XlsZielFileDir : fileDir;
    DlgSaveTxtFile.initialDir = d.Settings.TxtZielFileDir;

    (device.MwXlsZielColRowSlct ? ui_->RBtXlsColRow : ui_->RBtXlsRowCol)->setChecked(true);
    (device.MwXlsZielZusatzColRowSlct ? ui_->RBtXlsZusatzColRow : ui_->RBtXlsZusatzRowCol)->setChecked(true);
    SetXlsCycleTexts();
    const int tabs = CycleTabCount(device.MwXlsZielCycleCnt);
    setCycleTabs(tabs);
    const int shown = ShownCycleTab(device.MwXlsZielActCycle, tabs);
    {
        const QSignalBlocker block(ui_->TabCtrlXlsCycle);
        ui_->TabCtrlXlsCycle->setCurrentIndex(shown);
    }
    SetXlsCycle(shown);
    ui_->EdtXlsZielActCycle->setText(
        QString::number(std::clamp(device.MwXlsZielActCycle, 0, kMaxXlsCycles - 1) + 1));
    ui_->EdtXlsZielActColRow->setText(
        QString::fromStdString(PositionText(device.MwXlsZielActColRow, 0, colMode(), colInNum())));
    ui_->EdtXlsZielActRowCol->setText(
        QString::fromStdString(PositionText(device.MwXlsZielActRowCol, 1, colMode(), colInNum())));

    ui_->EdtTxtZielFile->setText(QString::fromStdString(device.MwTxtZielFile));

    // Keyboard.
    ui_->CBxKeybdColRowSlct->setChecked(device.MwKeybdColRowSelect);
    (device.MwKeybdColSelect ? ui_->RBtKeybdCol : ui_->RBtKeybdRow)->setChecked(true);
    KeybdEnd = device.MwKeybdEnd;
    showKeybdCodes();
    const std::array<QLineEdit*, 3> counts{ui_->EdtKeybdCnt0, ui_->EdtKeybdCnt1, ui_->EdtKeybdCnt2};
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i]->setText(QString::number(device.MwKeybdEndCnt[i]));
    (device.MwKeybdDecSep == '.' ? ui_->RBtKeybdDecSepP : ui_->RBtKeybdDecSepK)->setChecked(true);
    FillCbxMwKeybdOrderNumber();
    CbxMwKeybdOrderSelect();
    DeviceTypeChanged(ctx);

    // Box: the box shown first, then the target's groups.
    {
        const QSignalBlocker block(ui_->CBxBoxCom);
        ui_->CBxBoxCom->setCurrentIndex(std::clamp(device.MwBoxZielTypeIdx, 0, kBoxCount - 1));
    }
    CBxBoxComChange();
    CBxZielApplChange();
    CtrlZusatzDaten();
}

void TargetTab::DeviceTypeChanged(EditDeviceContext& ctx) {
    if (ctx.Device == nullptr) return;
    ui_->PnlKeybdColRow->setVisible(D().KeybdColRow(ctx.Device->DeviceType.Get()));
}

void TargetTab::GetData(EditDeviceContext& ctx) {
    if (ctx_ == nullptr) return;
    TD& d = D();
    tDevice& device = *ctx.Device;

    device.MwZielAppl = static_cast<tMwZielAppl>(zielAppl());
    if (!d.XlsGlobSlct) {
        device.MwXlsZielVorlageSlct = ui_->RBtXlsZielVorlage->isChecked();
        device.MwXlsZielVorlage = ui_->EdtXlsZielVorlage->text().toStdString();
        device.MwXlsZielFile = ui_->EdtXlsZielFile->text().toStdString();
    }
    device.MwTxtZielFile = ui_->EdtTxtZielFile->text().toStdString();
    device.MwXlsZielColRowSlct = ui_->RBtXlsColRow->isChecked();
    device.MwXlsZielZusatzColRowSlct = ui_->RBtXlsZusatzColRow->isChecked();
    GetXlsCycle(VisXlsCycle);
    d.Settings.XlsZielVorlageDir = RememberedFolder(DlgOpenXlsVorlage, d.Settings.XlsZielVorlageDir);
    d.Settings.XlsZielFileDir = RememberedFolder(DlgSaveXlsFile, d.Settings.XlsZielFileDir);
    d.Settings.TxtZielFileDir = RememberedFolder(DlgSaveTxtFile, d.Settings.TxtZielFileDir);
    device.MwXlsZielActCycle =
        ActCycleFromText(ui_->EdtXlsZielActCycle->text().toStdString(), device.MwXlsZielActCycle);
    device.MwXlsZielActColRow = ColRowToInt(ui_->EdtXlsZielActColRow->text().toStdString());
    device.MwXlsZielActRowCol = ColRowToInt(ui_->EdtXlsZielActRowCol->text().toStdString());

    device.MwKeybdEnd = KeybdEnd;
    const std::array<QLineEdit*, 3> counts{ui_->EdtKeybdCnt0, ui_->EdtKeybdCnt1, ui_->EdtKeybdCnt2};
    // An emptied count keeps what the device had.
    for (std::size_t i = 0; i < counts.size(); ++i)
        device.MwKeybdEndCnt[i] =
            std::clamp(number(counts[i]->text(), device.MwKeybdEndCnt[i]), 0, kMaxEndKeyRepeats);
    device.MwKeybdDecSep = ui_->RBtKeybdDecSepP->isChecked() ? '.' : ',';
    device.MwKeybdColRowSelect = ui_->CBxKeybdColRowSlct->isChecked();
    device.MwKeybdColSelect = ui_->RBtKeybdCol->isChecked();
    GetMwKeybdOrder(device);

    device.MwBoxZielTypeIdx = std::clamp(ui_->CBxBoxCom->currentIndex(), 0, kBoxCount - 1);
    if (boxChannels_) device.MwBoxChannel = boxChannels_->Channels();
}

void TargetTab::Closing(EditDeviceContext&, bool accepted) {
    blink_->stop();
    if (accepted) return;
    TD& d = D();
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        tDevice& o = d.LstDevices.At(i);
        for (const OrderSnapshot& s : othersOrder_) {
            if (s.InstanceId != o.InstanceId) continue;
            o.MwKeybdInOrder = s.InOrder;
            o.MwKeybdOrderNumber = s.Number;
        }
    }
    d.Settings.XlsZielVorlageDir = folders_[0];
    d.Settings.XlsZielFileDir = folders_[1];
    d.Settings.TxtZielFileDir = folders_[2];
    d.Settings.ExcelExtIdx = excelExtIdx_;
}

}  // namespace quorix
