#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

namespace TestSupport {

// Where the caret stands at each position of the text, laid out left to right
// on one line as a label or a list cell lays it out.
inline QList<qreal> caretXs(const QString& text, const QList<int>& positions)
{
    QTextLayout layout(text, QFont(QStringLiteral("DejaVu Sans"), 12));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    QList<qreal> xs;
    for (const int p : positions)
        xs << line.cursorToX(p);
    return xs;
}

// Whether the caret moves right from each given position to the next.
inline bool readsInOrder(const QString& text, const QList<int>& positions)
{
    const QList<qreal> xs = caretXs(text, positions);
    for (int i = 1; i < xs.size(); ++i)
        if (!(xs[i - 1] < xs[i]))
            return false;
    return true;
}

} // namespace TestSupport
