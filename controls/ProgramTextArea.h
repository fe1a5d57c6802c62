#pragma once

#include "controls/LongText.h"

#include <QTextEdit>

// A plain-text area whose edits reach the holder as TextChange only while
// TriggerTextChangeEvent is true, so code can show a value without it being
// written back.
class ProgramTextArea : public QTextEdit {
    Q_OBJECT
public:
    explicit ProgramTextArea(QWidget* parent = nullptr);

    // Sets the text, the cursor after it, without raising TextChange; the gate
    // is open afterwards. A text longer than LongText::kFieldLength is shown
    // as a notice and its beginning, and the area stays read-only until it is
    // given one that fits.
    void SetValueOnly(const QString& text);
    // True while the area shows only the beginning of its text.
    bool ShowsBeginningOnly() const { return mBeginningOnly.active(); }

    bool TriggerTextChangeEvent = true;

signals:
    void TextChange();

private:
    LongText::BeginningOnly mBeginningOnly;
};
