#pragma once
// Qt key events in the terms of the navigation rules of ui/model/key_styles.h,
// and the UTF-16 <-> code point positions that the edits' models use.
#include <QKeyEvent>
#include <QString>
#include <string>

#include "ui/model/key_styles.h"

NavKey ToNavKey(const QKeyEvent* e);
KeyModifiers ToKeyModifiers(const QKeyEvent* e);
class QWidget;
// Return or keypad Enter without Shift, Ctrl or Alt on a focused, enabled push
// button of the window clicks it, as on the desktop the forms come from (Qt's
// push buttons take only Space); true when the key was used.
bool PressFocusedButton(QWidget* window, QKeyEvent* e);
// Gives w the focus as the Tab key would, so that the style shows the focus
// frame it draws only after a move by keyboard.
void FocusAsTab(QWidget* w);
// Sets the widget's input method on or off for an ImeMode; an edit (or an
// editable combo box) of a mode without an input method takes full-width
// ASCII as half width (ui/edit_rule.h).
void ApplyImeMode(QWidget* w, TImeMode mode);

std::u32string QStringToU32(const QString& s);
QString U32ToQString(const std::u32string& s);
// Code point index of a UTF-16 index into s, and back.
int CodePointIndex(const QString& s, int utf16Index);
int Utf16Index(const QString& s, int codePointIndex);
