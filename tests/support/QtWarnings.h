#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

// Every warning, critical and fatal line Qt prints while alive; other
// messages go on to the handler that was installed before.
class QtWarnings {
public:
    QtWarnings()
    {
        sSelf = this;
        mPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (sSelf && type != QtDebugMsg && type != QtInfoMsg)
                sSelf->mLines.append(text);
            else if (sSelf && sSelf->mPrevious)
                sSelf->mPrevious(type, context, text);
        });
    }
    ~QtWarnings()
    {
        qInstallMessageHandler(mPrevious);
        sSelf = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    const QStringList& lines() const { return mLines; }

private:
    static inline QtWarnings* sSelf = nullptr;
    QStringList mLines;
    QtMessageHandler mPrevious = nullptr;
};

} // namespace TestSupport
