/*
 * Downloads two holiday lists over HTTP, checks their JSON and inserts the dates the table lacks.
 * run() puts the settings into mApiKey and mAddress first, because fetch() builds its request from
 * them and redacted() searches messages for the key. Each fetch() hands its answer to
 * readHolidays(), which uses isoDate() and cleanName() to fill a map keyed by day; store() then
 * writes both maps. A step that fails has already shown its message, or stays silent after a
 * cancel, so run() simply returns.
 */
#include "editors/PublicHolidayDownload.h"

#include "controls/ProgramPopupMenu.h"
#include "core/Module_Database.h"
#include "core/Module_ErrorHandling.h"
#include "core/Module_Global.h"
#include "editors/HolidayServiceSettings.h"
#include "editors/ModalURLConnectionWindow.h"
#include "editors/cc_PublicHolidays.h"
#include "platform/Conventions.h"
#include "platform/Services.h"

namespace {

const QString kRetrievalError = QStringLiteral("There was an error retrieving information from Calendarific");
const QString kSavingError = QStringLiteral("There was an error saving data to the PublicHolidays table");
const QString kNothingNew = QStringLiteral("No new holidays found");
// The date is compared as text, so a stored date matches only in the yyyy-MM-dd form that
// isoDate() returns.
const QString kExists = QStringLiteral("SELECT PubHol_ID FROM PublicHolidays WHERE SQLDate = ?");
const QString kInsert = QStringLiteral("INSERT INTO PublicHolidays(SQLDate, Name) VALUES(?, ?)");

// The default requester. The window lives for this one call; the shared pointer lets the received
// content outlast it.
std::shared_ptr<HTTPContent> requestInWindow(QWidget* parent, const QString& params, const QString& url,
                                             const QString& statusText, const Platform::UrlLimits& limits)
{
    ModalURLConnectionWindow window(parent);
    window.setLimits(limits);
    return window.RequestData(QStringLiteral("GET"), params, url, statusText);
}

} // namespace

// The page is held by reference and must outlive this object. Limits and requester start with
// defaults that the setters can replace before run().
PublicHolidayDownload::PublicHolidayDownload(cc_PublicHolidays::cc_PublicHolidays& page)
    : mPage(page), mLimits(ModalURLConnectionWindow::defaultLimits()), mRequester(&requestInWindow)
{
}

void PublicHolidayDownload::run()
{
    const HolidayServiceSettings settings = HolidayServiceSettings::read();
    if (!settings.isUsable()) {
        tell(settings.problem());
        return;
    }
    mApiKey = settings.apiKey();
    mAddress = settings.requestAddress();

    // Two maps, not one: readHolidays() lets a later name replace an earlier one, so reading both
    // lists into a single map would let local names win over national ones.
    HolidayMap national;
    if (!fetch(QStringLiteral("national"), QStringLiteral("Retrieving national holidays..."), national))
        return;
    HolidayMap local;
    if (!fetch(QStringLiteral("local"), QStringLiteral("Retrieving local holidays..."), local))
        return;
    store(national, local);
}

