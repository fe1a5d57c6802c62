/*
 * Turns character references in page text into the characters they stand for, and holds the small
 * character tests and the line end clean-up used along with that. htmlDecoded walks a value and
 * asks htmlReferenceAt at each '&'; that function reads a number through digitValue and numbered,
 * or looks a name up in a table built once and shared from then on. A reference that cannot be
 * read takes no characters, so its '&' is copied as plain text.
 */
#include "update/notes/HtmlText.h"

#include "update/engine/NotesPageEncoding.h"

#include <QHash>

#include <utility>

namespace Vane {

// CR counts as a space here, so the test also works on text whose line ends were not normalized.
bool isHtmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

QString htmlLineEndsNormalized(const QString& page)
{
    // A page without a CR is handed back as it is, without building a second string.
    if (!page.contains(u'\r'))
        return page;
    QString out;
    out.reserve(page.size());
    for (qsizetype i = 0; i < page.size(); ++i) {
        if (page.at(i) != u'\r') {
            out += page.at(i);
            continue;
        }
        out += u'\n';
        // The LF of a CR LF is skipped because the CR has already written one: "a\r\n\rb" becomes
        // "a\n\nb".
        if (i + 1 < page.size() && page.at(i + 1) == u'\n')
            ++i;
    }
    return out;
}

namespace {

// One UTF-16 unit is enough for each name in the table; a character above U+FFFF would not fit in
// `code`.
struct Named {
    char16_t code;
    // Read without its ';' too.
    bool legacy;
};

struct NamedReferences {
    QHash<QString, Named> names;
    // A longer name is matched by a shorter one or by none.
    qsizetype longest = 0;

    // Names go in through here so that `longest` stays right; a name put straight into the hash
    // could be longer than the lookup ever tries.
    void insert(const QString& name, Named named)
    {
        names.insert(name, named);
        longest = std::max(longest, name.size());
    }
};

const NamedReferences& namedReferences()
{
    // Built on the first call and constant afterwards. The keys keep their case, since "Dagger"
    // and "dagger" are different characters.
    static const NamedReferences kNamed = [] {
        NamedReferences n;
        // Latin-1, in the order of its characters from U+00A0.
        const char* const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
        };
        // The code comes from the position in the list alone: "nbsp" gets 0xA0, "copy", the tenth,
        // 0xA9, and "yuml", the last, 0xFF. A name added, dropped or moved would shift those
        // behind it.
        char16_t code = 0xA0;
        for (const char* name : latin1)
            n.insert(QString::fromLatin1(name), Named{code++, true});
        // Greek, in alphabetical order; U+03A2 is no letter.
        const char* const greek[] = {
            "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta",  "Eta", "Theta", "Iota", "Kappa", "Lambda", "Mu",
            "Nu",    "Xi",   "Omicron", "Pi",  "Rho",     nullptr, "Sigma", "Tau", "Upsilon", "Phi", "Chi",  "Psi",
            "Omega",
        };
        code = 0x391;
        for (const char* name : greek) {
            if (name) {
                n.insert(QString::fromLatin1(name), Named{code, false});
                // Small Greek letters lie 0x20 above the capitals: "Alpha" is 0x391 and "alpha"
                // 0x3B1. The gap at 0x3A2 falls on 0x3C2 among the small ones, which is entered
                // below as "sigmaf".
                n.insert(QString::fromLatin1(name).toLower(), Named{static_cast<char16_t>(code + 0x20), false});
            }
            // Counted for the empty place too, or the letters from "Sigma" on would be one too
            // low.
            ++code;
        }
        const std::pair<const char*, char16_t> legacy[] = {
            {"quot", u'"'}, {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"QUOT", u'"'}, {"AMP", u'&'},
            {"LT", u'<'},   {"GT", u'>'},  {"COPY", 0xA9}, {"REG", 0xAE},
        };
        for (const auto& [name, value] : legacy)
            n.insert(QString::fromLatin1(name), Named{value, true});
        // These are read only with their ';', so "&euro" without one stays text.
        const std::pair<const char*, char16_t> others[] = {
            {"apos", u'\''},
            {"sigmaf", 0x3C2},  {"thetasym", 0x3D1}, {"upsih", 0x3D2},  {"piv", 0x3D6},     {"OElig", 0x152},
            {"oelig", 0x153},   {"Scaron", 0x160},  {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},
            {"circ", 0x2C6},    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
            {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},    {"ndash", 0x2013},
            {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},
            {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},
            {"hellip", 0x2026}, {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033},  {"lsaquo", 0x2039},
            {"rsaquo", 0x203A}, {"oline", 0x203E},  {"frasl", 0x2044},  {"euro", 0x20AC},   {"image", 0x2111},
            {"weierp", 0x2118}, {"real", 0x211C},   {"trade", 0x2122},  {"alefsym", 0x2135}, {"larr", 0x2190},
            {"uarr", 0x2191},   {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},   {"crarr", 0x21B5},
            {"lArr", 0x21D0},   {"uArr", 0x21D1},   {"rArr", 0x21D2},   {"dArr", 0x21D3},   {"hArr", 0x21D4},
            {"forall", 0x2200}, {"part", 0x2202},   {"exist", 0x2203},  {"empty", 0x2205},  {"nabla", 0x2207},
            {"isin", 0x2208},   {"notin", 0x2209},  {"ni", 0x220B},     {"prod", 0x220F},   {"sum", 0x2211},
            {"minus", 0x2212},  {"lowast", 0x2217}, {"radic", 0x221A},  {"prop", 0x221D},   {"infin", 0x221E},
            {"ang", 0x2220},    {"and", 0x2227},    {"or", 0x2228},     {"cap", 0x2229},    {"cup", 0x222A},
            {"int", 0x222B},    {"there4", 0x2234}, {"sim", 0x223C},    {"cong", 0x2245},   {"asymp", 0x2248},
            {"ne", 0x2260},     {"equiv", 0x2261},  {"le", 0x2264},     {"ge", 0x2265},     {"sub", 0x2282},
            {"sup", 0x2283},    {"nsub", 0x2284},   {"sube", 0x2286},   {"supe", 0x2287},   {"oplus", 0x2295},
            {"otimes", 0x2297}, {"perp", 0x22A5},   {"sdot", 0x22C5},   {"lceil", 0x2308},  {"rceil", 0x2309},
            {"lfloor", 0x230A}, {"rfloor", 0x230B}, {"lang", 0x2329},   {"rang", 0x232A},   {"loz", 0x25CA},
            {"spades", 0x2660}, {"clubs", 0x2663},  {"hearts", 0x2665}, {"diams", 0x2666},
        };
        for (const auto& [name, value] : others)
            n.insert(QString::fromLatin1(name), Named{value, false});
        return n;
    }();
    return kNamed;
}

int digitValue(QChar c, bool hex)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (hex && c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    // -1 ends the number. In a decimal one the letters a to f end it as well.
    return -1;
}

QString numbered(char32_t code)
{
    // Zero, halves of surrogate pairs and numbers past the last character have no character of
    // their own.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F)
        code = NotesPageEncoding::Windows1252(static_cast<uchar>(code));
    // A code above 0xFFFF becomes two UTF-16 units, so the text may be longer than one QChar.
    return QStringView(QChar::fromUcs4(code)).toString();
}

} // namespace

