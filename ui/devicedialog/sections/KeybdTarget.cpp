/*
 * Binds the value-target tab's keyboard controls to a device. Load copies the device's end codes
 * into KeybdEnd and fills the fields. Key presses in the nine code fields reach KeyEvent through
 * the tab's event filter and change KeybdEnd in place. Store writes KeybdEnd, the counts and the
 * order back to the device. The order combo box holds the numbers of all devices in the order;
 * ticking "in order" adds a new number to it, and Store renumbers the other devices through
 * RenumberedOrder.
 */
#include "ui/devicedialog/sections/KeybdTarget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <charconv>

#include "engine/datamodule/TD.h"
#include "engine/outputs/KeyboardOutput.h"
#include "foundation/CodePage.h"
#include "foundation/MessageBoxes.h"
#include "ui/devicedialog/sections/CharValidator.h"
#include "ui/devicedialog/sections/KeybdOrder.h"
#include "ui_TargetTab.h"

namespace quorix {

namespace {

// Language block: FrmEditDevice
constexpr const char* kMsgKeyNotTypeable = "~Dieses Zeichen kann nicht als Tastaturcode gesendet werden";

// Parses the whole trimmed text. For example, " 12 " gives 12, while "", "1a" or an out-of-range
// value give fallback.
int number(const QString& text, int fallback) {
    const std::string s = text.trimmed().toStdString();
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return s.empty() || ec != std::errc() || end != s.data() + s.size() ? fallback : n;
}

}  // namespace

KeybdTarget::KeybdTarget(Ui::TargetTab& ui, QWidget& tab, MessageBoxes& boxes,
                         std::function<void()> focusNext)
    : ui_(ui), boxes_(boxes), focusNext_(std::move(focusNext)) {
    keybdEdits_ = {ui_.EdtKeybd01, ui_.EdtKeybd02, ui_.EdtKeybd03, ui_.EdtKeybd11, ui_.EdtKeybd12,
                   ui_.EdtKeybd13, ui_.EdtKeybd21, ui_.EdtKeybd22, ui_.EdtKeybd23};
    for (QLineEdit* e : keybdEdits_) e->installEventFilter(&tab);
    // The first code field is the ASCII combo box's target until another field gets the focus.
    EdtKeybd = ui_.EdtKeybd01;
    countEdits_ = {ui_.EdtKeybdCnt0, ui_.EdtKeybdCnt1, ui_.EdtKeybdCnt2};
    for (QLineEdit* e : countEdits_) {
        e->setValidator(CharValidator::Digits(e));
        e->setMaxLength(2);  // the output repeats a group at most 99 times
    }
    for (const rCtrlCodes& c : CtrlCodes)
        ui_.CBxKeybdAscII->addItem(QString::fromUtf8(c.Caption.data(), static_cast<int>(c.Caption.size())));
    // Starting with no item shown means that picking any entry, even the first, is a user choice
    // that fires activated.
    ui_.CBxKeybdAscII->setCurrentIndex(-1);
    QObject::connect(ui_.CBxKeybdAscII, &QComboBox::activated, &tab,
                     [this](int i) { CBxKeybdAscIIChange(i); });
    QObject::connect(ui_.BtnKeybdReset, &QPushButton::clicked, &tab, [this] { BtnKeybdResetClick(); });
    QObject::connect(ui_.CBxMwKeybdInOrder, &QCheckBox::clicked, &tab, [this] { CBxMwKeybdInOrderClick(); });
}

void KeybdTarget::Load(const tDevice& device) {
    ui_.CBxKeybdColRowSlct->setChecked(device.MwKeybdColRowSelect);
    (device.MwKeybdColSelect ? ui_.RBtKeybdCol : ui_.RBtKeybdRow)->setChecked(true);
    KeybdEnd = device.MwKeybdEnd;
    showKeybdCodes();
    for (std::size_t i = 0; i < countEdits_.size(); ++i)
        countEdits_[i]->setText(QString::number(device.MwKeybdEndCnt[i]));
    (device.MwKeybdDecSep == '.' ? ui_.RBtKeybdDecSepP : ui_.RBtKeybdDecSepK)->setChecked(true);
    FillCbxMwKeybdOrderNumber(device);
    CbxMwKeybdOrderSelect(device);
}

void KeybdTarget::Store(tDevice& device) {
    device.MwKeybdEnd = KeybdEnd;
    // An emptied count keeps what the device had.
    for (std::size_t i = 0; i < countEdits_.size(); ++i)
        device.MwKeybdEndCnt[i] =
            std::clamp(number(countEdits_[i]->text(), device.MwKeybdEndCnt[i]), 0, kMaxEndKeyRepeats);
    device.MwKeybdDecSep = ui_.RBtKeybdDecSepP->isChecked() ? '.' : ',';
    device.MwKeybdColRowSelect = ui_.CBxKeybdColRowSlct->isChecked();
    device.MwKeybdColSelect = ui_.RBtKeybdCol->isChecked();
    GetMwKeybdOrder(device);
}

std::optional<bool> KeybdTarget::KeyEvent(QObject* watched, QEvent& event) {
    const auto at = std::find(keybdEdits_.begin(), keybdEdits_.end(), watched);
    if (at == keybdEdits_.end()) return std::nullopt;
    QLineEdit& edit = **at;
    // Remembering the focused field lets the ASCII combo box write into the field entered last.
    // Non-key events are passed on (false), so the field's own handling stays.
    if (event.type() == QEvent::FocusIn) EdtKeybd = &edit;
    if (event.type() != QEvent::KeyPress) return false;
    auto& key = static_cast<QKeyEvent&>(event);
    // Focus keys and the dialog's own keys (OK, Cancel) keep working.
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        default:
            return EdtKeybdKeyPress(edit, key);
    }
}

