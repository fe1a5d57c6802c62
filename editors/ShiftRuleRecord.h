#pragma once

#include "roster/model/ShiftRules.h"

#include <QString>

#include <cstdint>
#include <optional>

// The stored form of a shift rule: the row's Type names the kind and its Rule
// column holds the kind's parameters as one compact JSON object. It is read
// as the roster model reads it, so the page and the roster agree on which
// rules are spoiled.
namespace ShiftRuleRecord {

using Kind = Roster::RuleKind;

// Letter case ignored, as the roster model reads the kind.
inline Kind kindFromText(const QString& type) { return Roster::RuleKindOf(type); }
QString kindText(Kind kind);

// The parameters of one stored rule. A value that could not be read, a rule
// never saved and an equivalent-shift null read as 0, which names no shift.
struct Values {
    Roster::RuleParameters stored;
    // False when the text does not hold the kind's values; an empty text is
    // a rule without parameters yet, not an error.
    bool readable = true;

    std::int64_t Shift1() const { return stored.Shift1.value_or(0); }
    std::int64_t Shift2() const { return stored.Shift2.value_or(0); }
    std::int64_t Shift3() const { return stored.Shift3.value_or(0); }
    std::int64_t MinSumLevel() const { return stored.MinSumLevel.value_or(0); }
};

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
