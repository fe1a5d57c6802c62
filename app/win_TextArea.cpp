/*
 * Builds a floating tool window around one read-only text box and lets a caller fill it. The
 * constructor sets up frame, box and default size; Initialize then swaps in the title and text and
 * resizes only if asked. Initialize writes through mInfo, a child widget that Qt deletes together
 * with the window.
 */
#include "app/win_TextArea.h"

#include "app/MainWindow.h"
#include "platform/widgets/Accessibility.h"

#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

// A tool window of the main window stays above it.
win_TextArea::win_TextArea()
    : QWidget(MainWindow::Existing(),
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMinMaxButtonsHint)
{
    setObjectName(QStringLiteral("win_TextArea"));
    // Closing destroys the object instead of hiding it, so a plain pointer a caller has kept
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(200, 150);
    setMaximumSize(32000, 32000);

    mInfo = new QTextEdit(this);
    mInfo->setObjectName(QStringLiteral("ta_Info"));
    mInfo->setReadOnly(true);
    mInfo->setTabChangesFocus(true);
    mInfo->setLineWrapMode(QTextEdit::WidgetWidth);
    mInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The validation report draws registrars' and shifts' names as isolated runs.
    Platform::readWithoutIsolates(mInfo);
    // Text and background are fixed as a pair, so a dark desktop theme can't put light text on
    // white.
    QPalette colours = mInfo->palette();
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Base, Qt::white);
    mInfo->setPalette(colours);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(mInfo);
    resize(600, 400);
}

win_TextArea::~win_TextArea() = default;

void win_TextArea::Initialize(const QString& title, const QString& text, std::int64_t width, std::int64_t height)
{
    setWindowTitle(title);
    // The text is read out by the window's title ("Help", "Validation Report").
    mInfo->setAccessibleName(title);
    mInfo->setPlainText(text);
    // On a fresh 600 x 400 window, a width of -1 and a height of 500 give 600 x 500; resize keeps
    // the result within the minimum and maximum set above.
    const int w = width != -1 ? static_cast<int>(width) : this->width();
    const int h = height != -1 ? static_cast<int>(height) : this->height();
    if (w != this->width() || h != this->height())
        resize(w, h);
}
