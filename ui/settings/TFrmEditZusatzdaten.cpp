/*
 * Edits which additional items a value line carries and the order they come in. The six panels are
 * fixed in Panels, and SortIdx[k] is the row that panel k sits in; ShowSortedPanels moves each
 * panel to its row. The dialog filters the mouse events of every panel and of all its children, so
 * a row can be dragged by any of its widgets. On release, SortPanels turns the panels' current
 * heights into a new order, and GetData stores that order.
 */
#include "ui/settings/TFrmEditZusatzdaten.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "engine/datamodule/TD.h"
#include "ui/settings/OptionRules.h"
#include "ui_TFrmEditZusatzdaten.h"

namespace quorix {
namespace {

// The top of the first row inside the group box, below its title.
constexpr int kFirstRowTop = 20;

}  // namespace

TFrmEditZusatzdaten::TFrmEditZusatzdaten(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditZusatzdaten>()) {
    ui_->setupUi(this);
    Panels = {ui_->Panel1, ui_->Panel2, ui_->Panel3, ui_->Panel4, ui_->Panel5, ui_->Panel6};
    for (QFrame* panel : Panels) {
        panel->installEventFilter(this);
        // The children get the filter too, because a press on a check box or a label goes to that
        // child and not to the panel.
        for (QWidget* child : panel->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditZusatzdaten::~TFrmEditZusatzdaten() = default;

void TFrmEditZusatzdaten::InitData(const tProgramSettings& s) {
    // A stored order that is no permutation (an edited INI) is put right
    // the same way a drop is.
    std::array<int, 6> tops{};
    for (int k = 0; k < 6; ++k) tops[k] = s.ZusatzSortIdx[k];
    // The stored indices are passed in place of row tops, so SortPanels derives the order from
    // them the same way it does from positions after a drop.
    SortIdx = SortPanels(tops, {0, 1, 2, 3, 4, 5});
    ui_->CBxZusatzBeschreibung->setChecked(s.ZusatzBeschreibung);
    ui_->CBxZusatzSerNr->setChecked(s.ZusatzSerNr);
    ui_->CBxZusatzTeileNr->setChecked(s.ZusatzTeileNr);
    ui_->CBxZusatzDatum->setChecked(s.ZusatzDatum);
    ui_->CBxZusatzZeit->setChecked(s.ZusatzZeit);
    ShowSortedPanels();
}

void TFrmEditZusatzdaten::GetData(tProgramSettings& s) const {
    s.ZusatzBeschreibung = ui_->CBxZusatzBeschreibung->isChecked();
    s.ZusatzSerNr = ui_->CBxZusatzSerNr->isChecked();
    s.ZusatzTeileNr = ui_->CBxZusatzTeileNr->isChecked();
    s.ZusatzDatum = ui_->CBxZusatzDatum->isChecked();
    s.ZusatzZeit = ui_->CBxZusatzZeit->isChecked();
    s.ZusatzSortIdx = SortIdx;
}

int TFrmEditZusatzdaten::rowHeight() const {
    // Every row is taken to be as tall as the first panel.
    return Panels[0]->height();
}

void TFrmEditZusatzdaten::ShowSortedPanels() {
    const int left = Panels[0]->x();
    // With a row height of 30, a panel at position 2 is moved to 20 + 2 * 30 = 80.
    for (int k = 0; k < 6; ++k) Panels[k]->move(left, kFirstRowTop + SortIdx[k] * rowHeight());
}

QFrame* TFrmEditZusatzdaten::panelOf(QObject* o) const {
    for (QObject* p = o; p; p = p->parent())
        for (QFrame* panel : Panels)
            if (p == panel) return panel;
    return nullptr;
}

bool TFrmEditZusatzdaten::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) {
                pressed_ = panelOf(watched);
                // Global coordinates are used because the watched object may be a child whose
                // local y differs from the panel's.
                pressY_ = static_cast<int>(m->globalPosition().y());
                pressTop_ = pressed_ ? pressed_->y() : 0;
                dragging_ = false;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!pressed_ || !(m->buttons() & Qt::LeftButton)) break;
            const int dy = static_cast<int>(m->globalPosition().y()) - pressY_;
            // Moves smaller than kMinDragDistance leave the events to the widget, so a plain click
            // still toggles a check box.
            if (!dragging_ && std::abs(dy) < kMinDragDistance) break;
            dragging_ = true;
            pressed_->raise();
            // This is the top of the sixth row, the lowest place a panel can be dragged to.
            const int lowest = kFirstRowTop + 5 * rowHeight();
            pressed_->move(pressed_->x(), std::clamp(pressTop_ + dy, kFirstRowTop, lowest));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton || !pressed_) break;
            QFrame* dropped = pressed_;
            // Cleared before the drag check, so a plain click also ends the press and its release
            // goes on to the widget.
            pressed_ = nullptr;
            if (!dragging_) break;
            dragging_ = false;
            // The drop does not also toggle the check box it was dragged by.
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->setDown(false);
            std::array<int, 6> tops{};
            int dragged = -1;
            for (int k = 0; k < 6; ++k) {
                tops[k] = Panels[k]->y();
                if (Panels[k] == dropped) dragged = k;
            }
            // The last argument tells SortPanels whether the panel was dropped above the place
            // where it was pressed.
            SortIdx = SortPanels(tops, SortIdx, dragged, dropped->y() < pressTop_);
            ShowSortedPanels();
            return true;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, e);
}

bool ShowEditZusatzdaten(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditZusatzdaten form(env.owner);
    return EditProgramSettings(form, env, d);
}

}  // namespace quorix