bool PublicHolidayDownload::fetch(const QString& type, const QString& statusText, HolidayMap& into)
{
    // Read again for each request, as the year menu is the page's to change.
    const QString year = mPage.pum_Year()->currentText();
    // Names and values stand in the same order in the two lists, so a parameter added to one needs
    // its value at the same place in the other.
    const QString query = Module_Global::ParameterStringify(
        {QStringLiteral("api_key"), QStringLiteral("country"), QStringLiteral("location"), QStringLiteral("year"),
         QStringLiteral("type")},
        {mApiKey, QStringLiteral("au"), QStringLiteral("au-nsw"), year, type});

    const std::shared_ptr<HTTPContent> result = mRequester(mPage.window(), query, mAddress, statusText, mLimits);
    // No result, a pending one and a cancelled one all end the download without a message; the
    // other failures below say why.
    if (!result)
        return false;
    switch (result->Status) {
    case HTTPContent::Statuses::Pending:
    case HTTPContent::Statuses::Cancelled:
        return false;
    case HTTPContent::Statuses::Error:
        tell(QStringLiteral("An error occured. Error Code: ") + QString::number(result->ErrorCode) + QStringLiteral(". ")
             + result->ErrorMessage);
        return false;
    case HTTPContent::Statuses::ContentReceived:
        break;
    }
    // Received content may still be an error page, so the HTTP status is checked before the body
    // is read as JSON.
    if (result->HTTPStatus != 200) {
        tell(kRetrievalError + QStringLiteral(". ") + QStringLiteral("HTTP Status: ") + QString::number(result->HTTPStatus)
             + QStringLiteral(". Please try again later."));
        return false;
    }

    const QString text = QString::fromUtf8(result->Content);
    if (!Module_Global::IsValidJSON(text)) {
        tell(kRetrievalError + QLatin1Char('.'));
        return false;
    }
    QString reason;
    if (!readHolidays(Platform::parseJson(text), into, &reason)) {
        // A wrongly shaped answer is the service's fault, not the program's:
        // the user gets the message, the error reporter nothing.
        Module_ErrorHandling::LogReport(JSONException(QStringLiteral("The %1 holiday list: %2").arg(type, reason)),
                                        QString());
        tell(kRetrievalError);
        return false;
    }
    return true;
}

// Walks down from "response" to "holidays" to each element, checking a value's type before using
// it. The first mismatch ends the reading with its reason; `reason` may be null.
bool PublicHolidayDownload::readHolidays(const Platform::Json& answer, HolidayMap& into, QString* reason)
{
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!answer.is_object())
        return refuse(QStringLiteral("the answer is not an object"));
    const auto response = answer.find("response");
    if (response == answer.end() || !response->is_object())
        return refuse(QStringLiteral("\"response\" is not an object"));
    const auto holidays = response->find("holidays");
    if (holidays == response->end())
        return refuse(QStringLiteral("\"holidays\" is missing"));
    // A null list counts as an empty one: the answer is accepted and adds nothing. A missing
    // "holidays" key is refused instead.
    if (holidays->is_null())
        return true;
    if (!holidays->is_array())
        return refuse(QStringLiteral("\"holidays\" is not an array"));

    // Filled first and merged into `into` only after the last element has passed, so a refused
    // answer leaves the caller's map unchanged.
    HolidayMap read;
    int index = 0;
    for (const auto& element : *holidays) {
        const QString at = QStringLiteral("element %1").arg(index++);
        if (!element.is_object())
            return refuse(at + QStringLiteral(" is not an object"));
        const auto name = element.find("name");
        if (name == element.end() || !name->is_string())
            return refuse(at + QStringLiteral(" has no text \"name\""));
        const auto date = element.find("date");
        if (date == element.end() || !date->is_object())
            return refuse(at + QStringLiteral(" has no object \"date\""));
        const auto iso = date->find("iso");
        if (iso == date->end() || !iso->is_string())
            return refuse(at + QStringLiteral(" has no text \"date\".\"iso\""));
        // "2024-04-25" and "2024-04-25T00:00:00+10:00" both give the key "2024-04-25", so they
        // share one entry.
        const QString day = isoDate(Platform::jsonString(*iso));
        if (day.isEmpty())
            return refuse(at + QStringLiteral(" has an \"iso\" that is not a date"));
        // A name that was nothing but controls is still a holiday on that day:
        // it is kept without a name, unless the list names that day elsewhere.
        const QString cleaned = cleanName(Platform::jsonString(*name));
        // The lookup creates the day even if no name follows. Names "A", "" and "B" for one day
        // leave the entry at "A", "A" and then "B".
        QString& stored = read[day];
        if (!cleaned.isEmpty())
            stored = cleaned;
    }
    // The same rule applies to the merge: a nameless day is added if absent but does not erase a
    // name already in `into`.
    for (auto& [day, name] : read) {
        QString& stored = into[day];
        if (!name.isEmpty())
            stored = name;
    }
    return true;
}

