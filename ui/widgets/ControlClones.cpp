/*
 * Makes visible copies of hidden template controls. Each Clone function creates a widget of the
 * template's class in the parent (or the owner) and copies the tag and bounds. It then copies a
 * fixed set of Qt properties and named dynamic properties through the shared helpers, and finally
 * shows the copy. The caller gets a raw pointer whose Qt parent owns it.
 */
#include "ui/widgets/ControlClones.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVariant>

#include "ui/widgets/LedLamp.h"
#include "ui/widgets/TNumEdit.h"

namespace quorix {
namespace {

// A given parent wins; the owner is only the fallback.
QWidget* container(QWidget* owner, QWidget* parent) {
    return parent ? parent : owner;
}

void copyProp(QObject& to, const QObject& from, const char* name) {
    // A dynamic property the template lacks reads as an invalid QVariant, and setting that removes
    // the property from the copy, so the copy also goes without it.
    to.setProperty(name, from.property(name));
}

void copyBounds(QWidget& to, const QWidget& from) {
    to.setGeometry(from.geometry());
}

void copyColour(QWidget& to, const QWidget& from) {
    QPalette p = to.palette();
    // Only the background (Window) role is copied; the copy's text colours stay its own.
    p.setColor(QPalette::Window, from.palette().color(QPalette::Window));
    to.setPalette(p);
}

// An auto-sized label is as wide as its text and at least as high.
void fitLabel(QLabel& label) {
    // Example: a label 20 pixels high whose hint is 60×15 becomes 60×20; with a hint of 60×24 it
    // becomes 60×24.
    if (!label.property(ctlprop::kAutoSize).toBool()) return;
    const QSize hint = label.sizeHint();
    label.resize(hint.width(), std::max(label.height(), hint.height()));
}

void copyPanel(QFrame& to, const QFrame& from, bool borderStyle) {
    SetTag(to, Tag(from));
    copyBounds(to, from);
    copyProp(to, from, ctlprop::kCaption);
    copyProp(to, from, ctlprop::kParentBackground);
    to.setAutoFillBackground(from.autoFillBackground());
    copyProp(to, from, ctlprop::kParentColor);
    copyColour(to, from);
    to.setMidLineWidth(from.midLineWidth());
    to.setFrameShadow(from.frameShadow());
    to.setLineWidth(from.lineWidth());
    // With borderStyle false the copy keeps QFrame's default shape.
    if (borderStyle) to.setFrameShape(from.frameShape());
    copyProp(to, from, ctlprop::kAlign);
    copyProp(to, from, ctlprop::kAlignment);
    copyProp(to, from, ctlprop::kAlignWithMargins);
    // Set after the frame: margins as read include the frame's line.
    to.setContentsMargins(from.contentsMargins());
    to.setToolTip(from.toolTip());
    copyProp(to, from, ctlprop::kShowHint);
    copyProp(to, from, ctlprop::kStyleElements);
    copyProp(to, from, ctlprop::kStyleName);
    to.setStyleSheet(from.styleSheet());
    to.setFont(from.font());
}

}  // namespace

// A control without a Tag property reads as 0.
int Tag(const QObject& control) {
    return control.property(ctlprop::kTag).toInt();
}

void SetTag(QObject& control, int tag) {
    control.setProperty(ctlprop::kTag, tag);
}

QLabel* CloneLabel(QWidget* owner, QWidget* parent, const QLabel& tmpl) {
    auto* c = new QLabel(container(owner, parent));
    SetTag(*c, Tag(tmpl));
    copyBounds(*c, tmpl);
    copyProp(*c, tmpl, ctlprop::kAutoSize);
    c->resize(c->width(), tmpl.height());
    c->setAlignment(tmpl.alignment());
    copyProp(*c, tmpl, ctlprop::kAlign);
    copyProp(*c, tmpl, ctlprop::kTransparent);
    c->setAutoFillBackground(tmpl.autoFillBackground());
    c->setText(tmpl.text());
    copyColour(*c, tmpl);
    c->setFont(tmpl.font());
    copyProp(*c, tmpl, ctlprop::kAnchors);
    // Fitting comes after the text and font are set, since the size hint depends on both.
    fitLabel(*c);
    c->show();
    return c;
}

TNumEdit* CloneNumEdit(QWidget* owner, QWidget* parent, const TNumEdit& tmpl) {
    auto* c = new TNumEdit(container(owner, parent));
    SetTag(*c, Tag(tmpl));
    copyBounds(*c, tmpl);
    // Only the numeric type and validation are copied.
    c->setNumericType(tmpl.NumericType());
    c->setValidate(tmpl.Validate());
    c->setFont(tmpl.font());
    c->show();
    return c;
}

QPushButton* CloneBitBtn(QWidget* owner, QWidget* parent, const QPushButton& tmpl) {
    auto* c = new QPushButton(container(owner, parent));
    SetTag(*c, Tag(tmpl));
    copyBounds(*c, tmpl);
    c->setText(tmpl.text());
    // QIcon and QPixmap are values: the copy has a picture of its own.
    c->setIcon(tmpl.icon());
    c->setIconSize(tmpl.iconSize());
    c->setFont(tmpl.font());
    copyProp(*c, tmpl, ctlprop::kLayout);
    copyProp(*c, tmpl, ctlprop::kSpacing);
    c->show();
    return c;
}

LedLamp* CloneDXLed(QWidget* owner, QWidget* parent, const LedLamp& tmpl) {
    auto* c = new LedLamp(container(owner, parent));
    copyBounds(*c, tmpl);
    c->setFont(tmpl.font());
    SetTag(*c, Tag(tmpl));
    c->setCaption(tmpl.caption());
    copyColour(*c, tmpl);
    c->setColor(tmpl.color());
    c->setInactiveColor(tmpl.inactiveColor());
    c->setParentColor(tmpl.parentColor());
    c->setActive(tmpl.isActive());
    c->setFlashInterval(tmpl.flashInterval());
    c->setFlashing(tmpl.isFlashing());
    c->show();
    c->setStyle(tmpl.style());
    return c;
}

QFrame* ClonePanel(QWidget* owner, QWidget* parent, const QFrame& tmpl) {
    auto* c = new QFrame(container(owner, parent));
    copyPanel(*c, tmpl, true);
    c->show();
    return c;
}

QFrame* CloneFlowPanel(QWidget* owner, QWidget* parent, const QFrame& tmpl) {
    auto* c = new QFrame(container(owner, parent));
    // The same copy as a panel, except for the frame shape.
    copyPanel(*c, tmpl, false);
    c->show();
    return c;
}

QLabel* CloneImage(QWidget* owner, QWidget* parent, const QLabel& tmpl) {
    auto* c = new QLabel(container(owner, parent));
    SetTag(*c, Tag(tmpl));
    c->setScaledContents(tmpl.hasScaledContents());
    copyProp(*c, tmpl, ctlprop::kAutoSize);
    copyBounds(*c, tmpl);
    // copy() gives the clone pixel data of its own rather than a shared pixmap.
    c->setPixmap(tmpl.pixmap().copy());
    c->show();
    return c;
}

}  // namespace quorix
