#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <utility>

namespace Platform {

// HTTP header lines in the order they were set or received; names are
// compared without regard to case.
class HttpHeaders {
public:
    using Line = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    explicit HttpHeaders(QList<Line> lines) : mLines(std::move(lines)) {}

    // Replaces the first line of that name, or adds one.
    void set(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);
    void clear() { mLines.clear(); }

    bool contains(const QByteArray& name) const;
    // The first line's value; empty when there is none.
    QByteArray value(const QByteArray& name) const;
    // Every value of that name, in order (a header may come more than once).
    QList<QByteArray> values(const QByteArray& name) const;

    const QList<Line>& lines() const { return mLines; }
    bool isEmpty() const { return mLines.isEmpty(); }
    qsizetype size() const { return mLines.size(); }

private:
    QList<Line> mLines;
};

} // namespace Platform
