#pragma once

#include "roster/model/OrderedDict.h"
#include "roster/model/Records.h"

#include <cstdint>
#include <memory>

// Readers of the document's tables into keyed dictionaries, in identifier
// order (holidays: date order). The all-shifts and holiday results are
// cached until dropped, or until the document is replaced.
namespace Roster {

using ShiftTable = OrderedDict<std::int64_t, std::shared_ptr<const ShiftRecord>>;
using HolidayTable = OrderedDict<QString, QString>;
using RegistrarTable = OrderedDict<std::int64_t, RegistrarRow>;
using TermTable = OrderedDict<std::int64_t, TermRow>;

// 511: every shift, cached (the same object until dropped); 0: every kind but
// 497; any other value: the shifts of exactly that Type, new on every call.
std::shared_ptr<const ShiftTable> ShiftDict(std::int64_t filter);
// Drops the all-shifts cache (the shift page does this when it closes).
void DropShiftDictAll();

// SQL date -> holiday name, cached.
std::shared_ptr<const HolidayTable> PublicHolidayDict();
// Drops the holiday cache, whatever is passed (the value is never stored).
void setPublicHolidayDict(std::shared_ptr<const HolidayTable> ignored = nullptr);
bool isPublicHoliday(const QDate& date);

// Read anew on every call.
RegistrarTable RegistrarDict();
TermTable TermDict();

} // namespace Roster
