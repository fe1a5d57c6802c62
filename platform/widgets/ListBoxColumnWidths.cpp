/*
 * Turns a comma-separated column text into one pixel width per column, in two passes over the
 * parsed entries. Columns the text doesn't reach keep the default entry of one share, and surplus
 * entries are ignored. The first pass fixes the pixel and percent columns and adds up what they
 * use. The second divides the remainder among the shares, which have no size until the fixed
 * widths are known.
 */
#include "platform/widgets/ListBoxColumnWidths.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

struct Entry {
    enum Kind { Pixels, Percent, Share } kind = Share;
    double value = 1.0;
};

Entry parseEntry(const QString& raw)
{
    const QString t = raw.trimmed();
    Entry e;
    if (t.isEmpty())
        return e;
    bool ok = false;
    if (t.endsWith(QLatin1Char('*'))) {
        const QString n = t.chopped(1).trimmed();
        const double w = n.isEmpty() ? 1.0 : n.toDouble(&ok);
        e.value = (n.isEmpty() || (ok && w >= 0 && std::isfinite(w))) ? w : 1.0;
        return e;
    }
    if (t.endsWith(QLatin1Char('%'))) {
        const double p = t.chopped(1).trimmed().toDouble(&ok);
        if (ok && p >= 0 && std::isfinite(p))
            return {Entry::Percent, p};
        return e;
    }
    const double px = t.toDouble(&ok);
    if (ok && px >= 0 && std::isfinite(px))
        return {Entry::Pixels, px};
    return e;
}

} // namespace

std::vector<int> columnWidthsFromText(const QString& text, int columnCount, int availableWidth)
{
    std::vector<int> widths(static_cast<std::size_t>(std::max(columnCount, 0)), 0);
    if (widths.empty())
        return widths;
    const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
    const int available = std::max(availableWidth, 0);

    std::vector<Entry> entries(widths.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i < static_cast<std::size_t>(parts.size()))
            entries[i] = parseEntry(parts[static_cast<qsizetype>(i)]);

    long long used = 0;
    double shares = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.kind == Entry::Pixels)
            widths[i] = static_cast<int>(std::lround(std::min(e.value, 1e7)));
        else if (e.kind == Entry::Percent)
            widths[i] = static_cast<int>(std::lround(available * std::min(e.value, 1e5) / 100.0));
        else {
            shares += e.value;
            continue;
        }
        used += widths[i];
    }
    // Fixed columns are not shrunk to fit: "50,*" in a width of 40 gives 50 and 0.
    const long long rest = std::max<long long>(0, available - used);
    // With no share column, or only "0*" ones, the division below would be by zero.
    if (shares <= 0 || rest == 0)
        return widths;

    long long given = 0;
    std::size_t lastShare = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != Entry::Share)
            continue;
        widths[i] = static_cast<int>(std::floor(rest * (entries[i].value / shares)));
        given += widths[i];
        if (entries[i].value > 0)
            lastShare = i;
    }
    // Shares were rounded down, so the last column with a positive weight takes the missing
    // pixels: "*,*,*" in 100 gives 33, 33, 34, and "*,*,0*" in 101 gives 50, 51, 0.
    widths[lastShare] += static_cast<int>(rest - given);
    return widths;
}

} // namespace Platform
