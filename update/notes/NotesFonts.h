#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <QTextCharFormat>

#include <array>
#include <optional>
#include <vector>

namespace Vane {

// The format of a block's text up to `end` (from the end of the run before).
struct NotesRun {
    qsizetype end = 0;
    QTextCharFormat format;
};

// Chooses the font each character of the notes is drawn in, so that the
// fonts Qt's layout has to find are a closed set. The layout looks a font up
// for every pair of a format's font and a script it meets, and asks the
// system's fallback for every character that font lacks, all on the GUI
// thread; with many fonts installed one such pair costs up to a tenth of a
// second, and a page of a few thousand characters can hold thousands.
// So a character keeps its format's font only when it is Latin or of the
// common script (digits, punctuation, symbols) and that very font has it.
// Every other character, and the common ones beside one of another script
// (the layout counts them to that script), is drawn in the plain body font,
// its colour, underline and link kept. The pairs the layout meets are then
// each format's font with the common script, drawing only what it has, and
// the body font with the common script and with each script the notes hold
// (at most NotesLimits::kMaxScripts). A code point Unicode has not assigned
// is drawn in the body font alone: no font is searched for it.
class NotesFonts {
public:
    explicit NotesFonts(const QFont& body) : mBody(body) {}

    // The runs of `text` as they are drawn. Each character (grapheme
    // cluster) is drawn in one format, the one it starts in.
    std::vector<NotesRun> drawn(const QString& text, const std::vector<NotesRun>& runs);

    // `format` in the plain body font.
    static QTextCharFormat InBodyFont(QTextCharFormat format);

private:
    const QRawFont& fontOf(const QTextCharFormat& format);

    QFont mBody;
    // By code font, bold and italic: what a font has does not change with its size.
    std::array<std::optional<QRawFont>, 8> mFonts;
};

} // namespace Vane