// A code field's Tag names its group (tens) and its key in the group (units,
// from 1).
std::int16_t& KeybdTarget::codeOf(const QLineEdit& edit) {
    const int tag = edit.property("tag").toInt();
    // For example, tag 12 selects KeybdEnd[1][1] and tag 21 selects KeybdEnd[2][0].
    return KeybdEnd[static_cast<std::size_t>(tag / 10)][static_cast<std::size_t>(tag % 10 - 1)];
}

void KeybdTarget::ShowKeybdCode(QLineEdit& edit, int code) {
    edit.setText(QString::fromStdString(KeybdCodeText(code, ansiCodePage())));
}

void KeybdTarget::showKeybdCodes() {
    for (QLineEdit* e : keybdEdits_) ShowKeybdCode(*e, codeOf(*e));
}

bool KeybdTarget::EdtKeybdKeyPress(QLineEdit& edit, QKeyEvent& key) {
    std::int16_t& code = codeOf(edit);
    // Delete clears the code. Returning true consumes the key, so the field's text changes only
    // through ShowKeybdCode.
    if (key.key() == Qt::Key_Delete) {
        code = 0;
        ShowKeybdCode(edit, code);
        return true;
    }
    const QList<uint> chars = key.text().toUcs4();
    if (chars.isEmpty()) return false;  // navigation and function keys do what they always do
    // Only the first character of the key's text decides the code.
    const TypedKey typed = TypedCharacter(chars.first(), ansiCodePage());
    switch (typed.action) {
        case TypedKeyAction::Clear:
            code = 0;
            ShowKeybdCode(edit, code);
            break;
        case TypedKeyAction::Store:
            code = typed.code;
            ShowKeybdCode(edit, code);
            focusNext_();
            break;
        case TypedKeyAction::Refuse:
            boxes_.MsgBox(0, "FrmEditDevice", kMsgKeyNotTypeable, "", msgbox::kOk | msgbox::kIconWarning);
            break;
        case TypedKeyAction::Ignore:
            break;
    }
    // Refused and ignored characters are consumed as well, so they never reach the field's text.
    return true;
}

void KeybdTarget::CBxKeybdAscIIChange(int index) {
    // An index outside CtrlCodes, or no target field, changes nothing.
    if (index < 0 || index >= static_cast<int>(CtrlCodes.size()) || EdtKeybd == nullptr) return;
    const std::int16_t code = CtrlCodes[static_cast<std::size_t>(index)].Code;
    codeOf(*EdtKeybd) = code;
    ShowKeybdCode(*EdtKeybd, code);
    EdtKeybd->setFocus();
    focusNext_();
}

