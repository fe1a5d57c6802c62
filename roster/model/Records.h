#pragma once

#include "platform/Exceptions.h"
#include "platform/Json.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Roster {

// Text that should be a date and is not.
KV_DECLARE_EXCEPTION(InvalidArgumentException, RuntimeException)
// A term's stored roster that does not have the shape the model needs; its
// message says what is wrong, for the user.
KV_DECLARE_EXCEPTION(DamagedRosterException, RuntimeException)
// A save whose term row is gone (deleted meanwhile): nothing was written.
KV_DECLARE_EXCEPTION(TermRowMissingException, KeyNotFoundException)
// A save refused because the term's stored roster is no longer the one the
// held term was read from or last wrote (another writer changed it): nothing
// was written; its message says so, for the user.
KV_DECLARE_EXCEPTION(StoredRosterChangedException, RuntimeException)

// An SQL date as a day; InvalidArgumentException for text that is not one.
QDate parseSQLDate(const QString& text);

// One row of Shifts, as the readers build it and as a term keeps it.
struct ShiftRecord {
    std::int64_t Shift_ID = 0;
    QString Name;
    QString ShortName;
    std::int64_t Type = 0;
    QString ShiftTime;
    std::int64_t BlockStartDay = 0;
    std::int64_t Duration = 0;
    std::int64_t BlockDaysPre = 0;
    std::int64_t BlockDaysPost = 0;
    std::int64_t Participants = 0;

    // The ten members in the stored order.
    Platform::Json toJson() const;
    // KeyNotFoundException without "Shift_ID"; other missing members read as 0 or "".
    static ShiftRecord fromJson(const Platform::Json& object);
};

// One row of Registrars (the identifier is the key of the reader's result).
struct RegistrarRow {
    QString LastName;
    QString FirstName;
    std::int64_t Level = 0;
    QString Transition;
    QString Notes;
};

// One row of Terms (the identifier is the key of the reader's result).
struct TermRow {
    std::int64_t Year = 0;
    std::int64_t TermNo = 0;
    QString StartDate;
    QString EndDate;
};

// A Leave row as loaded for a term, clipped to it.
struct LeaveRecord {
    QString StartSQLDate;
    QString EndSQLDate;
    QString Type;
};

// One participant of a term: an object of the term's Participants column.
// The registrar of that participant holds this very object as its data, so
// what it writes (term leave, leave list) is what the next save stores. The
// members are written back in the order they had, unknown members included.
class ParticipantRecord {
public:
    // A participant made at term creation from a Registrars row.
    static std::shared_ptr<ParticipantRecord> fromRegistrar(std::int64_t regID, const RegistrarRow& row);
    // IllegalCastException when `object` is not an object or "TermLeave" is not one.
    static std::shared_ptr<ParticipantRecord> fromJson(const Platform::Json& object);
    Platform::Json toJson() const;

    bool HasKey(const QString& key) const;

    QString LastName() const { return mLastName; }
    QString FirstName() const { return mFirstName; }
    std::int64_t Level() const { return mLevel; }
    QString Transition() const { return mTransition; }
    QString Notes() const { return mNotes; }
    // KeyNotFoundException when the record has no "Reg_ID".
    std::int64_t Reg_ID() const;

    void setLastName(const QString& v);
    void setFirstName(const QString& v);
    void setLevel(std::int64_t v);
    void setNotes(const QString& v);

    // SQL date -> leave text ("OFF"), in the order the days were marked.
    using TermLeaveList = std::vector<std::pair<QString, QString>>;
    bool HasTermLeave() const { return HasKey(QStringLiteral("TermLeave")); }
    // A copy; KeyNotFoundException when the record has no "TermLeave".
    TermLeaveList TermLeave() const;
    void ensureTermLeave();
    // Hashed by date: marking and clearing every day of a long term stays linear.
    void setTermLeaveDay(const QString& sqlDate, const QString& text);
    void removeTermLeaveDay(const QString& sqlDate);

    const std::vector<LeaveRecord>& Leave() const { return mLeave; }
    void setLeave(std::vector<LeaveRecord> leave);

private:
    void touch(const QString& key);

    std::vector<QString> mOrder;
    Platform::Json mExtra = Platform::Json::object();
    QString mLastName, mFirstName, mTransition, mNotes;
    std::int64_t mLevel = 0;
    std::int64_t mRegID = 0;
    // Removed days stay as gaps (an empty date) until they outnumber the
    // others, so a removal never shifts the days after it.
    TermLeaveList mTermLeave;
    QHash<QString, int> mTermLeaveIndex;
    int mTermLeaveGaps = 0;
    std::vector<LeaveRecord> mLeave;
};

// JSON helpers with the model's lenient reading: null reads as 0 or "".
std::int64_t jsonInteger(const Platform::Json& value);
QString jsonText(const Platform::Json& value);

} // namespace Roster
