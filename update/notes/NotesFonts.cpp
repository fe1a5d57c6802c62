/*
 * Splits a block's text into the runs it is drawn in, one grapheme cluster at a time. A first pass
 * gives each cluster its script and tests whether the font its format asks for has it; a second
 * moves common characters beside another script to the body font; a third joins neighbours of
 * equal format into runs. The second must follow the first, since it reads the scripts on both
 * sides of a stretch. The fonts opened for the tests are kept in the object for later blocks.
 */
#include "update/notes/NotesFonts.h"

#include "update/notes/NotesLimits.h"

#include <QTextBoundaryFinder>

namespace Vane {

namespace {

// Latin and the common script are drawn in the font a format names; any
// other script is one the layout finds a font for on its own.
enum class Script { Latin, Common, Other };

// A character (grapheme cluster) up to `end`, in the format of `run`.
struct Character {
    qsizetype end;
    std::size_t run;
    Script script;
    bool inBodyFont;
    bool unassigned;
};

template <typename F>
void forEachCode(QStringView text, F&& f)
{
    // A surrogate without its partner is passed on as its own value, which isUnassigned() then
    // counts as unassigned.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        f(code);
    }
}

// Other wins over Latin and Latin over Common, in whatever order they come. An e with a combining
// accent is Latin, since the accent's inherited script sorts below Latin.
Script scriptOf(QStringView character)
{
    Script script = Script::Common;
    forEachCode(character, [&script](char32_t code) {
        if (NotesLimits::IsOfOwnScript(code))
            script = Script::Other;
        else if (QChar::script(code) == QChar::Script_Latin && script == Script::Common)
            script = Script::Latin;
    });
    return script;
}

// No font is meant to have a code point Unicode has not assigned: the
// layout would try every font installed for it.
bool isUnassigned(QStringView character)
{
    bool none = false;
    forEachCode(character, [&none](char32_t code) {
        const QChar::Category category = QChar::category(code);
        none = none || category == QChar::Other_NotAssigned || category == QChar::Other_Surrogate;
    });
    return none;
}

bool draws(const QRawFont& font, QStringView character)
{
    // An invalid font draws nothing, so its characters go to the body font.
    bool all = font.isValid();
    forEachCode(character, [&](char32_t code) { all = all && font.supportsCharacter(code); });
    return all;
}

} // namespace

QTextCharFormat NotesFonts::InBodyFont(QTextCharFormat format)
{
    for (const int property : {QTextFormat::FontFamilies, QTextFormat::FontWeight, QTextFormat::FontItalic,
                               QTextFormat::FontSizeAdjustment})
        format.clearProperty(property);
    return format;
}

const QRawFont& NotesFonts::fontOf(const QTextCharFormat& format)
{
    const bool code = format.hasProperty(QTextFormat::FontFamilies);
    const bool bold = format.fontWeight() > QFont::Medium;
    const bool italic = format.fontItalic();
    // Code counts 4, bold 2 and italic 1: bold code is slot 6, plain text slot 0. The first format
    // to reach a slot fills it, so formats with font families must all name the same ones, as
    // NotesBuilder::charFormat() does.
    std::optional<QRawFont>& font = mFonts[(code ? 4 : 0) + (bold ? 2 : 0) + (italic ? 1 : 0)];
    if (!font) {
        QFont f = mBody;
        if (code)
            f.setFamilies(format.fontFamilies().toStringList());
        f.setBold(bold);
        f.setItalic(italic);
        // The font Qt draws the common script in, without its fallback.
        font = QRawFont::fromFont(f);
    }
    return *font;
}

std::vector<NotesRun> NotesFonts::drawn(const QString& text, const std::vector<NotesRun>& runs)
{
    if (runs.empty())
        return {};
    std::vector<Character> characters;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    std::size_t run = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype next = graphemes.toNextBoundary();
        // The finder answers -1 when it has no further boundary; the rest is then one character,
        // so the loop still ends.
        if (next <= at)
            next = text.size();
        // Runs must be in order of their ends. With ends 3 and 5, position 3 belongs to the second
        // run; text past the last end takes the last run's format.
        while (run + 1 < runs.size() && runs[run].end <= at)
            ++run;
        const QStringView character = QStringView(text).mid(at, next - at);
        const Script script = scriptOf(character);
        const bool inBodyFont = script == Script::Other || !draws(fontOf(runs[run].format), character);
        characters.push_back(Character{next, run, script, inBodyFont, isUnassigned(character)});
        at = next;
    }
    // The layout counts common characters to the script beside them.
    for (std::size_t i = 0; i < characters.size();) {
        if (characters[i].script != Script::Common) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < characters.size() && characters[end].script == Script::Common)
            ++end;
        // The whole stretch moves together: between a Latin and a Cyrillic word, the digits 12 and
        // the spaces around them all go to the body font.
        const bool besideOther = (i > 0 && characters[i - 1].script == Script::Other)
            || (end < characters.size() && characters[end].script == Script::Other);
        for (; i < end; ++i)
            characters[i].inBodyFont = characters[i].inBodyFont || besideOther;
    }

    std::vector<NotesRun> out;
    for (const Character& c : characters) {
        const QTextCharFormat& asked = runs[c.run].format;
        QTextCharFormat format = c.inBodyFont || c.unassigned ? InBodyFont(asked) : asked;
        if (c.unassigned)
            format.setFontStyleStrategy(QFont::NoFontMerging);
        if (!out.empty() && out.back().format == format)
            out.back().end = c.end;
        else
            out.push_back(NotesRun{c.end, format});
    }
    return out;
}

} // namespace Vane
