#pragma once

#include <QHash>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace Roster {

struct MinSumLevelRule {
    std::int64_t Rule_ID = 0, Shift1 = 0, Shift2 = 0, MinSumLevel = 0;
};
struct AllowTogetherRule {
    std::int64_t Rule_ID = 0, Shift1 = 0, Shift2 = 0;
};
struct EquivalentShiftsRule {
    std::int64_t Rule_ID = 0, Shift1 = 0, Shift2 = 0, Shift3 = 0;
};

// The saved rules of the three kinds, each list in ascending Rule_ID.
struct ShiftRules {
    std::vector<MinSumLevelRule> MinSumLevel;
    std::vector<AllowTogetherRule> AllowTogether;
    std::vector<EquivalentShiftsRule> EquivalentShifts;
};

// Read from the document on every call. One broken rule of a known kind makes
// the whole read fail (JSONException, IllegalCastException, KeyNotFoundException).
ShiftRules ShiftRuleDict();

// The minimum-seniority rules arranged by shift: each shift's partners (one
// entry per rule naming the pair) and the minimum of each ordered pair, the
// rule with the higher Rule_ID winning.
class MinSumLevelMap {
public:
    bool HasShift(std::int64_t shiftID) const { return mPartners.contains(shiftID); }
    // Empty for a shift without rules.
    const std::vector<std::int64_t>& Partners(std::int64_t shiftID) const;
    bool HasPair(std::int64_t a, std::int64_t b) const { return mPairs.contains({a, b}); }
    // KeyNotFoundException for a pair no rule names.
    std::int64_t PairMinimum(std::int64_t a, std::int64_t b) const;
    bool isEmpty() const { return mPartners.isEmpty(); }
    // "a:b", the pair's key in the text form.
    static QString PairKey(std::int64_t a, std::int64_t b);

    void addRule(std::int64_t a, std::int64_t b, std::int64_t minimum);

private:
    QHash<std::int64_t, std::vector<std::int64_t>> mPartners;
    QHash<QPair<std::int64_t, std::int64_t>, std::int64_t> mPairs;
};

// Built on first read and kept until dropped or the document is replaced. The
// map is stored only when the rules were read: a failed read leaves nothing
// cached, so the next read tries again.
std::shared_ptr<const MinSumLevelMap> MinSumLevelDict();
void setMinSumLevelDict(std::shared_ptr<const MinSumLevelMap> map);

} // namespace Roster