// Filters first and trims second, because a dropped character can hide white space at an end: a
// direction mark followed by " Eid " becomes " Eid " and then "Eid".
QString PublicHolidayDownload::cleanName(const QString& name)
{
    // The zero-width non-joiner and joiner are part of how names are spelt in
    // Persian, the Indic scripts and others (and in emoji sequences).
    constexpr char32_t kZeroWidthNonJoiner = 0x200C;
    constexpr char32_t kZeroWidthJoiner = 0x200D;
    // By code point, so format characters beyond the first plane (tags) go too.
    QString kept;
    kept.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // Other_Format: direction marks, overrides and isolates, the zero-width
        // space, the byte-order mark, tags.
        const bool dropped = category == QChar::Other_Control
            || (category == QChar::Other_Format && c != kZeroWidthNonJoiner && c != kZeroWidthJoiner);
        if (!dropped)
            kept.append(QStringView(QChar::fromUcs4(c)));
    }
    // A joiner joins only what stands on both sides of it: at either end it is
    // as empty as white space, and a name of nothing else is no name.
    const auto blank = [](QChar c) {
        return c.isSpace() || c.unicode() == kZeroWidthNonJoiner || c.unicode() == kZeroWidthJoiner;
    };
    // The kept part is [first, end). For a name of blanks only, the first loop runs until first
    // equals end, and mid() gives an empty string.
    qsizetype first = 0;
    qsizetype end = kept.size();
    while (first < end && blank(kept.at(first)))
        ++first;
    while (end > first && blank(kept.at(end - 1)))
        --end;
    return kept.mid(first, end - first);
}

QString PublicHolidayDownload::isoDate(const QString& iso)
{
    // The length test comes first, so at(10) is read only when an eleventh character exists.
    // "2024-01-26 09:00" is refused, as a space stands where the "T" must be.
    if (iso.size() < 10 || (iso.size() > 10 && iso.at(10) != QLatin1Char('T')))
        return {};
    const QString day = iso.left(10);
    return Platform::fromSQLDate(day).isValid() ? day : QString();
}

void PublicHolidayDownload::store(const HolidayMap& national, const HolidayMap& local)
{
    int inserted = 0;
    try {
        SQLiteDatabase& db = Module_Database::db();
        // An exception from a statement leaves this block before commit(), so the inserts made so
        // far are not kept.
        SQLiteTransaction transaction(db);
        // National names win: a local holiday on a national date finds it
        // stored. A national day without a name takes the local one's.
        for (const HolidayMap* list : {&national, &local}) {
            for (const auto& [day, name] : *list) {
                // This also sees rows inserted earlier in the same transaction. A day in both
                // lists is inserted in the national pass and skipped in the local one; a row from
                // an earlier download keeps its name.
                if (!db.SelectSQL(kExists, {SqlValue(day)}).isEmpty())
                    continue;
                // Matters only in the national pass: in the local pass the entry found is the very
                // one being stored, so the fallback changes nothing.
                const auto named = local.find(day);
                const QString& stored = name.isEmpty() && named != local.end() ? named->second : name;
                db.ExecuteSQL(kInsert, {SqlValue(day), SqlValue(stored)});
                ++inserted;
            }
        }
        transaction.commit();
    } catch (const DatabaseException& e) {
        Module_ErrorHandling::LogReport(e, QString());
        tell(kSavingError);
        return;
    }
    // Reached only after the commit, so the refreshed list reads rows that are really stored.
    if (inserted == 0)
        tell(kNothingNew);
    else
        mPage.RefreshListbox();
}

// The one way to the message box for this class, so that a connection error quoting the request
// does not show the key.
void PublicHolidayDownload::tell(const QString& message) const
{
    Platform::dialogs().messageBox(redacted(message), mPage.window());
}

QString PublicHolidayDownload::redacted(QString text) const
{
    // The key is still empty when a first run() reports a settings problem. Replacing an empty
    // string would put the placeholder between all the characters of the message.
    if (!mApiKey.isEmpty())
        text.replace(mApiKey, QStringLiteral("[API key]"), Qt::CaseInsensitive);
    return text;
}
