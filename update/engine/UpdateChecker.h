#pragma once

#include "platform/Exceptions.h"
#include "platform/network/UrlConnection.h"
#include "update/engine/IgnoredVersions.h"
#include "update/engine/UpdateSelection.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Vane {

class HTTPSocketAsync;

// The front of the update engine: fetches the signed manifest, checks it,
// picks the entries that apply and hands them to the update presenter. Every
// check that sends a request ends with a result code and one
// ExecuteAsyncComplete; nothing that goes wrong in between escapes it.
// Made through std::make_shared: a check in flight keeps its checker alive.
class UpdateChecker final : public QObject, public std::enable_shared_from_this<UpdateChecker> {
    Q_OBJECT
public:
    using ResultType = UpdateResult;

    // Interaction flags.
    static constexpr std::uint32_t kAllowErrorDialog = 8;
    static constexpr std::uint32_t kAllowUpdateWindow = 128;

    // Reads the skipped versions from the file `prefFileName` in `prefFolder`.
    UpdateChecker(const QString& prefFolder, const QString& prefFileName);
    ~UpdateChecker() override;

    bool Allow32bitTo64bitUpdates = true;
    std::uint32_t AllowedInteraction = 0xFFFF;
    // Lowest stage offered: 0 development, 1 alpha, 2 beta, 3 final.
    std::int64_t AllowedStage = 0;
    // Must be true for ExecuteAsync; on Execute it resolves redirects before fetching.
    bool AllowRedirection = false;
    QImage DefaultImage;
    // Asked for the default picture the first time a window needs it while
    // DefaultImage is empty, so a picture that is never shown is never decoded.
    std::function<QImage()> DefaultImageSource;
    bool DefaultUseTransparency = true;
    bool HonorIgnored = true;
    bool QuitOnCancelIfRequired = true;
    // Hexadecimal DER SubjectPublicKeyInfo that the manifest's signature must verify under.
    QString ServerPublicRSAKey;
    QString UpdateURL;
    // Size cap, silence and overall time-outs of the manifest request.
    Platform::UrlLimits FetchLimits;

    ResultType Result() const { return mResult; }
    bool DryRun() const { return mDryRun; }
    // Why the last check failed, or null.
    std::shared_ptr<const RuntimeException> LastError() const { return mLastError; }
    bool UpdateWindowIsOpen() const;
    // DefaultImage, filled from DefaultImageSource on first need.
    QImage ResolvedDefaultImage();
    // The entries the last check offered, in manifest order.
    const std::vector<std::shared_ptr<UpdateInformation>>& Updates() const { return mUpdates; }

    // Starts a check and returns at once; false when none was started (an
    // update window is open, or the address or the key is missing: logged).
    // VaneException when AllowRedirection is false.
    bool ExecuteAsync();
    // The same check, waiting for the answer; raises nothing, no event.
    void Execute();
    // Runs the selection on a payload as a dry run: no fetch, no signature.
    void TestUpdate(const QString& packetData);
    // Stops a check in flight; no event follows for it.
    void Cancel();

    // Skips a version in later checks; saved at once.
    void IgnoreVersion(const QString& version);
    void ResetIgnored();
    const QStringList& IgnoreVersionsPref() const { return mIgnored.versions(); }
    const QString& PrefFile() const { return mPrefFile; }

    bool IsAllowed(std::uint32_t mask) const;
    // Whether the system's file-copy tool runs.
    static bool OSIsSupported();

signals:
    void ExecuteAsyncComplete(Vane::UpdateChecker* sender);

private:
    bool Precheck();
    void FetchAsync();
    HTTPSocketAsync* GetAsyncHTTPSocket();
    void AsyncHTTP_PageReceived(const QUrl& url, int httpStatus, const QByteArray& content);
    void AsyncHTTP_Error(int code, const QString& message);
    // True when the user asked to try again.
    bool HandleError(const QString& message);
    // True when the manifest must be fetched again.
    bool ProcessRaw(const QByteArray& content);
    // True when the payload was handled, false to fetch again.
    bool ProcessUpdateData(const QString& payload);
    void FetchAndProcess();
    void fail(const QString& message, int errorNumber = 0);
    void LoadPrefs();
    void SavePrefs() const;
    void listAsPending();
    void unlistAsPending();
    // Runs one socket answer's handling; the handler answers true when it fetched again.
    void answerFetch(const std::function<bool()>& handle);

    static std::vector<std::shared_ptr<UpdateChecker>>& AsyncCheckers();

    HTTPSocketAsync* mAsyncHTTP = nullptr;
    IgnoredVersions mIgnored;
    QString mPrefFile;
    ResultType mResult = ResultType::NotYetChecked;
    bool mDryRun = false;
    std::shared_ptr<const RuntimeException> mLastError;
    std::vector<std::shared_ptr<UpdateInformation>> mUpdates;
};

} // namespace Vane
