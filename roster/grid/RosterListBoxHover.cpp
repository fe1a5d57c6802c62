/*
 * Works out which rows the hovered cell stands for in the current mode and redraws two marker
 * layers over them: fills on the registrar columns that could take the active shift, and an
 * outline at the hovered column. SetRowFocus stores the rows in mFocusRows and the hovered row in
 * mFocusAnchorRow, then asks for the fills, then for the outline. That order matters, because in
 * Assign mode the outline's colour is read from the fills. Both drawing methods wipe their own
 * layer first, so an empty row list simply clears the display.
 */
#include "roster/grid/RosterListBox.h"

#include "platform/Log.h"

#include <QSet>

#include <utility>

using Roster::CellMarker;

// Rebuilds the focus from nothing on each call. In Assign mode the rows are the block around the
// hovered day, in Clear and Leave just the hovered row, in Select and Validation none. A row
// outside the grid gives anchor -1 and no rows.
void RosterListBox::SetRowFocus(int row, int column)
{
    qCDebug(lcGrid) << "RosterListBox.SetRowFocus";
    mFocusRows.clear();
    mFocusAnchorRow = row >= 0 && row < rowCount() ? row : -1;
    if (mFocusAnchorRow >= 0) {
        switch (mMode) {
        case Modes::Assign:
            // With no shift chosen there is no block to show.
            if (mActiveShift && mActiveShift->hasData()) {
                const std::int64_t n = mAssignShiftBlocks ? mActiveShift->Duration() : 1;
                // The result is used as the hovered day's zero-based place in its block; a
                // negative one leaves the focus empty. Hovering row 10 with a duration of 5 and
                // position 2 gives start 8 and rows 8 to 12.
                const int position = mActiveShift->BlockPosition(n, rowDate(row));
                if (position >= 0) {
                    const int start = row - position;
                    for (std::int64_t j = 0; j < n; ++j) {
                        const std::int64_t r = start + j;
                        // A block may overhang the grid: from row 1 at position 2 of five days,
                        // start is -1 and rows 0 to 3 remain.
                        if (r >= 0 && r <= lastRowIndex())
                            mFocusRows.push_back(static_cast<int>(r));
                    }
                }
            }
            break;
        case Modes::Clear:
        case Modes::Leave: mFocusRows.push_back(row); break;
        case Modes::Select:
        case Modes::Validation: break;
        }
    }
    try {
        CreateCellHighlightBlock(mFocusRows, column);
    } catch (const RuntimeException& e) {
        // Only a document that cannot be read gets here (locked, damaged):
        // the block shows without fills, and a click there says why.
        qCWarning(lcGrid) << "hover focus:" << e.Message();
        // With no fills left, the outline drawn next takes kOutlineColor in Assign mode.
        clearMarkers(MarkerHolder::Highlights);
    }
    CreateCellActiveBlock(mFocusRows, column);
}

void RosterListBox::CreateCellActiveBlock(const std::vector<int>& rows, int column)
{
    qCDebug(lcGrid) << "RosterListBox.CreateCellActiveBlock";
    // Cleared before the range test, so a column of -1 removes the old outline rather than leaving
    // it behind.
    clearMarkers(MarkerHolder::Borders);
    if (rows.empty() || column < 0 || column >= columnCount())
        return;
    Platform::Color color = kOutlineColor;
    switch (mMode) {
    case Modes::Assign:
        // A column is filled on every focused row or on none, so the first row answers for the
        // whole block.
        color = mHighlights.contains(rows.front(), column) ? kOutlineEligibleColor : kOutlineColor;
        break;
    case Modes::Clear: color = kOutlineClearColor; break;
    case Modes::Leave: color = kOutlineLeaveColor; break;
    case Modes::Select:
    case Modes::Validation: return;
    }
    using T = CellMarker::MarkerTypes;
    if (rows.size() == 1) {
        putMarker(MarkerHolder::Borders, rows.front(), column, T::Outline, color);
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Two rows give a top and a bottom piece; three or more put middle pieces between them. A
        // single row has to be handled before this, as it would get a top with no bottom.
        const T piece = i == 0 ? T::ColumnTop : i + 1 == rows.size() ? T::ColumnBottom : T::ColumnMiddle;
        putMarker(MarkerHolder::Borders, rows[i], column, piece, color);
    }
}

