#pragma once

#include "editors/HTTPContent.h"
#include "platform/Json.h"
#include "platform/network/UrlConnection.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace cc_PublicHolidays {
class cc_PublicHolidays;
}

// Fetches the national and then the local public holidays of the year chosen
// on the holiday page, each through its own modal request window, and adds
// the dates the document does not hold yet. Both lists are fetched and
// checked before anything is written; then one transaction stores them, so
// a cancel or any failure leaves the table as it was. Every outcome the user
// must know of is a message box; new rows refresh the page's list instead.
class PublicHolidayDownload {
public:
    // Date (yyyy-MM-dd) -> name; within one list the later element wins.
    using HolidayMap = std::map<QString, QString>;
    // Makes one request and waits for its outcome (the modal window by default).
    using Requester = std::function<std::shared_ptr<HTTPContent>(
        QWidget* parent, const QString& params, const QString& url, const QString& statusText,
        const Platform::UrlLimits& limits)>;

    explicit PublicHolidayDownload(cc_PublicHolidays::cc_PublicHolidays& page);

    void setLimits(const Platform::UrlLimits& limits) { mLimits = limits; }
    void setRequester(Requester requester) { mRequester = std::move(requester); }

    void run();

    // Reads the holidays of one answer into `into`. False with a reason (for
    // the debug log, never with values from the answer) when the answer is
    // not shaped as the service's holiday list.
    static bool readHolidays(const Platform::Json& answer, HolidayMap& into, QString* reason);
    // The name as stored: control and format characters (direction controls,
    // the zero-width space, tags) dropped but for the zero-width non-joiner and
    // joiner, white space trimmed. A holiday whose name is empty then is still
    // stored, by its date, with no name.
    static QString cleanName(const QString& name);
    // The stored date of an "iso" value: its first ten characters when they
    // are a real SQL date, alone or followed by "T" and a time; else empty.
    static QString isoDate(const QString& iso);

private:
    bool fetch(const QString& type, const QString& statusText, HolidayMap& into);
    void store(const HolidayMap& national, const HolidayMap& local);
    void tell(const QString& message) const;
    QString redacted(QString text) const;

    cc_PublicHolidays::cc_PublicHolidays& mPage;
    Platform::UrlLimits mLimits;
    Requester mRequester;
    QString mApiKey;
    QString mAddress;
};
