#pragma once

#include "update/engine/UpdateInformation.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Vane {

// The result code of an update check.
enum class UpdateResult : std::int64_t {
    NotYetChecked = -9999,
    WindowAlreadyOpen = -100,
    Error = -1,
    NoUpdate = 0,
    OnlyIgnoredUpdates = 1,
    UpdateAvailable = 2,
    RequiredUpdateAvailable = 3,
    CheckInProgress = 4,
    ManifestNotFound = 404,
};

// What the selection needs to know of the checker and the running program.
struct SelectionSettings {
    // Lowest stage offered: 0 development, 1 alpha, 2 beta, 3 final.
    std::int64_t allowedStage = 0;
    bool honorIgnored = true;
    QStringList ignoredVersions;
    // In a dry run every entry counts as newer.
    bool dryRun = false;
    bool is64bitBuild = kIs64bitBuild;
    BinaryPlatform platform = kBuildPlatform;
    // The running version text; empty means the application's own.
    QString runningVersion;
};

struct SelectionOutcome {
    UpdateResult result = UpdateResult::NoUpdate;
    // The entries to offer, in payload order.
    std::vector<std::shared_ptr<UpdateInformation>> updates;
    // Set when the payload could not be read: result is then Error, updates empty.
    QString errorText;

    bool failed() const { return !errorText.isEmpty(); }
};

// Reads a verified manifest payload and keeps the entries that apply to the
// running program. Never raises for bad data: it comes back as errorText
// ("The update data cannot be read. - " and the cause); only EndException and
// ThreadEndException pass through.
SelectionOutcome SelectUpdates(const QString& payload, const SelectionSettings& settings);

} // namespace Vane
