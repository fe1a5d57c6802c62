#pragma once

// Module state of the roster model, shared by its source files only.

#include "roster/model/Roster.h"

#include <optional>

namespace Roster::detail {

struct ModelState {
    ModelState();

    std::int64_t currentTermID = -1;
    std::int64_t heldTermID = -1;
    std::vector<std::shared_ptr<ParticipantRecord>> registrars;
    std::vector<std::shared_ptr<const ShiftRecord>> shifts;
    std::shared_ptr<DailyRosterDictionary> dailyRoster;
    std::vector<std::shared_ptr<Registrar>> mRegistrars;
    std::shared_ptr<Term> currentTerm;
    std::optional<QHash<std::int64_t, int>> regIndices;
    std::optional<QHash<std::int64_t, int>> shiftIndices;
    std::optional<QHash<std::int64_t, int>> shiftFirstIndices;

    std::shared_ptr<const ShiftTable> shiftDictAll;
    std::shared_ptr<const HolidayTable> holidays;
    std::shared_ptr<const MinSumLevelMap> minSumLevel;

    // The held term's roster columns exactly as the document holds them: as
    // read with the term or as this program last wrote them (the shifts are
    // never rewritten). A save writes only while the row still holds these.
    QString storedParticipants;
    QString storedShifts;
    QString storedDailyRoster;
    // What the open action wrote into term writtenTermID's row; taken as
    // stored once the action commits, forgotten when it is dropped.
    std::int64_t writtenTermID = -1;
    std::optional<QString> writtenParticipants;
    std::optional<QString> writtenDailyRoster;

    int scopeDepth = 0;
    bool dailyRosterDirty = false;
    bool participantsDirty = false;
};

ModelState& state();

} // namespace Roster::detail