HtmlReference htmlReferenceAt(QStringView text, qsizetype at, bool inAttribute)
{
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i < n && text.at(i) == u'#') {
        ++i;
        const bool hex = i < n && (text.at(i) == u'x' || text.at(i) == u'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        char32_t code = 0;
        // The cap is one past the last valid character. It keeps the product within 32 bits, so a
        // very long number cannot wrap round to a valid character, and numbered turns it into
        // U+FFFD.
        for (int d = 0; i < n && (d = digitValue(text.at(i), hex)) >= 0; ++i) {
            // Past the last character a number names none, however long it goes on.
            code = std::min<char32_t>(code * (hex ? 16 : 10) + static_cast<char32_t>(d), 0x110000);
        }
        // "&#" or "&#x" without a digit behind it is no reference.
        if (i == digits)
            return {};
        if (i < n && text.at(i) == u';')
            ++i;
        // Both "&#65;" and "&#x41" take five characters and stand for "A"; the ';' is taken when
        // it is there but not required.
        return {i - at, numbered(code)};
    }
    qsizetype run = 0;
    const NamedReferences& references = namedReferences();
    // Stopping at the longest known name bounds the lookups below, however many letters follow the
    // '&'.
    while (run < references.longest && i + run < n && isAsciiLetterOrDigit(text.at(i + run)))
        ++run;
    // The longest name that stands there as it may be written.
    const QHash<QString, Named>& named = references.names;
    // Longer names go first, so "&notin;" is one sign and not "&not" with "in;" behind it. In
    // running text "&notit;" finds only "not": four characters are taken and "it;" stays.
    for (qsizetype length = run; length > 0; --length) {
        const auto found = named.constFind(text.mid(i, length).toString());
        if (found == named.constEnd())
            continue;
        const qsizetype after = i + length;
        const QString stands(QChar(found->code));
        // The two extra characters are the '&' and the ';'.
        if (after < n && text.at(after) == u';')
            return {length + 2, stands};
        // A name that needs its ';' gives way to shorter ones: "&notin " in running text is read
        // as "&not" followed by "in ".
        if (!found->legacy)
            continue;
        // This keeps addresses whole: in "?a=1&copy=2" the "&copy" stays as written. The search
        // ends here instead of trying a shorter name.
        if (inAttribute && after < n && (text.at(after) == u'=' || isAsciiLetterOrDigit(text.at(after))))
            return {};
        return {length + 1, stands};
    }
    return {};
}

QString htmlDecoded(QStringView raw)
{
    QString out;
    // No reference is shorter than what it stands for, so the raw length is always enough.
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == u'&') {
            if (const HtmlReference r = htmlReferenceAt(raw, i, true); r.length > 0) {
                out += r.text;
                // One less than the length, as the loop's own step adds the last one. What was
                // decoded is not read again: "&amp;lt;" gives "&lt;" and not "<".
                i += r.length - 1;
                continue;
            }
        }
        out += raw.at(i);
    }
    return out;
}

} // namespace Vane
