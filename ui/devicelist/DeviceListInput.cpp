#include "ui/devicelist/DeviceListInput.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cstdlib>

#include "engine/datamodule/TD.h"
#include "ui/devicelist/QtVirtualKeys.h"
#include "ui/devicelist/TFrmMainBig.h"

namespace quorix {

int DeviceListInput::rowOf(QObject* control) const {
    const auto& rows = w_.LstViewDevices();
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (QObject* o = control; o; o = o->parent())
            if (o == rows[i]->Panel) return static_cast<int>(i);
    return -1;
}

void DeviceListInput::HandleMessage(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyRelease) {
        lastKey_.reset();
        return;
    }
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && DExists())
            D().QuorixHasFocus = e->type() == QEvent::MouseButtonPress;
        return;
    }
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return;
    // A key event travels up the widget's parents and passes here at each;
    // it counts once. Told apart by what it is: the next press (another key
    // while one is held) may be delivered in the same memory.
    const auto* key = static_cast<QKeyEvent*>(e);
    if (lastKey_ && lastKey_->key == key->key() && lastKey_->timestamp == key->timestamp() &&
        lastKey_->receiver != watched && lastKey_->receiver != nullptr) {
        bool isParent = false;
        for (const QObject* o = lastKey_->receiver; o && !isParent; o = o->parent()) isParent = o == watched;
        if (isParent) return;
    }
    lastKey_ = SeenKey{key->key(), key->timestamp(), watched};
    // The window's own keys (selection, edit, delete) only when they are
    // typed into this window: Return that chooses an item of an open menu
    // or a button of another window opens no settings dialog.
    const bool active = w_.isActiveWindow() && QApplication::activePopupWidget() == nullptr &&
                        static_cast<QWidget*>(watched)->window() == &w_;
    if (active && key->key() == Qt::Key_Up) w_.MItVorigerClick();
    if (active && key->key() == Qt::Key_Down) w_.MItNaechsterClick();
    // The dialog and the delete run after this event has been delivered:
    // the delete frees every row, the focused button with them, and the key
    // still goes to that button once the filter returns.
    if (active && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        w_.Later([this] { w_.EditDeviceClick(); });
    if (active && key->key() == Qt::Key_Delete && w_.Menu().MItFunkLoeschen->isEnabled())
        w_.Later([this] { w_.Radio().Delete(false); });
    if (!DExists() || D().ZorvFxHookOk) return;
    // Without the keyboard hook the program's own windows pass their keys on
    // as request keys; not the keys that edit a text, though (an arrow key
    // in an input field moves the cursor, it requests no value).
    QWidget* target = static_cast<QWidget*>(watched);
    const bool editing = qobject_cast<QLineEdit*>(target) || qobject_cast<QAbstractSpinBox*>(target) ||
                         qobject_cast<QTextEdit*>(target) || qobject_cast<QPlainTextEdit*>(target);
    const bool editKey = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                         key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                         key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
    if (editing && editKey) return;
    if (const std::uint16_t vk = virtualKeyForQtKey(key->key())) D().KeyboardAnforderung(vk);
}

bool DeviceListInput::eventFilter(QObject* watched, QEvent* e) {
    HandleMessage(watched, e);
    const auto& rows = w_.LstViewDevices();
    const auto mouseY = [e] { return static_cast<int>(static_cast<QMouseEvent*>(e)->globalPosition().y()); };
    switch (e->type()) {
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonPress: {
            const int r = rowOf(watched);
            if (r >= 0 && e->type() == QEvent::MouseButtonDblClick) {
                // The event passes here for the control and for each parent
                // it travels to (as a copy with the same time); it opens one
                // dialog.
                const auto stamp = static_cast<QMouseEvent*>(e)->timestamp();
                if (stamp == lastDblClick_) break;
                lastDblClick_ = stamp;
                w_.PnlViewSelect(r);
                // Opened once the double-click has travelled up to the row
                // (the dialog would take the release that clears the stamp).
                if (watched != rows[static_cast<std::size_t>(r)]->ImgTimer)
                    w_.Later([this] { w_.EditDeviceClick(); });
                break;
            }
            if (r >= 0 && watched == rows[static_cast<std::size_t>(r)]->ImgIntfType &&
                static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
                TFrmMainBig::ValidDevice(rows[static_cast<std::size_t>(r)]->LstDeviceIndex)) {
                const tInterfaceType_ kind =
                    D().LstDevices.At(rows[static_cast<std::size_t>(r)]->LstDeviceIndex).InterfaceType_;
                if (kind == itANT_ || kind == itFM2 || kind == itBlueDat) {
                    w_.Actions().RadioSymbolClick(r);
                    break;
                }
            }
            if (r >= 0 && watched == rows[static_cast<std::size_t>(r)]->ImgTimer &&
                static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                w_.Actions().TimerClick(r);
                break;
            }
            if (r >= 0) {
                w_.PnlViewSelect(r);
                if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                    PnlMoveStartY = mouseY();
                    pressedRow_ = r;
                    dragging_ = false;
                }
            }
            break;
        }
        case QEvent::MouseMove: {
            // The rows may have been rebuilt while the button was held.
            if (!(static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton) || pressedRow_ < 0 ||
                static_cast<std::size_t>(pressedRow_) >= rows.size())
                break;
            const int dy = mouseY() - PnlMoveStartY;
            if (!dragging_ && std::abs(dy) > kDragThreshold) {
                dragging_ = true;
                dragStartTop_ = rows[static_cast<std::size_t>(pressedRow_)]->Panel->y();
                w_.PnlViewSelect(pressedRow_);
                rows[static_cast<std::size_t>(pressedRow_)]->Panel->raise();
            }
            if (dragging_) {
                QFrame* panel = rows[static_cast<std::size_t>(pressedRow_)]->Panel;
                panel->move(panel->x(), dragStartTop_ + dy);
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            lastDblClick_ = kNoDblClick;
            if (dragging_) dropRow(pressedRow_, dragStartTop_ + mouseY() - PnlMoveStartY);
            dragging_ = false;
            pressedRow_ = -1;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, e);
}

void DeviceListInput::dropRow(int rowIndex, int newTop) {
    const auto& rows = w_.LstViewDevices();
    if (rowIndex < 0 || static_cast<std::size_t>(rowIndex) >= rows.size() || !DExists()) return;
    // Every row's place is its top in row heights (spacing included); the
    // dropped row takes the place nearest to where the mouse left its top
    // (above the first: first). On the place of another row it goes before
    // that row when dragged up and after it when dragged down.
    const auto* layout = &w_.RowsLayout();
    const int pitch =
        std::max(1, rows[static_cast<std::size_t>(rowIndex)]->Panel->height() + layout->spacing());
    const int top = newTop - layout->contentsMargins().top();
    const int place = top >= 0 ? (top + pitch / 2) / pitch : -((-top + pitch / 2) / pitch);
    const int side = place > rowIndex ? 1 : -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const tPnlViewDevice& r = *rows[i];
        if (!TFrmMainBig::ValidDevice(r.LstDeviceIndex)) continue;
        const int at = static_cast<int>(i) == rowIndex ? 2 * place + side : 2 * static_cast<int>(i);
        D().LstDevices.At(r.LstDeviceIndex).ViewPos = at;
    }
    const int dropped = rows[static_cast<std::size_t>(rowIndex)]->LstDeviceIndex;
    w_.SortViewDevices();
    // The dropped row stays selected at its new place.
    w_.SelectDevice(dropped);
}

}  // namespace quorix
