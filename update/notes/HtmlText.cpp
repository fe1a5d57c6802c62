#include "update/notes/HtmlText.h"

#include <QHash>

#include <utility>

namespace Vane {

bool isHtmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

qsizetype htmlReferenceLength(QStringView text, qsizetype at)
{
    const qsizetype end = std::min(text.size(), at + 12);
    for (qsizetype i = at + 1; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == u';')
            return i > at + 1 ? i - at + 1 : 0;
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !(c == u'#' && i == at + 1))
            return 0;
    }
    return 0;
}

namespace {

const QHash<QString, char16_t>& namedReferences()
{
    static const QHash<QString, char16_t> kNamed = [] {
        QHash<QString, char16_t> n;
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
        char16_t code = 0xA0;
        for (const char* name : latin1)
            n.insert(QString::fromLatin1(name), code++);
        // Greek, in alphabetical order; U+03A2 is no letter.
        const char* const greek[] = {
            "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta",  "Eta", "Theta", "Iota", "Kappa", "Lambda", "Mu",
            "Nu",    "Xi",   "Omicron", "Pi",  "Rho",     nullptr, "Sigma", "Tau", "Upsilon", "Phi", "Chi",  "Psi",
            "Omega",
        };
        code = 0x391;
        for (const char* name : greek) {
            if (name) {
                n.insert(QString::fromLatin1(name), code);
                n.insert(QString::fromLatin1(name).toLower(), static_cast<char16_t>(code + 0x20));
            }
            ++code;
        }
        const std::pair<const char*, char16_t> others[] = {
            {"quot", u'"'},     {"amp", u'&'},      {"lt", u'<'},       {"gt", u'>'},       {"apos", u'\''},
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
            n.insert(QString::fromLatin1(name), value);
        return n;
    }();
    return kNamed;
}

} // namespace

QString htmlReference(QStringView name)
{
    if (name.startsWith(u'#')) {
        const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
        const QStringView digits = name.mid(hex ? 2 : 1);
        if (digits.isEmpty())
            return QString();
        bool ok = false;
        const uint code = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return QString();
        // As a browser reads it: what names no character is the replacement mark.
        const char32_t shown = code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
        return QString::fromUcs4(&shown, 1);
    }
    const auto& named = namedReferences();
    const auto found = named.constFind(name.toString());
    return found == named.constEnd() ? QString() : QString(QChar(*found));
}

QString htmlDecoded(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == u'&') {
            if (const qsizetype length = htmlReferenceLength(raw, i); length > 0) {
                const QString decoded = htmlReference(raw.mid(i + 1, length - 2));
                if (!decoded.isEmpty()) {
                    out += decoded;
                    i += length - 1;
                    continue;
                }
            }
        }
        out += raw.at(i);
    }
    return out;
}

} // namespace Vane
