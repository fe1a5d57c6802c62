/*
 * Fits a plain-text message into a box and paints the lines that come out. A new message, a resize
 * or a font change goes through the same refit, which wraps the text, keeps the lines and sets the
 * tooltip when something was cut. Painting draws the kept lines; the text they were made from is
 * kept beside them, so a text that came by another way is noticed.
 */
#include "update/window/MessageLabel.h"

#include "platform/widgets/ShownText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace Vane {

MessageLabel::MessageLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void MessageLabel::setMessage(const QString& text)
{
    setText(text);
    refit();
}

// Works from its arguments alone, with no widget needed. An empty text or a box without width
// gives no lines and `cut` false.
QStringList MessageLabel::FittedLines(const QString& text, const QFont& font, const QSize& size, bool* cut)
{
    if (cut)
        *cut = false;
    QString flow = text;
    // The pair goes first: replaced one by one, "\r\n" would become two separators and show an
    // empty line.
    flow.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    flow.replace(QLatin1Char('\n'), QChar::LineSeparator);
    flow.replace(QLatin1Char('\r'), QChar::LineSeparator);
    if (flow.isEmpty() || size.width() <= 0)
        return {};

    const QFontMetrics metrics(font);
    const int width = size.width();
    // At least one line, even in a box lower than a line.
    const int room = std::max(1, size.height() / std::max(1, metrics.lineSpacing()));

    QTextLayout layout(flow, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<qsizetype, qsizetype>> spans;
    layout.beginLayout();
    // A box 30 high with a line spacing of 14 has room for 2 lines, so the loop ends at the third.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
        // One line more than fits is enough to know the text goes on.
        if (spans.size() > room)
            break;
    }
    layout.endLayout();

    auto lineText = [&flow](qsizetype start, qsizetype length) {
        QString piece = flow.mid(start, length);
        piece.remove(QChar::LineSeparator);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        return piece;
    };
    QStringList lines;
    if (spans.size() <= room) {
        for (const auto& [start, length] : spans)
            lines.append(lineText(start, length));
        return lines;
    }
    for (int i = 0; i < room - 1; ++i)
        lines.append(lineText(spans.at(i).first, spans.at(i).second));
    // The last line is made from all the remaining text, not from its wrapped piece, which would
    // already fit the width and get no ellipsis.
    QString rest = flow.mid(spans.at(room - 1).first);
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    lines.append(metrics.elidedText(rest.simplified(), Qt::ElideRight, width));
    if (cut)
        *cut = true;
    return lines;
}

void MessageLabel::refit()
{
    bool cut = false;
    mFittedText = text();
    mLines = FittedLines(mFittedText, font(), contentsRect().size(), &cut);
    setToolTip(cut ? Platform::toolTipText(mFittedText) : QString());
    update();
}

void MessageLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void MessageLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refit();
}

void MessageLabel::paintEvent(QPaintEvent*)
{
    // A text set through the plain setText is fitted here, late but whole.
    if (text() != mFittedText)
        refit();
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect box = contentsRect();
    const int step = QFontMetrics(font()).lineSpacing();
    int y = box.top();
    for (const QString& line : std::as_const(mLines)) {
        painter.drawText(QRect(box.left(), y, box.width(), step), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         line);
        // The same line spacing that FittedLines divided the height by.
        y += step;
    }
}

} // namespace Vane
