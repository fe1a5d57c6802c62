#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The stored form of a shift rule: the row's Type names the kind and its Rule
// column holds the kind's parameters as one compact JSON object.
namespace ShiftRuleRecord {

enum class Kind { MinSumLevel, AllowTogether, EquivalentShifts, Unknown };

Kind kindFromText(const QString& type);
QString kindText(Kind kind);

// The parameters of one stored rule. Absent values (a rule never saved, an
// equivalent-shift null) read as 0, which names no shift.
struct Values {
    std::int64_t Shift1 = 0;
    std::int64_t Shift2 = 0;
    std::int64_t Shift3 = 0;
    std::int64_t MinSumLevel = 0;
    // False when the text is not an object holding the kind's keys as integers;
    // the values are then all 0.
    bool readable = true;
};

// An empty text is a rule without parameters yet, not an error.
Values decode(Kind kind, const QString& ruleText);

// True when the rule text, of whatever kind, names the shift in "Shift1",
// "Shift2" or "Shift3". A text that is not a JSON object names none.
bool namesShift(const QString& ruleText, std::int64_t shiftID);

QString encodeMinSumLevel(std::int64_t shift1, std::int64_t shift2, std::int64_t minSumLevel);
QString encodeAllowTogether(std::int64_t shift1, std::int64_t shift2);
// A missing value is written as null.
QString encodeEquivalentShifts(std::optional<std::int64_t> shift1, std::optional<std::int64_t> shift2,
                               std::optional<std::int64_t> shift3);

} // namespace ShiftRuleRecord
