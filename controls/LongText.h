#pragma once

#include <QString>

// Texts from the document that are too long for a field. A field given one
// shows a notice and the text's beginning, read-only, so the field never
// writes a cut text back: the stored text stays as it is until it is changed
// some other way.
namespace LongText {

// The most characters of one stored text that a field takes. A line field
// holds no more than this (QLineEdit's own limit), and a text area lays out a
// long unbroken run in time that grows with the square of its length.
inline constexpr qsizetype kFieldLength = 32767;

// The notice and the beginning of `text`, joined by `separator`, in at most
// kFieldLength characters.
QString shownBeginning(const QString& text, const QString& separator);

// "This text holds N characters, too many to edit here: …"
QString notice(qsizetype length);

// Whether a field shows only a beginning; while it does, the field is kept
// read-only, and afterwards it is given back the state it had.
class BeginningOnly {
public:
    // Called with every text the field is given; true when it is too long.
    template <typename Field> bool take(Field& field, const QString& text)
    {
        mActive = text.size() > kFieldLength;
        if (mActive && !field.isReadOnly()) {
            field.setReadOnly(true);
            mMadeReadOnly = true;
        } else if (!mActive && mMadeReadOnly) {
            field.setReadOnly(false);
            mMadeReadOnly = false;
        }
        return mActive;
    }
    bool active() const { return mActive; }

private:
    bool mActive = false;
    bool mMadeReadOnly = false;
};

} // namespace LongText
