// Selecting a combo box item by its attached value, and enabling controls
// with their grey look, offscreen with real widgets.
#include "ui/widgets/ControlEnabling.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <memory>
#include <string>

namespace quorix {
namespace {

struct SelectCase {
    const char* what;
    std::vector<int> items;  // the attached values, in order
    int value;
    bool found;
    int selected;
};

TEST(SlctCbxObject, SelectsTheLastItemWithTheValueElseItemZero) {
    const SelectCase cases[] = {
        {"one match", {10, 20, 30}, 20, true, 1},
        {"the last of equal values", {7, 5, 7, 5}, 7, true, 2},
        {"no match: item 0", {10, 20, 30}, 99, false, 0},
        {"empty box: nothing selected", {}, 10, false, -1},
    };
    for (const SelectCase& c : cases) {
        QComboBox box;
        for (int v : c.items) box.addItem(QString::number(v), v);
        // A selection from before must not survive a miss.
        if (box.count() > 1) box.setCurrentIndex(box.count() - 1);
        EXPECT_EQ(SlctCbxObject(box, c.value), c.found) << c.what;
        EXPECT_EQ(box.currentIndex(), c.selected) << c.what;
    }
}

// What a rule did to one control.
struct Look {
    bool enabled;
    bool grey;
};

Look lookOf(const QWidget& w) {
    const QColor text = w.palette().color(QPalette::Text);
    const QColor windowText = w.palette().color(QPalette::WindowText);
    const QColor grey = EnabledTextColour(false);
    return {w.isEnabled(), text == grey && windowText == grey};
}

struct ControlCase {
    const char* kind;
    std::function<std::unique_ptr<QWidget>()> make;
    // EnableEditCtrl(false, false) and (false, true) on the control alone.
    Look editCtrl, editCtrlColourOnly;
};

TEST(EnableEditCtrl, GreysAndDisablesByKind) {
    const ControlCase cases[] = {
        {"edit", [] { return std::make_unique<QLineEdit>(); }, {false, true}, {true, true}},
        {"spin edit", [] { return std::make_unique<QSpinBox>(); }, {false, true}, {true, true}},
        {"combo box", [] { return std::make_unique<QComboBox>(); }, {false, true}, {true, true}},
        {"check box", [] { return std::make_unique<QCheckBox>(); }, {false, true}, {true, true}},
        {"button", [] { return std::make_unique<QPushButton>(); }, {false, true}, {true, true}},
        {"label: colour only", [] { return std::make_unique<QLabel>(); }, {true, true}, {true, true}},
        {"panel: untouched", [] { return std::make_unique<QFrame>(); }, {true, false}, {true, false}},
    };
    for (const ControlCase& c : cases) {
        for (const bool colourOnly : {false, true}) {
            auto w = c.make();
            EnableEditCtrl(*w, false, colourOnly);
            const Look want = colourOnly ? c.editCtrlColourOnly : c.editCtrl;
            const Look got = lookOf(*w);
            EXPECT_EQ(got.enabled, want.enabled) << c.kind << (colourOnly ? " colour only" : "");
            EXPECT_EQ(got.grey, want.grey) << c.kind << (colourOnly ? " colour only" : "");

            EnableEditCtrl(*w, true, colourOnly);
            EXPECT_TRUE(w->isEnabled()) << c.kind;
            EXPECT_FALSE(lookOf(*w).grey) << c.kind << ": black again";
        }
    }
}

// A panel holding an edit, a label, a check box and a panel with a spin edit.
struct Panel {
    QFrame panel;
    QLineEdit* edit = new QLineEdit(&panel);
    QLabel* label = new QLabel(&panel);
    QCheckBox* check = new QCheckBox(&panel);
    QFrame* inner = new QFrame(&panel);
    QSpinBox* spin = new QSpinBox(inner);
};

TEST(EnableCtrls, WalksThePanelAndEverythingInIt) {
    for (const bool colourOnly : {false, true}) {
        SCOPED_TRACE(colourOnly ? "colour only" : "enabled and colour");
        Panel p;
        EnableCtrls(p.panel, false, colourOnly);
        EXPECT_EQ(p.panel.isEnabled(), colourOnly);
        EXPECT_TRUE(lookOf(p.panel).grey);
        EXPECT_TRUE(lookOf(*p.edit).grey);
        EXPECT_TRUE(lookOf(*p.label).grey);
        EXPECT_TRUE(lookOf(*p.spin).grey) << "a panel's panel is walked too";
        EXPECT_EQ(p.spin->isEnabled(), colourOnly);
        EXPECT_EQ(p.edit->testAttribute(Qt::WA_ForceDisabled), !colourOnly) << "disabled itself";
        // A check box is no control of this rule: not disabled itself (only
        // with its panel, whose colour it shows as its own).
        EXPECT_FALSE(p.check->testAttribute(Qt::WA_ForceDisabled));
        EXPECT_FALSE(p.label->testAttribute(Qt::WA_ForceDisabled));

        EnableCtrls(p.panel, true, colourOnly);
        EXPECT_TRUE(p.spin->isEnabled());
        EXPECT_FALSE(lookOf(*p.spin).grey);
        EXPECT_FALSE(lookOf(*p.label).grey);
    }
}

}  // namespace
}  // namespace quorix
