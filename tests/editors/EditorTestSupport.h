/*
 * Gives the editor tests their shared tools: recorders that listen through a process-wide hook
 * while they live, clicks sent straight to a widget, and the text a page is expected to show for a
 * stored value. The recorders install their hook on construction and take it away on destruction,
 * so two of the same kind must not overlap.
 */
#pragma once

#include "core/Module_Database.h"
#include "platform/Conventions.h"
#include "platform/Services.h"
#include "tests/support/Fixtures.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable failures: invisible characters (isolates, overrides) as <U+XXXX>.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"';
    // Goes by code points, not UTF-16 units, so a character outside the basic plane prints as one
    // <U+1F600> instead of two surrogates.
    for (const uint c : text.toUcs4()) {
        if (c >= 0x20 && c < 0x7F)
            *os << char(c);
        else
            *os << "<U+" << QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')).toStdString() << '>';
    }
    *os << '"';
}

namespace EditorTesting {

// Exceptions that reached the application's unhandled-exception event.
class UnhandledRecorder {
public:
    UnhandledRecorder()
    {
        // The handler shares ownership of the list and does not refer to the recorder itself.
        auto list = mMessages;
        Platform::setUnhandledExceptionHandler([list](const RuntimeException& e) {
            *list << e.Message();
            return true;
        });
    }
    // Clears the handler; one set before the recorder is not restored.
    ~UnhandledRecorder() { Platform::setUnhandledExceptionHandler(nullptr); }
    const QStringList& messages() const { return *mMessages; }

private:
    std::shared_ptr<QStringList> mMessages = std::make_shared<QStringList>();
};

// What the database debug log receives while it lives.
class DatabaseLogRecorder {
public:
    DatabaseLogRecorder()
    {
        // Qt takes a plain function as message handler, so the handler finds the list through a
        // static pointer, which must be set before it is installed.
        sLines = &mLines;
        QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.database.debug=true"));
        mPrevious = qInstallMessageHandler(&DatabaseLogRecorder::handle);
    }
    ~DatabaseLogRecorder()
    {
        qInstallMessageHandler(mPrevious);
        QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.database.debug=false"));
        sLines = nullptr;
    }
    const QStringList& lines() const { return mLines; }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Messages of other categories are dropped, not passed on to the previous handler.
        if (sLines && context.category && QByteArray(context.category) == "kestrovane.database")
            *sLines << message;
    }
    static inline QStringList* sLines = nullptr;
    QStringList mLines;
    QtMessageHandler mPrevious = nullptr;
};

inline void mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

inline void click(QWidget* target, QPoint pos)
{
    mouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    // On release the button is no longer among those held, as Qt reports it for a real mouse.
    mouse(target, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// A document's text as the pages show it: isolated, so it cannot reorder the
// text around it; an empty text shows nothing.
inline QString shown(const QString& text)
{
    return text.isEmpty() ? QString() : Platform::isolatedName(text);
}

inline QString shownFullName(const QString& last, const QString& first)
{
    return shown(last) + QStringLiteral(", ") + shown(first);
}

inline long long count(const QString& sql)
{
    // Reads the first cell of the first row, so the query must return one, as count(*) without
    // grouping does.
    return Module_Database::db().SelectSQL(sql)[0].at(0).toInteger();
}

} // namespace EditorTesting
