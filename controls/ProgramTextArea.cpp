/*
 * Shows plain text and lets code replace it quietly, with over-long text cut to a read-only
 * beginning.
 */
#include "controls/ProgramTextArea.h"

#include "controls/LongText.h"
#include "controls/QuietGate.h"

ProgramTextArea::ProgramTextArea(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (TriggerTextChangeEvent)
            emit TextChange();
    });
}

void ProgramTextArea::SetValueOnly(const QString& text)
{
    QuietGate gate(TriggerTextChangeEvent);
    // Also lifts the read-only state that an earlier long text caused.
    if (!mBeginningOnly.take(*this, text)) {
        setPlainText(text);
        moveCursor(QTextCursor::End);
        return;
    }
    // Laid out whole, 50 MB of notes held the page up for minutes.
    setPlainText(LongText::shownBeginning(text, QStringLiteral("\n\n")));
    // The start holds the notice, so it is what the user sees first.
    moveCursor(QTextCursor::Start);
}
