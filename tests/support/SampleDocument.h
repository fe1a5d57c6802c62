#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class SQLiteDatabase;

// Fills the open document with sample rows using plain SQL, so any test suite
// (and the benchmarks) can build the document it needs.
namespace TestSupport {

struct ShiftSpec {
    QString name;
    QString shortName;
    std::int64_t type = 496;
    std::int64_t blockStartDay = 0;
    std::int64_t duration = 1;
    std::int64_t blockDaysPre = 0;
    std::int64_t blockDaysPost = 0;
    std::int64_t participants = 31;
    QString shiftTime;
};

class SampleDocument {
public:
    // Works on whatever document is open at each call.
    SampleDocument() = default;
    explicit SampleDocument(SQLiteDatabase& db) : mDb(&db) {}

    // A null `notes` is stored as NULL.
    std::int64_t addRegistrar(const QString& lastName, const QString& firstName, int level,
                              const QString& transition = QStringLiteral("start"), const QString& notes = QString());
    std::int64_t addLeave(std::int64_t regID, const QString& type, const QString& start, const QString& end);
    std::int64_t addShift(const ShiftSpec& request);
    // A null `rule` is stored as NULL.
    std::int64_t addRule(const QString& type, const QString& rule);
    std::int64_t addMinSumLevelRule(std::int64_t shift1, std::int64_t shift2, int minimum);
    std::int64_t addAllowTogetherRule(std::int64_t shift1, std::int64_t shift2);
    // 0 for an unchosen shift, stored as JSON null.
    std::int64_t addEquivalentShiftsRule(std::int64_t shift1, std::int64_t shift2, std::int64_t shift3 = 0);
    std::int64_t addHoliday(const QString& sqlDate, const QString& name);
    // A term row without a roster.
    std::int64_t addTerm(int year, int termNo, const QString& start, const QString& end);

private:
    SQLiteDatabase& db() const;
    SQLiteDatabase* mDb = nullptr;
};

// The benchmark term: 91 days (2024-01-01 to 2024-03-31), 40 registrars of
// levels 1-5 with some leave, 20 shifts of the five kinds (weekend and night
// shifts in blocks), a few rules and holidays. The term has no roster yet.
struct GeneratedTerm {
    std::int64_t termID = 0;
    std::vector<std::int64_t> regIDs;
    std::vector<std::int64_t> shiftIDs;
};
GeneratedTerm generateLargeTerm(SampleDocument& doc);

} // namespace TestSupport
