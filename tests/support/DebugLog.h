/*
 * Captures log messages in a list for as long as a DebugLog lives, by switching on debug
 * categories and replacing Qt's message handler.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Every debug line of the program while alive.
class DebugLog {
public:
    DebugLog()
    {
        sLines = &mLines;
        QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.*.debug=true"));
        // A plain function pointer cannot capture `this`, hence the static sLines. The type is
        // ignored, so warnings are kept too, and nothing is passed on to the previous handler.
        mPrevious = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (sLines)
                sLines->append(text);
        });
    }
    ~DebugLog()
    {
        qInstallMessageHandler(mPrevious);
        sLines = nullptr;
        QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.*.debug=false"));
    }
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    const QStringList& lines() const { return mLines; }

private:
    static inline QStringList* sLines = nullptr;
    QStringList mLines;
    QtMessageHandler mPrevious = nullptr;
};

} // namespace TestSupport
