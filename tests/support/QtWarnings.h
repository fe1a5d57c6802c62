#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

// Every warning, critical and fatal line Qt prints while alive (or only
// those of the categories that start with `categories`); other messages go
// on to the handler that was installed before.
class QtWarnings {
public:
    explicit QtWarnings(const char* categories = "") : mCategories(categories)
    {
        sSelf = this;
        mPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            const bool counted = sSelf && type != QtDebugMsg && type != QtInfoMsg
                && QByteArray(context.category ? context.category : "").startsWith(sSelf->mCategories);
            if (counted)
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
    QByteArray mCategories;
    QStringList mLines;
    QtMessageHandler mPrevious = nullptr;
};

} // namespace TestSupport