// Who could take the active shift on every focused day. Its own reading of
// the placement rules, tuned for being run on every hovered block: the rules
// are read once per call, registrars found ineligible are not tested again.
void RosterListBox::CreateCellHighlightBlock(const std::vector<int>& rows, int)
{
    qCDebug(lcGrid) << "RosterListBox.CreateCellHighlightBlock";
    clearMarkers(MarkerHolder::Highlights);
    if (rows.empty() || mMode != Modes::Assign || !mActiveShift || !mActiveShift->hasData())
        return;
    const Roster::Shift& shift = *mActiveShift;
    const std::int64_t id = shift.Shift_ID();
    const auto roster = Roster::CurrentTermDailyRoster();
    const auto& termIndices = Roster::CurrentTermShiftIndices();
    const auto own = termIndices.constFind(id);
    // A shift that is not one of the term's has no slot anyone could take.
    if (!roster || own == termIndices.constEnd())
        return;
    const size_t slotIndex = static_cast<size_t>(*own);

    const auto& registrars = Roster::mRegistrars();
    // The smaller of the two counts keeps m valid both as a registrar index and as a column. Each
    // column has one flag, which starts as eligible and is only ever turned off.
    const int count = std::min(static_cast<int>(registrars.size()), columnCount());
    std::vector<char> eligible(static_cast<size_t>(count), 1);

    // What the rules say, as read at the term's load: nothing is read here.
    if (!readHoverRules())
        return;
    // Shifts that may share a day with this one; if the set is empty, holding a shift of the other
    // kind rules a registrar out.
    const QSet<std::int64_t> together = mHoverAllowTogether->value(id);
    // Partner slot -> minimum level sum.
    std::vector<std::pair<size_t, std::int64_t>> seniority;
    if (mValidateRules && mHoverMinSumLevel && mHoverMinSumLevel->HasShift(id)) {
        // Partners without a slot in this term are dropped here, since the day loop finds their
        // holder by slot index.
        for (std::int64_t partner : mHoverMinSumLevel->Partners(id)) {
            const auto it = termIndices.constFind(partner);
            if (it != termIndices.constEnd())
                seniority.emplace_back(static_cast<size_t>(*it), mHoverMinSumLevel->PairMinimum(id, partner));
        }
    }
    auto allowedWith = [&](std::int64_t other) { return together.contains(other); };
    const auto& regIndices = Roster::CurrentTermRegIndices();
    // No value means the holder is not among the loaded registrars; the seniority test then passes
    // over that pair.
    auto levelOf = [&](std::int64_t regID) -> std::optional<std::int64_t> {
        const auto it = regIndices.constFind(regID);
        if (it == regIndices.constEnd() || *it < 0 || *it >= static_cast<int>(registrars.size()))
            return std::nullopt;
        return registrars[static_cast<size_t>(*it)]->Level();
    };
    const bool nonOT = shift.Type() == Roster::Shift::NonOT;

    auto noneEligible = [&] { std::fill(eligible.begin(), eligible.end(), 0); };
    // A click judges the hovered day alone for applicability and refuses it
    // when the shift does not apply there, a public holiday included.
    const bool anchorApplies = mFocusAnchorRow < 0 || shift.IsActiveOnDate(rowDate(mFocusAnchorRow));
    if (!anchorApplies)
        noneEligible();
    // When the anchor day is refused all flags are already off, so this empty list skips the day
    // loop and its lookups.
    const std::vector<int> noRows;
    for (int row : anchorApplies ? rows : noRows) {
        const QDate d = rowDate(row);
        // An inactive day inside the block rules everyone out unless it is a public holiday, which
        // a block may run across. The hovered day has already had the stricter test above.
        if (!shift.IsActiveOnDate(d) && Roster::ShiftDayType(d) != Roster::Shift::PublicHoliday) {
            noneEligible();
            break;
        }
        const int dayIndex = roster->indexOf(d);
        const Roster::RosterDay* day = dayIndex >= 0 ? roster->dayAt(dayIndex).get() : nullptr;
        // A day stored without slots can record nobody.
        if (!day || day->NullArray || slotIndex >= day->Slots.size()) {
            noneEligible();
            break;
        }
        const auto& held = day->Slots[slotIndex].AllocatedReg;
        // A slot holds one registrar, so a single day already taken closes the block to every
        // column.
        if (held && *held > 0) {
            noneEligible();
            break;
        }
        for (int m = 0; m < count; ++m) {
            if (!eligible[static_cast<size_t>(m)])
                continue;
            const auto& registrar = registrars[static_cast<size_t>(m)];
            // Participation and seniority count only while rules are validated; leave and clashing
            // shifts are checked regardless.
            bool ok = !mValidateRules || registrar->IsParticipantIn(shift);
            if (ok) {
                const auto allocation = ShiftAllocationAt(row, m);
                const std::optional<Roster::Shift>& mine = nonOT ? allocation->NonOT : allocation->OT;
                const std::optional<Roster::Shift>& other = nonOT ? allocation->OT : allocation->NonOT;
                ok = !allocation->OnLeave() && !mine && !(other && !allowedWith(other->Shift_ID()));
            }
            for (size_t k = 0; ok && k < seniority.size(); ++k) {
                // A stored day may be shorter than the term's shift list: no
                // slot, nobody holding the partner shift.
                if (seniority[k].first >= day->Slots.size())
                    continue;
                const auto& partnerHolder = day->Slots[seniority[k].first].AllocatedReg;
                if (!partnerHolder || *partnerHolder <= 0)
                    continue;
                const auto level = levelOf(*partnerHolder);
                // The sum may equal the minimum: levels 2 and 3 meet a minimum of 5 but fail one
                // of 6.
                if (level && registrar->Level() + *level < seniority[k].second)
                    ok = false;
            }
            if (!ok)
                eligible[static_cast<size_t>(m)] = 0;
        }
    }

    const std::int64_t post = shift.BlockDaysPost();
    // The days after a multi-day block must be free of shifts as well. For rows 8 to 12 and a post
    // value of 2, rows 13 and 14 are looked at; leave there is no obstacle, and days past the
    // grid's end are not tested.
    if (mValidateRules && rows.size() > 1 && post > 0) {
        const int last = rows.back();
        for (int m = 0; m < count; ++m) {
            for (std::int64_t k = 1; eligible[static_cast<size_t>(m)] && k <= post; ++k) {
                const std::int64_t r = last + k;
                if (r > lastRowIndex())
                    break;
                const auto allocation = ShiftAllocationAt(static_cast<int>(r), m);
                if (allocation->NonOT || allocation->OT)
                    eligible[static_cast<size_t>(m)] = 0;
            }
        }
    }

    const auto type = shift.Type();
    const Platform::Color color = type == Roster::Shift::Weekend || type == Roster::Shift::PublicHoliday
        ? kWeekendHighlightColor
        : shift.ShiftColor();
    // Nothing is drawn until all days have been judged, so a column refused on the last day shows
    // no fill on the earlier ones.
    for (int m = 0; m < count; ++m) {
        if (!eligible[static_cast<size_t>(m)])
            continue;
        for (int row : rows)
            putMarker(MarkerHolder::Highlights, row, m, CellMarker::MarkerTypes::Fill, color);
    }
}
