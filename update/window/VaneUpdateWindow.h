#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Vane {
class BinaryInformation;
class HTTPSocketAsync;
class MessageLabel;
class NotesBrowser;
class UpdateChecker;
class UpdateInformation;
} // namespace Vane

namespace VaneUpdateWindow {

// The window that offers the updates a check found: the versions newest
// first with their texts, release notes and picture; then the download of
// the chosen installer with its progress and inactivity time-out, the digest
// check, and the hand-over to the installer as the program quits.
class VaneUpdateWindow final : public QDialog {
    Q_OBJECT
public:
    enum class Stage : std::int64_t {
        ChoosingUpdate = 0,
        Downloading = 1,
        ReadyToInstall = 2,
        Failed = 3,
        Cancelled = 4,
    };

    static constexpr int kTimeoutMs = 15000;
    static constexpr const char* kInstallerParameter = "/vaneupdate=true";

    // The open update window, or a new one (shown at once) in front of `parent`.
    static VaneUpdateWindow& Instance(QWidget* parent = nullptr);
    // The open update window, or null; a window that is closing no longer counts.
    static VaneUpdateWindow* Existing();

    ~VaneUpdateWindow() override;

    // Offers `updates`, newest first, and shows the newest.
    void ChooseUpdate(const std::shared_ptr<Vane::UpdateChecker>& checker,
                      const std::vector<std::shared_ptr<Vane::UpdateInformation>>& updates);
    // Stops what runs, then closes the window; or quits the program when the
    // update was required.
    void Cancel();

    Stage CurrentStage() const { return mCurrentStage; }
    // The application's name as the texts show it; "this application" when the entry has none.
    QString AppName();
    std::shared_ptr<Vane::UpdateInformation> CurrentUpdate() const { return mCurrentUpdate; }
    std::shared_ptr<Vane::UpdateInformation> SelectedUpdate() const { return mSelectedUpdate; }
    QImage BackgroundImage() const { return mBackgroundImage; }
    // The downloaded installer; empty before a download starts.
    QString DownloadFile() const { return mDownloadFile; }
    const QStringList& DeleteOnCancel() const { return mDeleteOnCancel; }
    const QStringList& DeleteOnClose() const { return mDeleteOnClose; }

    // "1.2MB of 10.5MB" in megabytes of 1,000,000 bytes; "?" for a total not reported.
    static QString ProgressText(qint64 received, qint64 total);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape presses the cancel button, whatever it reads.
    void reject() override;

private:
    explicit VaneUpdateWindow(QWidget* parent);

    void Layout();
    void CreateControls();

    // Choosing.
    void pumUpdates_Change();
    void btnSkipVersion_Action();
    // A plain link in the notes, and one that asks for a new window.
    void hvNotes_CancelLoad(const QUrl& url);
    void hvNotes_NewWindow(const QUrl& url);
    void SetCurrentUpdate(const std::shared_ptr<Vane::UpdateInformation>& entry);
    void DisplayVersionInfo(const std::shared_ptr<Vane::UpdateInformation>& info);
    void ChangeBackgroudImage(const std::shared_ptr<Vane::UpdateInformation>& info);
    void CurrentUpdate_ImageReceived(const Vane::UpdateInformation* sender);
    void CurrentUpdate_ReleaseNotesReceived(const Vane::UpdateInformation* sender);
    std::shared_ptr<Vane::UpdateInformation> SelectedRowEntry() const;
    bool IsRequired(const Vane::UpdateInformation& entry) const;

    // Downloading and handing over.
    void btnOK_Action();
    void btnCancel_Action();
    void HandleOKButton();
    void StartDownload();
    void HandOver();
    std::shared_ptr<Vane::BinaryInformation> UserSelectsBinary(const Vane::UpdateInformation& entry) const;
    bool UserConfirmsRequiredPayment(const Vane::UpdateInformation& entry);
    void hsSocket_ReceiveProgress(qint64 received, qint64 total);
    void hsSocket_Error(int code, const QString& message);
    void hsSocket_FileReceived(int httpStatus);
    void tmrTimeout_Action();
    bool DownloadMatchesDigest() const;
    void GetReadyToQuit();
    void ShowError(const QString& message);
    // Closing the document or quitting: both ask to save a new document first.
    void QuitAfterCancel();
    // Removes the listed files, every one of them even when one is refused;
    // with `raise` the first refusal is raised once all were tried.
    void Event_Close(bool raise);

    QPushButton* mBtnSkipVersion = nullptr;
    Vane::NotesBrowser* mHvNotes = nullptr;
    QPushButton* mBtnOK = nullptr;
    QPushButton* mBtnCancel = nullptr;
    QLabel* mLblMain = nullptr;
    QLabel* mLblSecondary = nullptr;
    QLabel* mLabel1 = nullptr;
    Vane::MessageLabel* mLblInstallMessage = nullptr;
    QProgressBar* mPbProgress = nullptr;
    QLabel* mLblVersions = nullptr;
    QComboBox* mPumUpdates = nullptr;
    QTimer* mTmrTimeout = nullptr;
    Vane::HTTPSocketAsync* mHsSocket = nullptr;
    QLabel* mLblProgress = nullptr;

    std::shared_ptr<Vane::UpdateChecker> mChecker;
    Stage mCurrentStage = Stage::ChoosingUpdate;
    QString mAppName;
    QImage mBackgroundImage;
    std::vector<std::shared_ptr<Vane::UpdateInformation>> mRows;
    std::shared_ptr<Vane::UpdateInformation> mCurrentUpdate;
    QList<QMetaObject::Connection> mCurrentUpdateConnections;
    std::shared_ptr<Vane::UpdateInformation> mSelectedUpdate;
    std::shared_ptr<Vane::BinaryInformation> mSelectedBinary;
    QString mDownloadFile;
    QStringList mDeleteOnCancel;
    QStringList mDeleteOnClose;
    bool mHandedOver = false;
    bool mClosed = false;
};

} // namespace VaneUpdateWindow
