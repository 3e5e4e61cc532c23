/*
 * Tests the Clone helpers that copy a hidden template control into a row frame of a form. Each
 * clone gets the row as parent, is shown, and takes the template's look and settings, while the
 * template's validator, signal connections and later changes stay with the template alone. The
 * Templates fixture shows an 800x600 form holding one 60-pixel-high row frame that each test
 * clones into. Separate tests cover labels, numeric edits, panels, pictures and buttons, and LED
 * lamps.
 */
#include "ui/widgets/ControlClones.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "ui/widgets/LedLamp.h"
#include "ui/widgets/TNumEdit.h"

namespace quorix {
namespace {

// A window with hidden templates, as the device list window is designed.
class Templates : public ::testing::Test {
  protected:
    // The form is shown so that clones can report isVisible; a child counts as visible only while
    // its window is shown.
    Templates() {
        form.resize(800, 600);
        row = new QFrame(&form);
        row->setGeometry(0, 0, 800, 60);
        form.show();
    }
    QWidget form;
    QFrame* row;
};

// With kAutoSize set and the short caption fitting, the clone keeps the template's height of 40
// rather than shrinking to its text.
TEST_F(Templates, LabelKeepsItsHeightWhenTheCaptionFits) {
    QLabel tmpl(QStringLiteral("Ok"), &form);
    tmpl.setObjectName(QStringLiteral("LblTemplate"));
    tmpl.setGeometry(10, 5, 30, 40);
    tmpl.setProperty(ctlprop::kAutoSize, true);
    SetTag(tmpl, 7);
    tmpl.hide();
    QLabel* c = CloneLabel(&form, row, tmpl);
    EXPECT_EQ(c->parentWidget(), row);
    EXPECT_EQ(c->height(), 40);
    EXPECT_EQ(c->text(), QStringLiteral("Ok"));
    EXPECT_EQ(Tag(*c), 7);
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(c->objectName().isEmpty());
}

// The clone copies the numeric type, geometry and validate flag but starts with the class defaults
// for mask, decimals and range, which the caller sets for each row.
TEST_F(Templates, NumEditTakesNoFormatRangeOrHandlers) {
    TNumEdit tmpl(&form);
    tmpl.setGeometry(100, 10, 90, 22);
    tmpl.setNumericType(TNumericType::ntGeneral);
    tmpl.Masks().setPositiveMask("0.000");
    tmpl.setMax(50);
    tmpl.setDecimals(3);
    tmpl.setValidate(true);
    // What a form sets on its template for that edit alone: a validator and
    // a handler.
    tmpl.setValidator(new QIntValidator(0, 50, &tmpl));
    int handled = 0;
    QObject::connect(&tmpl, &QLineEdit::returnPressed, &tmpl, [&handled] { ++handled; });
    tmpl.hide();
    tmpl.setValue(42);
    TNumEdit* c = CloneNumEdit(&form, row, tmpl);
    EXPECT_EQ(c->validator(), nullptr) << "the template's validator is the template's";
    c->setFocus();
    // Return on the clone must not reach the template's returnPressed handler; the emit afterwards
    // shows that the handler itself still counts.
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_EQ(handled, 0) << "the template's handler ran for the row's edit";
    emit tmpl.returnPressed();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(c->geometry(), tmpl.geometry());
    EXPECT_EQ(c->NumericType(), TNumericType::ntGeneral);
    EXPECT_TRUE(c->Validate());
    EXPECT_EQ(c->Masks().PositiveMask(), "#,##0");  // the class's default mask
    EXPECT_EQ(c->Decimals(), 2);
    EXPECT_EQ(c->Max(), 0);
    c->setValue(12);  // range 0..0 until the caller sets it
    EXPECT_EQ(c->Value(), 0);
    // The row's edit and the template are two edits: what one holds is not
    // the other's.
    c->setMax(100);
    c->setValue(7);
    EXPECT_EQ(tmpl.Value(), 42);
    EXPECT_EQ(tmpl.Max(), 50);
}

// An equal contents size shows the clone takes the template's size together with its 3, 2, 5, 1
// margins and its 2-pixel frame.
TEST_F(Templates, PanelInItsRowWithTheTemplatesMargins) {
    QFrame tmpl(&form);
    tmpl.setGeometry(4, 4, 200, 50);
    tmpl.setContentsMargins(3, 2, 5, 1);
    tmpl.setFrameShape(QFrame::Panel);
    tmpl.setFrameShadow(QFrame::Raised);
    tmpl.setLineWidth(2);
    tmpl.setToolTip(QStringLiteral("Gerät"));
    tmpl.hide();
    QFrame* panel = ClonePanel(&form, row, tmpl);
    EXPECT_EQ(panel->parentWidget(), row);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->contentsMargins(), tmpl.contentsMargins());
    EXPECT_EQ(panel->contentsRect().size(), tmpl.contentsRect().size());
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->lineWidth(), 2);
    EXPECT_EQ(panel->toolTip(), QStringLiteral("Gerät"));
    QFrame* flow = CloneFlowPanel(&form, row, tmpl);
    EXPECT_EQ(flow->frameShape(), QFrame::NoFrame);  // no border style
    EXPECT_EQ(flow->frameShadow(), QFrame::Raised);
}

