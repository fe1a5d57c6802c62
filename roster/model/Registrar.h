#pragma once

#include "roster/model/DailyAllocation.h"
#include "roster/model/Records.h"

#include <QHash>

#include <memory>
#include <vector>

namespace Roster {

// One participating registrar of the current term. Its data is the very
// participant record held in CurrentTermRegistrars().
class Registrar : public std::enable_shared_from_this<Registrar> {
    struct Token {};

public:
    // Loads the registrar's leave clipped to the term and marks the leave and
    // "OFF" days. Use make(); without a term, the held term's row is read.
    static std::shared_ptr<Registrar> make(std::shared_ptr<ParticipantRecord> data, std::int64_t column,
                                           const TermRow& term);
    static std::shared_ptr<Registrar> make(std::shared_ptr<ParticipantRecord> data, std::int64_t column);
    Registrar(Token, std::shared_ptr<ParticipantRecord> data, std::int64_t column);

    std::int64_t ColumnIndex = 0;
    const std::shared_ptr<ParticipantRecord>& Data() const { return mData; }

    QString FirstName() const { return mData->FirstName(); }
    QString LastName() const { return mData->LastName(); }
    std::int64_t Level() const { return mData->Level(); }
    QString Notes() const { return mData->Notes(); }
    std::int64_t Reg_ID() const { return mData->Reg_ID(); }
    void setFirstName(const QString& v) { mData->setFirstName(v); }
    void setLastName(const QString& v) { mData->setLastName(v); }
    void setLevel(std::int64_t v) { mData->setLevel(v); }
    void setNotes(const QString& v) { mData->setNotes(v); }

    // "OFF" never replaces leave already on the day; an "OFF" mark is
    // recorded in the term leave and saves the participants.
    void AllocateLeave(const QDate& day, const QString& kind);
    bool OnLeave(const QDate& day);
    // The Leave-table kind on that date, or "".
    QString LeaveType(const QString& sqlDate) const;
    QString FullName() const;
    // Levels outside 1-5 take part in every shift.
    bool IsParticipantIn(const Shift& shift) const;

    // The day's allocation, made and stored when missing.
    std::shared_ptr<DailyAllocation> Allocation(const QDate& day);
    void setAllocation(const QDate& day, std::shared_ptr<DailyAllocation> allocation);
    // Julian day -> allocation, for the days touched so far.
    const QHash<qint64, std::shared_ptr<DailyAllocation>>& Allocations() const { return mAllocations; }

    // Places the shift on the day and records this registrar in the daily
    // roster; nothing when the shift does not apply that day. No placement check.
    void AllocateShift(const QDate& day, const Shift& shift);
    // Clears "OFF" leave and both slots, and frees any other slot of the day's
    // roster that still names the registrar; the removed ids, ordinary hours first.
    std::vector<std::int64_t> ClearAllocations(const QDate& day);
    double TotalAllocations(const Shift& shift) const;

    // The placement check. `message` receives the refusal text, if the refusal
    // has one; it is never cleared.
    bool CanAcceptShift(const QDate& day, const Shift& shift, bool asBlock, bool checkRules);
    bool CanAcceptShift(const QDate& day, const Shift& shift, bool asBlock, bool checkRules, QString& message);

private:
    void LoadLeave(const TermRow& term);
    void freeHiddenSlots(const QDate& day, std::vector<std::int64_t>& removed);

    std::shared_ptr<ParticipantRecord> mData;
    QHash<qint64, std::shared_ptr<DailyAllocation>> mAllocations;
};

} // namespace Roster
