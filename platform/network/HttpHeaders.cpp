/*
 * Looks up and edits a list of header lines by a linear search that ignores case, so the order of
 * the lines and any repeated names are kept.
 */
#include "platform/network/HttpHeaders.h"

#include <algorithm>

namespace Platform {

namespace {
bool named(const HttpHeaders::Line& line, const QByteArray& name)
{
    return line.first.compare(name, Qt::CaseInsensitive) == 0;
}
} // namespace

void HttpHeaders::set(const QByteArray& name, const QByteArray& value)
{
    for (Line& line : mLines) {
        if (named(line, name)) {
            // Only the value changes: the line keeps its place and the spelling of its name, and
            // later lines of the same name stay.
            line.second = value;
            return;
        }
    }
    mLines.append({name, value});
}

void HttpHeaders::remove(const QByteArray& name)
{
    // Takes out every line of that name, unlike set(), which touches only the first.
    mLines.erase(std::remove_if(mLines.begin(), mLines.end(), [&](const Line& line) { return named(line, name); }),
                 mLines.end());
}

bool HttpHeaders::contains(const QByteArray& name) const
{
    return std::any_of(mLines.begin(), mLines.end(), [&](const Line& line) { return named(line, name); });
}

QByteArray HttpHeaders::value(const QByteArray& name) const
{
    for (const Line& line : mLines) {
        if (named(line, name))
            return line.second;
    }
    return {};
}

QList<QByteArray> HttpHeaders::values(const QByteArray& name) const
{
    QList<QByteArray> found;
    for (const Line& line : mLines) {
        if (named(line, name))
            found.append(line.second);
    }
    return found;
}

} // namespace Platform