// Pixel (3,3) of each pixmap is sampled as its colour: red is the picture at cloning time, while
// green and blue are later changes that must not pass between template and clones.
TEST_F(Templates, PicturesAreCopiesOfTheirOwn) {
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    QLabel image(&form);
    image.setPixmap(pm);
    image.setScaledContents(true);
    image.setGeometry(0, 0, 32, 32);
    QLabel* c = CloneImage(&form, row, image);
    EXPECT_TRUE(c->hasScaledContents());
    EXPECT_EQ(c->pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
    // The template's picture replaced later (a language or a state): the
    // row keeps the picture it was made with.
    QPixmap later(16, 16);
    later.fill(Qt::green);
    image.setPixmap(later);
    EXPECT_EQ(c->pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
    image.setPixmap(pm);
    // A row's picture changes with its device (a connection state); the
    // template and the other rows keep theirs.
    QLabel* other = CloneImage(&form, row, image);
    QPixmap state(16, 16);
    state.fill(Qt::blue);
    c->setPixmap(state);
    // Tags are per control as well: setting the clone's tag leaves the template and the other
    // clone untouched.
    SetTag(*c, 3);
    EXPECT_EQ(image.pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(other->pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_NE(Tag(image), 3);
    EXPECT_NE(Tag(*other), 3);

    QPushButton button(QStringLiteral("Start"), &form);
    button.setIcon(QIcon(pm));
    button.setProperty(ctlprop::kSpacing, 4);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, [&clicks] { ++clicks; });
    // CloneBitBtn copies text, icon and the kSpacing property, but not the template's clicked
    // connection.
    QPushButton* b = CloneBitBtn(&form, row, button);
    EXPECT_EQ(b->text(), QStringLiteral("Start"));
    EXPECT_EQ(b->icon().pixmap(16).toImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(b->property(ctlprop::kSpacing).toInt(), 4);
    button.setIcon(QIcon(later));
    EXPECT_EQ(b->icon().pixmap(16).toImage().pixelColor(3, 3), QColor(Qt::red));
    // The row's button runs what its row connects, not the template's.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 0) << "the template's handler ran for the row's button";
    button.click();
    EXPECT_EQ(clicks, 1);
}

// The template's colours, active and flashing state, 330 ms flash interval and square style must
// all reappear on the clone.
TEST_F(Templates, LedLamp) {
    LedLamp tmpl(&form);
    tmpl.setGeometry(5, 5, 18, 18);
    tmpl.setColor(Qt::yellow);
    tmpl.setInactiveColor(Qt::darkGreen);
    tmpl.setActive(true);
    tmpl.setFlashInterval(330);
    tmpl.setFlashing(true);
    tmpl.setStyle(LedLamp::Style::Square);
    tmpl.hide();
    LedLamp* c = CloneDXLed(&form, row, tmpl);
    EXPECT_EQ(c->color(), QColor(Qt::yellow));
    EXPECT_EQ(c->inactiveColor(), QColor(Qt::darkGreen));
    EXPECT_TRUE(c->isActive());
    EXPECT_TRUE(c->isFlashing());
    EXPECT_EQ(c->flashInterval(), 330);
    EXPECT_EQ(c->style(), LedLamp::Style::Square);
    EXPECT_TRUE(c->isVisible());
}

}  // namespace
}  // namespace quorix
