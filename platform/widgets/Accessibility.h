#pragma once

#include "platform/widgets/ShownText.h"

#include <QRect>

class QLabel;
class QPoint;
class QTextEdit;
class QWidget;

namespace Platform {

// The program's own accessible interfaces where Qt's would read a drawn form:
// combo boxes of the program's classes read their rows as stored, without the
// isolate marks the rows are drawn in, a shown tool tip reads as its text is
// stored, and so does a text view marked by readWithoutIsolates. Installed
// once; the controls that need it call it.
void installAccessibleInterfaces();

// Links a field to the label that names it on screen, so a screen reader
// reads the field by its label (labelled-by); the text part of an editable
// combo box is named by the label too.
void labelField(QLabel* label, QWidget* field);

// The same for a field that has no label on screen: a label no one sees,
// beside the field, that only a screen reader meets.
QLabel* addUnseenLabel(QWidget* field, const QString& text);

// A read-only text view whose text holds names drawn as isolated runs: a
// screen reader reads its text, and counts its offsets, without the marks.
// Called before anything asks for the view's accessible interface.
void readWithoutIsolates(QTextEdit* view);

// A drawn text read out where the read forms of the names in it are not at
// hand: the same text without the isolate marks (U+2066 to U+2069).
QString withoutIsolates(QString drawn);

// Shows a tool tip as QToolTip::showText does; a screen reader reads it in
// the form `text` is read, the names in it as stored.
void showToolTip(const QPoint& globalPos, const ShownText& text, QWidget* widget, const QRect& rect = {});

} // namespace Platform
