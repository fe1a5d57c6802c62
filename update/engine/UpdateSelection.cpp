/*
 * Turns a manifest payload into the entries to offer and a result code. SelectUpdates wraps
 * select, which parses the payload and puts each entry through the checks in turn: token,
 * downloadable binary, stage, version, ignore list. Malformed data raises inside select and comes
 * back through failure as a fresh Error outcome, so one bad entry also discards the entries
 * accepted before it.
 */
#include "update/engine/UpdateSelection.h"

#include "platform/Log.h"
#include "platform/StrictJson.h"
#include "update/engine/UpdatePacket.h"
#include "update/engine/VaneException.h"
#include "update/engine/VaneLocale.h"
#include "update/engine/VaneVersion.h"

namespace Vane {

using Platform::Json;

namespace {

QString tokenText(const Json& entry)
{
    // A missing, null, list or object token gives an empty string, on which select rejects the
    // whole payload.
    const auto it = entry.find("Security Token");
    if (it == entry.end() || it->is_null())
        return QString();
    if (it->is_string())
        return Platform::jsonString(*it);
    // A number or true/false reads as its text; a list or an object is no token.
    return it->is_primitive() ? Platform::dumpJson(*it) : QString();
}

SelectionOutcome select(const QString& payload, const SelectionSettings& settings)
{
    SelectionOutcome outcome;
    if (payload.size() > kMaxPacketBytes)
        throw JSONException(QStringLiteral("The update data is larger than %1 bytes").arg(kMaxPacketBytes));
    // Blank text counts as an empty object, and both end as NoUpdate rather than as an error.
    const Json data = payload.trimmed().isEmpty() ? Json::object() : Platform::parseStrictJson(payload);
    if (data.is_object() && data.empty())
        return outcome;
    if (!data.is_array())
        throw JSONException(QStringLiteral("The update data is not a list of entries"));

    // A dry run compares from -1.0, below any version number of zero or more; an entry with a
    // minimum required version then also counts as required.
    const double running = settings.dryRun ? -1.0
        : VersionToDouble(settings.runningVersion.isEmpty() ? AppVersionString() : settings.runningVersion);
    bool anyRequired = false;
    for (const Json& element : data) {
        if (!element.is_object())
            throw JSONException(QStringLiteral("An update entry is not an object"));
        if (tokenText(element).isEmpty())
            throw VaneException(VaneLocale::kMissingReason() + QStringLiteral(" security token"),
                                QStringLiteral("Vane.UpdateChecker.ProcessUpdateData"));
        auto entry = std::make_shared<UpdateInformation>(element);
        // An entry whose download cannot be fetched and checked is no offer.
        const auto binary = entry->PlatformBinarySameBitness(settings.is64bitBuild, settings.platform);
        if (!binary || !binary->IsDownloadable())
            continue;
        // With an allowed stage of 2, stages 2 and 3 pass and stage 1 is skipped.
        if (entry->StageCode() < settings.allowedStage)
            continue;
        // An entry equal to the running version is skipped too.
        if (!(running < entry->VersionAsDouble()))
            continue;
        // Running 3 against a minimum of 4 makes the entry required, and the ignore list below
        // cannot hide it.
        const bool required = !entry->MinimumRequiredVersion.isEmpty()
            && running < VersionToDouble(entry->MinimumRequiredVersion);
        if (!required && settings.honorIgnored
            && settings.ignoredVersions.contains(entry->Version, Qt::CaseInsensitive)) {
            // Stands only when no entry is accepted; otherwise it is overwritten after the loop.
            outcome.result = UpdateResult::OnlyIgnoredUpdates;
            continue;
        }
        qCDebug(lcUpdate) << "Vane.UpdateChecker.ProcessUpdateData" << "determined that update is available";
        anyRequired = anyRequired || required;
        outcome.updates.push_back(std::move(entry));
    }
    if (!outcome.updates.empty())
        outcome.result = anyRequired ? UpdateResult::RequiredUpdateAvailable : UpdateResult::UpdateAvailable;
    return outcome;
}

SelectionOutcome failure(const QString& message)
{
    qCDebug(lcUpdate) << "Vane.UpdateChecker.ProcessUpdateData" << message;
    SelectionOutcome outcome;
    outcome.result = UpdateResult::Error;
    outcome.errorText = VaneLocale::kErrorBadUpdateData();
    if (!message.isEmpty())
        outcome.errorText += QStringLiteral(" - ") + message;
    return outcome;
}

} // namespace

SelectionOutcome SelectUpdates(const QString& payload, const SelectionSettings& settings)
{
    qCDebug(lcUpdate) << "Vane.UpdateChecker.ProcessUpdateData" << "ProcessUpdateData has started";
    try {
        return select(payload, settings);
    } catch (const EndException&) {
        // Rethrown ahead of the broader handlers, so that a request to end is not reported as bad
        // data.
        throw;
    } catch (const ThreadEndException&) {
        throw;
    } catch (const RuntimeException& e) {
        return failure(e.Message());
    } catch (const std::exception& e) {
        return failure(QString::fromUtf8(e.what()));
    }
}

} // namespace Vane