void KeybdTarget::BtnKeybdResetClick() {
    for (QLineEdit* e : countEdits_) e->setText(QString::number(kResetKeybdEndCnt));
    // Only the tab's copy is reset; the device changes on Store.
    KeybdEnd = ResetKeybdEnd();
    showKeybdCodes();
}

// The combo box is the working copy of the order list. A number added by ticking "in order" exists
// only here until Store.
std::vector<std::string> KeybdTarget::orderTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < ui_.CBxMwKeybdOrderNumber->count(); ++i)
        texts.push_back(ui_.CBxMwKeybdOrderNumber->itemText(i).toStdString());
    return texts;
}

void KeybdTarget::setOrderTexts(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    QComboBox& cbx = *ui_.CBxMwKeybdOrderNumber;
    cbx.clear();
    for (const std::string& t : texts) cbx.addItem(QString::fromStdString(t));
    // No item is selected; callers choose the current one afterwards.
    cbx.setCurrentIndex(-1);
}

void KeybdTarget::FillCbxMwKeybdOrderNumber(const tDevice& device) {
    std::vector<KeybdOrderPlace> places;
    // This device is included, so its own number appears in the list.
    for (int i = 0; i < D().LstDevices.Count(); ++i) {
        const tDevice& d = D().LstDevices.At(i);
        places.push_back({d.MwKeybdInOrder, d.MwKeybdOrderNumber});
    }
    setOrderTexts(OrderNumberTexts(places));
    // This remembers whether the list already holds a number for this gauge, so unticking and
    // ticking again adds no second new number.
    MwKeybdInOrderSelected = device.MwKeybdInOrder;
    ui_.CBxMwKeybdInOrder->setChecked(MwKeybdInOrderSelected);
    ui_.PnlKeybdOrderNumber->setVisible(MwKeybdInOrderSelected);
}

void KeybdTarget::CbxMwKeybdOrderSelect(const tDevice& device) {
    if (!device.MwKeybdInOrder) return;
    // findText gives -1 for a number not in the list, which leaves nothing selected.
    ui_.CBxMwKeybdOrderNumber->setCurrentIndex(
        ui_.CBxMwKeybdOrderNumber->findText(QString::number(device.MwKeybdOrderNumber)));
}

void KeybdTarget::CBxMwKeybdInOrderClick() {
    const bool checked = ui_.CBxMwKeybdInOrder->isChecked();
    ui_.PnlKeybdOrderNumber->setVisible(checked);
    // Unticking, or ticking when a number was already given, only shows or hides the panel.
    if (!checked || MwKeybdInOrderSelected) return;
    std::vector<std::string> texts = orderTexts();
    // For example, the texts "1", "10" and "9" give 11, and the sorted list becomes "1", "10",
    // "11", "9".
    const std::string added = std::to_string(NewOrderNumber(texts));
    texts.push_back(added);
    setOrderTexts(texts);
    ui_.CBxMwKeybdOrderNumber->setCurrentIndex(
        ui_.CBxMwKeybdOrderNumber->findText(QString::fromStdString(added)));
    MwKeybdInOrderSelected = true;
}

void KeybdTarget::GetMwKeybdOrder(tDevice& device) {
    // An old value of -1 tells RenumberedOrder that the gauge was not in the order.
    const int old = device.MwKeybdInOrder ? device.MwKeybdOrderNumber : -1;
    const bool inOrder = ui_.CBxMwKeybdInOrder->isChecked();
    device.MwKeybdInOrder = inOrder;
    int newNumber = 0;
    if (inOrder) {
        // A gauge in the order always has a number of its own.
        newNumber =
            number(ui_.CBxMwKeybdOrderNumber->currentText(), old > 0 ? old : NewOrderNumber(orderTexts()));
        device.MwKeybdOrderNumber = newNumber;
    } else if (old <= 0) {
        return;
    }
    for (int i = 0; i < D().LstDevices.Count(); ++i) {
        tDevice& other = D().LstDevices.At(i);
        if (&other == &device || !other.MwKeybdInOrder) continue;
        // For example, when a gauge joins at 2 (old -1), every other gauge numbered 2 or higher
        // moves up by one.
        other.MwKeybdOrderNumber = RenumberedOrder(other.MwKeybdOrderNumber, old, inOrder, newNumber);
    }
}

}  // namespace quorix
