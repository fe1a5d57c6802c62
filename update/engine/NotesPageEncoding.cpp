#include "update/engine/NotesPageEncoding.h"

#include <QHash>
#include <QStringDecoder>

#include <optional>
#include <set>
#include <utility>

namespace Vane {

namespace {

const QByteArray kUtf8 = QByteArrayLiteral("UTF-8");
const QByteArray kUtf16LE = QByteArrayLiteral("UTF-16LE");
const QByteArray kUtf16BE = QByteArrayLiteral("UTF-16BE");
const QByteArray kWindows1252 = QByteArrayLiteral("windows-1252");
const QByteArray kUserDefined = QByteArrayLiteral("x-user-defined");
const QByteArray kReplacement = QByteArrayLiteral("replacement");

// The bytes the Encoding standard and the HTML standard count as white space.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && isSpace(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isSpace(s.back()))
        s.chop(1);
    return s;
}

// Every label of the Encoding standard, by the encoding it names.
struct Labels {
    QHash<QByteArray, QByteArray> encodings;
    // A longer label names nothing and is not looked up.
    qsizetype longest = 0;
};

const Labels& labels()
{
    static const Labels kLabels = [] {
        // Each encoding and its labels, apart by spaces.
        const std::pair<const char*, const char*> encodings[] = {
            {"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
            {"IBM866", "866 cp866 csibm866 ibm866"},
            {"ISO-8859-2",
             "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 "
             "iso_8859-2:1987 l2 latin2"},
            {"ISO-8859-3",
             "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 "
             "iso_8859-3:1988 l3 latin3"},
            {"ISO-8859-4",
             "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 "
             "iso_8859-4:1988 l4 latin4"},
            {"ISO-8859-5",
             "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 "
             "iso_8859-5 iso_8859-5:1988"},
            {"ISO-8859-6",
             "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
             "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 "
             "iso_8859-6:1987"},
            {"ISO-8859-7",
             "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
             "iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
            {"ISO-8859-8",
             "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 "
             "iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual"},
            {"ISO-8859-8-I", "csiso88598i iso-8859-8-i logical"},
            {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
            {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
            {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
            {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
            {"ISO-8859-16", "iso-8859-16"},
            {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
            {"KOI8-U", "koi8-ru koi8-u"},
            {"macintosh", "csmacintosh mac macintosh x-mac-roman"},
            {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
            {"windows-1250", "cp1250 windows-1250 x-cp1250"},
            {"windows-1251", "cp1251 windows-1251 x-cp1251"},
            {"windows-1252",
             "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 "
             "iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 "
             "x-cp1252"},
            {"windows-1253", "cp1253 windows-1253 x-cp1253"},
            {"windows-1254",
             "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
             "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
            {"windows-1255", "cp1255 windows-1255 x-cp1255"},
            {"windows-1256", "cp1256 windows-1256 x-cp1256"},
            {"windows-1257", "cp1257 windows-1257 x-cp1257"},
            {"windows-1258", "cp1258 windows-1258 x-cp1258"},
            {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
            {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
            {"gb18030", "gb18030"},
            {"Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
            {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
            {"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
            {"Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
            {"EUC-KR",
             "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 "
             "ksc5601 ksc_5601 windows-949"},
            {"replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
            {"UTF-16BE", "unicodefffe utf-16be"},
            {"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
            {"x-user-defined", "x-user-defined"},
        };
        Labels table;
        for (const auto& [encoding, names] : encodings) {
            for (const QByteArray& label : QByteArray(names).split(' ')) {
                table.encodings.insert(label, QByteArray(encoding));
                table.longest = std::max(table.longest, label.size());
            }
        }
        return table;
    }();
    return kLabels;
}

const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Qt's decoders read the page in one piece: a character cut off at its end
// is a U+FFFD, and a byte-order mark after the page's own is a character.
constexpr QStringConverter::Flags kWholePage = QStringConverter::Flag::Stateless
    | QStringConverter::Flag::ConvertInitialBom;

// The Encoding standard's UTF-8 decoder: each byte that starts no character,
// and each sequence that breaks off, is one U+FFFD.
QString decodeUtf8(QByteArrayView bytes)
{
    // Qt's decoder reads whole UTF-8 alike, many times faster, and marks
    // every piece that is none with a U+FFFD.
    QStringDecoder qt(QStringConverter::Utf8, kWholePage);
    QString fast = qt.decode(bytes);
    if (!fast.contains(QChar(0xFFFD)))
        return fast;
    // No byte makes more than one UTF-16 unit.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    char32_t code = 0;
    int needed = 0;
    int seen = 0;
    uchar lower = 0x80;
    uchar upper = 0xBF;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<uchar>(bytes[i]);
        if (needed == 0) {
            ++i;
            if (b <= 0x7F) {
                *to++ = QChar(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                code = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                lower = b == 0xE0 ? 0xA0 : 0x80;
                upper = b == 0xED ? 0x9F : 0xBF;
                needed = 2;
                code = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                lower = b == 0xF0 ? 0x90 : 0x80;
                upper = b == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                code = b & 0x07;
            } else {
                *to++ = QChar(0xFFFD);
            }
            continue;
        }
        if (b < lower || b > upper) {
            // The sequence broke off; the byte is read again as a start.
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            *to++ = QChar(0xFFFD);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        code = (code << 6) | (b & 0x3F);
        if (++seen == needed) {
            for (const QChar unit : QChar::fromUcs4(code))
                *to++ = unit;
            needed = seen = 0;
        }
    }
    if (needed != 0)
        *to++ = QChar(0xFFFD);
    out.truncate(to - out.constData());
    return out;
}

// A single-byte encoding that `map` reads.
template <typename Map>
QString decodeBytes(QByteArrayView bytes, Map map)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char b : bytes)
        *to++ = QChar(map(static_cast<uchar>(b)));
    return out;
}

// What the platform's decoders call an encoding whose name they know otherwise,
// or whose superset is what the Encoding standard decodes.
QByteArray decoderName(const QByteArray& encoding)
{
    static const QHash<QByteArray, QByteArray> kDecoders = {
        {"GBK", "GB18030"},
        {"gb18030", "GB18030"},
        {"Big5", "Big5-HKSCS"},
        {"EUC-KR", "windows-949"},
        {"Shift_JIS", "windows-31j"},
        {"ISO-8859-8-I", "ISO-8859-8"},
    };
    return kDecoders.value(encoding, encoding);
}

QString decodeAs(const QByteArray& encoding, QByteArrayView bytes)
{
    if (encoding == kWindows1252)
        return decodeBytes(bytes, &NotesPageEncoding::Windows1252);
    if (encoding == kUserDefined)
        return decodeBytes(bytes, [](uchar b) { return b < 0x80 ? char16_t(b) : char16_t(0xF780 + b - 0x80); });
    // It stands for encodings that hide markup from a reader: the page is one mark.
    if (encoding == kReplacement)
        return bytes.isEmpty() ? QString() : QString(QChar(0xFFFD));
    if (encoding != kUtf8) {
        QStringDecoder decoder = encoding == kUtf16LE ? QStringDecoder(QStringConverter::Utf16LE, kWholePage)
            : encoding == kUtf16BE                    ? QStringDecoder(QStringConverter::Utf16BE, kWholePage)
                                                      : QStringDecoder(decoderName(encoding).constData(), kWholePage);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return decodeUtf8(bytes);
}

// The first bytes of the page, read as the HTML standard's prescan reads
// them, for a meta element that declares the page's encoding.
class Prescan {
public:
    explicit Prescan(QByteArrayView bytes)
        : mBytes(bytes.first(std::min(bytes.size(), NotesPageEncoding::kPrescanBytes)))
    {
    }

    QByteArray run()
    {
        while (mAt < mBytes.size()) {
            if (startsWith("<!--")) {
                // The comment's "-->" may share its dashes with "<!--".
                const qsizetype end = mBytes.indexOf("-->", mAt + 2);
                if (end < 0)
                    return {};
                mAt = end + 2;
            } else if (startsWith("<meta") && mAt + 5 < mBytes.size()
                       && (isSpace(mBytes[mAt + 5]) || mBytes[mAt + 5] == '/')) {
                mAt += 5;
                const std::optional<QByteArray> declared = meta();
                if (!declared)
                    return {};
                if (!declared->isEmpty())
                    return *declared;
            } else if (mBytes[mAt] == '<' && (isLetterAt(mAt + 1) || (byteAt(mAt + 1) == '/' && isLetterAt(mAt + 2)))) {
                while (mAt < mBytes.size() && !isSpace(mBytes[mAt]) && mBytes[mAt] != '>')
                    ++mAt;
                Attribute ignored;
                Got got = Got::Attribute;
                while (got == Got::Attribute)
                    got = attributeAt(ignored);
                if (got == Got::End)
                    return {};
            } else if (startsWith("<!") || startsWith("</") || startsWith("<?")) {
                const qsizetype end = mBytes.indexOf('>', mAt + 1);
                if (end < 0)
                    return {};
                mAt = end;
            }
            ++mAt;
        }
        return {};
    }

private:
    struct Attribute {
        QByteArray name;
        QByteArray value;
    };
    enum class Got { Attribute, None, End };

    char byteAt(qsizetype at) const { return at < mBytes.size() ? mBytes[at] : '\0'; }
    bool isLetterAt(qsizetype at) const
    {
        const char c = asciiLower(byteAt(at));
        return c >= 'a' && c <= 'z';
    }
    bool startsWith(QByteArrayView s) const
    {
        return mBytes.size() - mAt >= s.size() && mBytes.sliced(mAt, s.size()).compare(s, Qt::CaseInsensitive) == 0;
    }

    // The meta element's declaration: empty when it declares none, nullopt
    // when the bytes end inside it.
    std::optional<QByteArray> meta()
    {
        std::set<QByteArray> names;
        bool gotPragma = false;
        std::optional<bool> needPragma;
        std::optional<QByteArray> charset;
        Attribute a;
        for (;;) {
            const Got got = attributeAt(a);
            if (got == Got::End)
                return std::nullopt;
            if (got == Got::None)
                break;
            if (!names.insert(a.name).second)
                continue;
            if (a.name == "http-equiv") {
                gotPragma = gotPragma || a.value == "content-type";
            } else if (a.name == "content") {
                const QByteArray found = fromContent(a.value);
                if (!found.isEmpty() && !charset) {
                    charset = found;
                    needPragma = true;
                }
            } else if (a.name == "charset") {
                charset = NotesPageEncoding::ForLabel(a.value);
                needPragma = false;
            }
        }
        if (!needPragma || (*needPragma && !gotPragma) || !charset || charset->isEmpty())
            return QByteArray();
        // A page that could declare UTF-16 in bytes read one by one is no UTF-16.
        if (*charset == kUtf16LE || *charset == kUtf16BE)
            return kUtf8;
        if (*charset == kUserDefined)
            return kWindows1252;
        return charset;
    }

    // The charset a content="…" value names: "charset", white space, "=",
    // and a name, quoted or up to white space or ";".
    static QByteArray fromContent(QByteArrayView value)
    {
        for (qsizetype at = 0;;) {
            const qsizetype found = value.indexOf("charset", at);
            if (found < 0)
                return {};
            qsizetype i = found + 7;
            while (i < value.size() && isSpace(value[i]))
                ++i;
            if (i >= value.size() || value[i] != '=') {
                at = i;
                continue;
            }
            ++i;
            while (i < value.size() && isSpace(value[i]))
                ++i;
            if (i >= value.size())
                return {};
            if (value[i] == '"' || value[i] == '\'') {
                const qsizetype close = value.indexOf(value[i], i + 1);
                return close < 0 ? QByteArray() : NotesPageEncoding::ForLabel(value.sliced(i + 1, close - i - 1));
            }
            qsizetype end = i;
            while (end < value.size() && !isSpace(value[end]) && value[end] != ';')
                ++end;
            return NotesPageEncoding::ForLabel(value.sliced(i, end - i));
        }
    }

    // The prescan's "get an attribute": names and values in lower case.
    Got attributeAt(Attribute& a)
    {
        const qsizetype n = mBytes.size();
        while (mAt < n && (isSpace(mBytes[mAt]) || mBytes[mAt] == '/'))
            ++mAt;
        if (mAt >= n)
            return Got::End;
        if (mBytes[mAt] == '>')
            return Got::None;
        a.name.clear();
        a.value.clear();
        for (;; ++mAt) {
            if (mAt >= n)
                return Got::End;
            const char c = mBytes[mAt];
            if (c == '=' && !a.name.isEmpty())
                break;
            if (isSpace(c)) {
                while (mAt < n && isSpace(mBytes[mAt]))
                    ++mAt;
                if (mAt >= n)
                    return Got::End;
                if (mBytes[mAt] != '=')
                    return Got::Attribute;
                break;
            }
            if (c == '/' || c == '>')
                return Got::Attribute;
            a.name += asciiLower(c);
        }
        ++mAt; // past '='
        while (mAt < n && isSpace(mBytes[mAt]))
            ++mAt;
        if (mAt >= n)
            return Got::End;
        const char quote = mBytes[mAt];
        if (quote == '"' || quote == '\'') {
            for (++mAt; mAt < n; ++mAt) {
                if (mBytes[mAt] == quote) {
                    ++mAt;
                    return Got::Attribute;
                }
                a.value += asciiLower(mBytes[mAt]);
            }
            return Got::End;
        }
        if (quote == '>')
            return Got::Attribute;
        for (; mAt < n; ++mAt) {
            if (isSpace(mBytes[mAt]) || mBytes[mAt] == '>')
                return Got::Attribute;
            a.value += asciiLower(mBytes[mAt]);
        }
        return Got::End;
    }

    QByteArrayView mBytes;
    qsizetype mAt = 0;
};

struct Sniffed {
    QByteArray encoding;
    qsizetype markBytes = 0;
};

Sniffed sniff(const QByteArray& page, QByteArrayView contentType)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return {kUtf8, 3};
    if (page.startsWith("\xFE\xFF"))
        return {kUtf16BE, 2};
    if (page.startsWith("\xFF\xFE"))
        return {kUtf16LE, 2};
    if (QByteArray e = NotesPageEncoding::OfContentType(contentType); !e.isEmpty())
        return {e, 0};
    if (QByteArray e = NotesPageEncoding::Declared(page); !e.isEmpty())
        return {e, 0};
    return {kUtf8, 0};
}

} // namespace

QString NotesPageEncoding::Decode(const QByteArray& page, QByteArrayView contentType)
{
    const Sniffed s = sniff(page, contentType);
    return decodeAs(s.encoding, QByteArrayView(page).sliced(s.markBytes));
}

QByteArray NotesPageEncoding::Of(const QByteArray& page, QByteArrayView contentType)
{
    return sniff(page, contentType).encoding;
}

QByteArray NotesPageEncoding::ForLabel(QByteArrayView label)
{
    label = trimmed(label);
    if (label.isEmpty() || label.size() > labels().longest)
        return {};
    QByteArray key(label.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < label.size(); ++i)
        key[i] = asciiLower(label[i]);
    return labels().encodings.value(key);
}

QByteArray NotesPageEncoding::OfContentType(QByteArrayView type)
{
    // type/subtype; parameters after it, each after a ";", of which the
    // first charset counts.
    qsizetype at = type.indexOf(';');
    if (!trimmed(at < 0 ? type : type.first(at)).contains('/'))
        return {};
    const qsizetype n = type.size();
    while (at >= 0 && at < n) {
        ++at;
        while (at < n && isSpace(type[at]))
            ++at;
        const qsizetype nameStart = at;
        while (at < n && type[at] != ';' && type[at] != '=')
            ++at;
        if (at >= n || type[at] == ';')
            continue;
        const QByteArrayView name = type.sliced(nameStart, at - nameStart);
        ++at; // past '='
        QByteArray value;
        if (at < n && type[at] == '"') {
            for (++at; at < n && type[at] != '"'; ++at) {
                if (type[at] == '\\' && at + 1 < n)
                    ++at;
                value += type[at];
            }
            while (at < n && type[at] != ';')
                ++at;
        } else {
            const qsizetype valueStart = at;
            while (at < n && type[at] != ';')
                ++at;
            value = trimmed(type.sliced(valueStart, at - valueStart)).toByteArray();
        }
        // An empty value sets no parameter; a later one of the name may.
        if (!value.isEmpty() && name.compare("charset", Qt::CaseInsensitive) == 0)
            return ForLabel(value);
    }
    return {};
}

QByteArray NotesPageEncoding::Declared(QByteArrayView page)
{
    return Prescan(page).run();
}

char16_t NotesPageEncoding::Windows1252(uchar byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

} // namespace Vane
