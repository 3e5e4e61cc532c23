#pragma once

// Copies of hidden template controls for windows whose rows or fields
// depend on the data. Each function makes a control of the template's kind
// in `parent` (or in `owner` without one; the window frees it with itself),
// copies a fixed list of the template's properties and shows it. Event
// connections, the object name and, for the numeric edit, masks, range,
// digits, decimals and rounding are not copied: the caller sets them.
//
// Properties Qt widgets do not have are dynamic properties under the names
// below (Tag, AutoSize, ...), so templates designed in Designer carry them.

#include <QString>

class QFrame;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace quorix {

class LedLamp;
class TNumEdit;

namespace ctlprop {
inline constexpr const char* kTag = "Tag";                  // int
inline constexpr const char* kAutoSize = "AutoSize";        // bool: a label or image follows its content
inline constexpr const char* kAlign = "Align";              // where the control docks in its parent
inline constexpr const char* kAnchors = "Anchors";          // the edges it keeps its distance to
inline constexpr const char* kTransparent = "Transparent";  // bool: a label's background is the parent's
inline constexpr const char* kLayout = "Layout";            // a picture button's glyph place
inline constexpr const char* kSpacing = "Spacing";          // glyph to caption, pixels
inline constexpr const char* kCaption = "Caption";          // a panel's caption
inline constexpr const char* kAlignment = "Alignment";      // a panel's caption alignment
inline constexpr const char* kParentBackground = "ParentBackground";
inline constexpr const char* kParentColor = "ParentColor";
inline constexpr const char* kAlignWithMargins = "AlignWithMargins";
inline constexpr const char* kShowHint = "ShowHint";
inline constexpr const char* kStyleElements = "StyleElements";
inline constexpr const char* kStyleName = "StyleName";
}  // namespace ctlprop

int Tag(const QObject& control);
void SetTag(QObject& control, int tag);

QLabel* CloneLabel(QWidget* owner, QWidget* parent, const QLabel& tmpl);
TNumEdit* CloneNumEdit(QWidget* owner, QWidget* parent, const TNumEdit& tmpl);
QPushButton* CloneBitBtn(QWidget* owner, QWidget* parent, const QPushButton& tmpl);
LedLamp* CloneDXLed(QWidget* owner, QWidget* parent, const LedLamp& tmpl);
// A panel is a QFrame: border style = frame shape, outer bevel = frame
// shadow, bevel width = line width, inner bevel = mid-line width.
QFrame* ClonePanel(QWidget* owner, QWidget* parent, const QFrame& tmpl);
// As ClonePanel without the border style (the frame shape).
QFrame* CloneFlowPanel(QWidget* owner, QWidget* parent, const QFrame& tmpl);
// An image is a QLabel showing a picture; stretch = scaled contents.
QLabel* CloneImage(QWidget* owner, QWidget* parent, const QLabel& tmpl);

}  // namespace quorix
