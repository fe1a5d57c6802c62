#include "roster/grid/RosterListBox.h"

#include "platform/Conventions.h"
#include "roster/model/ShiftRules.h"

using Roster::CellMarker;

QStringList RosterListBox::ValidateRoster()
{
    const auto roster = Roster::CurrentTermDailyRoster();
    if (!roster)
        throw NilObjectException(QStringLiteral("No daily roster is loaded"));
    const auto rules = Roster::MinSumLevelDict();
    const auto& termShifts = Roster::CurrentTermShiftIndices();
    const QString& lineEnd = Platform::kLineEnd;

    // Names come from the document: each one isolated, so none can turn
    // the report's own words around.
    const auto shown = [](const QString& name) { return Platform::isolatedName(name); };
    // A rule that cannot be read is left out of the check, and said so first.
    QStringList lines = Roster::SpoiledRuleNotice();
    std::vector<ValidationError> errors;
    int dayCounter = 0;
    for (int i = 0; i < roster->Count(); ++i, ++dayCounter) {
        const Roster::DailyRosterEntry entry = roster->entry(i);
        if (entry.ShiftAllocations.empty())
            continue;
        const QDate date = entry.DateTimeValue();
        const QString dateText = entry.ShortDate() + QLatin1Char(' ');
        for (const Roster::ShiftAllocation& slot : entry.ShiftAllocations) {
            const Roster::Shift shift = slot.Shift();
            if (!shift.IsActiveOnDate(date))
                continue;
            const auto registrar = slot.AllocatedReg();
            if (!registrar) {
                lines << dateText + shown(shift.Name()) + QStringLiteral(" shift unallocated");
                continue;
            }
            const int column = static_cast<int>(registrar->ColumnIndex);
            if (!registrar->IsParticipantIn(shift)) {
                const QString message = QStringLiteral("Year ") + QString::number(registrar->Level())
                    + QStringLiteral(" Regs do not participate in ") + shown(shift.Name()) + QStringLiteral(" shifts");
                errors.push_back({date, dayCounter, registrar, column, message});
                lines << dateText + shown(registrar->LastName()) + QStringLiteral(", ") + shown(registrar->FirstName())
                        + QStringLiteral(": ") + message;
            }
            const std::int64_t id = shift.Shift_ID();
            if (!rules || !rules->HasShift(id))
                continue;
            for (const std::int64_t partnerID : rules->Partners(id)) {
                const std::int64_t minimum = rules->PairMinimum(id, partnerID);
                // A rule partner the term has no slot for (made after the
                // term's roster) has nobody on the day.
                if (!termShifts.contains(partnerID))
                    continue;
                const Roster::Shift partner(partnerID);
                const auto other = roster->ShiftAssignment(date, partner);
                if (!other || registrar->Level() + other->Level() >= minimum)
                    continue;
                const QString message = QStringLiteral("Minimum seniority conflict") + lineEnd + shown(shift.Name())
                    + QStringLiteral(" and ") + shown(partner.Name()) + QStringLiteral(", minimum is ")
                    + QString::number(minimum);
                errors.push_back({date, dayCounter, registrar, column, message});
                QString line = message;
                line.replace(line.indexOf(lineEnd), lineEnd.size(), QStringLiteral(": "));
                lines << dateText + line;
            }
        }
    }
    CreateCellValidationHighlights(errors);
    return lines;
}

void RosterListBox::CreateCellValidationHighlights(const std::vector<ValidationError>& errors)
{
    clearMarkers(MarkerHolder::Highlights);
    clearMarkers(MarkerHolder::Borders);
    clearTooltipMarkers();
    // A later record of the same cell replaces the fill, which takes the
    // earlier tooltip with it: the cell shows its last message.
    for (const ValidationError& e : errors) {
        putMarker(MarkerHolder::Highlights, e.Row, e.Column, CellMarker::MarkerTypes::Fill, kValidationErrorColor);
        addTooltipMarker(e.Row, e.Column, e.ErrorMessage);
    }
}
