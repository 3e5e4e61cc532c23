#pragma once

class QWidget;

namespace quorix {

class tLanguageEngine;
class tTranslator;

// Translates a form's own texts and those of every widget, menu and action
// it holds (not those of windows of their own, such as child dialogs), by
// the kind of each, in the form's block (its object name). The engine's
// language file must be open.
//
// What is translated (accelerator "&" kept where marked *):
//   the form: title, tool tip
//   push button: text* (a button with a picture: text without "&"), tool tip
//   tool button, radio button, label: text, tool tip
//   check box: text*, tool tip
//   line edit (and the numeric edits derived from it), spin box, frame,
//     plain widget: tool tip only; an edit's text is the operator's
//   plain-text and rich-text edit: tool tip; each line, set only when one changed
//   menu: title*; action: text*
//   group box: title*
//   list widget: every item*; combo box: tool tip, every item*, the
//     selection kept; table widget: every cell and header*
//   tab widget: each tab's text and tool tip
// A widget marked with kOwnTextsProperty (ui/widgets/OwnTexts.h) is left
// alone with everything it holds.
void TranslateFormWidgets(tLanguageEngine& engine, QWidget& form);

// The same walk as one series of its own: the language file opened, the
// form translated, the file closed (nothing changes when it is missing).
void TranslateForm(tLanguageEngine& engine, QWidget& form);

// The same walk through a translator (the one the data module is given),
// for windows that are handed only that.
void TranslateFormWidgets(const tTranslator& translator, QWidget& form);

}  // namespace quorix
