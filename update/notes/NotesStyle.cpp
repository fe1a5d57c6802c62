/*
 * Turns the text of a style attribute into a few optional properties. Read cuts the text into
 * declarations in one pass and hands each value to Colour, weight or Alignment, or matches its
 * keywords itself. A value that isn't understood leaves its field as it was, so an unset field
 * means the page said nothing usable, which differs from an explicit false. When a property is
 * repeated, the last readable value stands.
 */
#include "update/notes/NotesStyle.h"

namespace Vane {

namespace {

// A keyword, a colour name or a number: short and plain.
constexpr qsizetype kMaxValue = 32;

bool is(QStringView value, const char* keyword)
{
    return value.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

std::optional<bool> weight(QStringView value)
{
    // The relative keywords count as absolute ones, since the parent's weight isn't known here.
    if (is(value, "bold") || is(value, "bolder"))
        return true;
    if (is(value, "normal") || is(value, "lighter"))
        return false;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < 1 || number > 1000)
        return std::nullopt;
    // 600 gives true and 500 gives false; 0 or 1001 has already been turned away as no weight at
    // all.
    return number >= 600;
}

} // namespace

std::optional<QRgb> NotesStyle::Colour(QStringView value)
{
    const QStringView v = value.trimmed();
    if (v.isEmpty() || v.size() > kMaxValue)
        return std::nullopt;
    if (v.startsWith(u'#')) {
        // Counting the '#', 4 is #rgb and 7 is #rrggbb; QColor would also read longer forms, one
        // of them with alpha.
        if (v.size() != 4 && v.size() != 7)
            return std::nullopt;
    } else {
        // Only ASCII letters pass, so rgb(1,2,3) or a background of several words gives no colour.
        for (const QChar c : v)
            if (!(c.isLetter() && c.unicode() < 128))
                return std::nullopt;
    }
    const QColor colour = QColor::fromString(v);
    // The name "transparent" is valid to QColor but has alpha 0, so it sets nothing.
    if (!colour.isValid() || colour.alpha() == 0)
        return std::nullopt;
    return colour.rgb();
}

std::optional<Qt::Alignment> NotesStyle::Alignment(QStringView keyword)
{
    const QStringView k = keyword.trimmed();
    // Without AlignAbsolute, Qt swaps left and right in right-to-left text.
    if (is(k, "left"))
        return Qt::AlignLeft | Qt::AlignAbsolute;
    if (is(k, "right"))
        return Qt::AlignRight | Qt::AlignAbsolute;
    if (is(k, "center") || is(k, "middle"))
        return Qt::AlignHCenter;
    if (is(k, "justify"))
        return Qt::AlignJustify;
    return std::nullopt;
}

NotesStyle NotesStyle::Read(QStringView declarations)
{
    NotesStyle style;
    qsizetype from = 0;
    while (from < declarations.size()) {
        qsizetype end = declarations.indexOf(u';', from);
        if (end < 0)
            end = declarations.size();
        const QStringView declaration = declarations.mid(from, end - from);
        // Moved on before any continue below, so a skipped declaration can't stall the loop.
        from = end + 1;
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView name = declaration.left(colon).trimmed();
        QStringView value = declaration.mid(colon + 1).trimmed();
        // The mark is 10 characters long; it goes before the length check, which then measures the
        // value alone.
        if (value.endsWith(QLatin1String("!important"), Qt::CaseInsensitive))
            value = value.chopped(10).trimmed();
        if (value.size() > kMaxValue)
            continue;
        if (is(name, "color")) {
            if (const auto c = Colour(value))
                style.colour = c;
        } else if (is(name, "background-color") || is(name, "background")) {
            if (const auto c = Colour(value))
                style.background = c;
        } else if (is(name, "font-weight")) {
            if (const auto b = weight(value))
                style.bold = b;
        } else if (is(name, "font-style")) {
            if (is(value, "italic") || is(value, "oblique"))
                style.italic = true;
            else if (is(value, "normal"))
                style.italic = false;
        } else if (is(name, "text-decoration") || is(name, "text-decoration-line")) {
            // Clears both lines, while a value such as "underline" sets its own and leaves the
            // other as it was.
            if (is(value, "none")) {
                style.underline = false;
                style.strike = false;
            }
            for (const QStringView word : value.split(u' ', Qt::SkipEmptyParts)) {
                if (is(word, "underline"))
                    style.underline = true;
                else if (is(word, "line-through"))
                    style.strike = true;
            }
        } else if (is(name, "text-align")) {
            if (const auto a = Alignment(value))
                style.alignment = a;
        }
    }
    return style;
}

} // namespace Vane
