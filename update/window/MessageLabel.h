#pragma once

#include <QLabel>
#include <QStringList>

namespace Vane {

// A label for a message of any length in a box of fixed size: the text wraps
// (a long address breaks anywhere), as many whole lines as fit are shown, the
// last of them ends in "…" when more follows, and the whole text is then the
// tooltip. text() is always the whole message.
class MessageLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MessageLabel(QWidget* parent = nullptr);

    void setMessage(const QString& text);

    // The lines that `text` shows in `size` with `font`; `cut` tells whether
    // the last one was shortened.
    static QStringList FittedLines(const QString& text, const QFont& font, const QSize& size, bool* cut = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString mFittedText;
    QStringList mLines;
};

} // namespace Vane
