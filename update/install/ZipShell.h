#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace Vane {

// Packs and unpacks the zip archives of an update. Both run synchronously on
// the calling thread through the zip library; outside synchronous mode their
// completion is announced by a signal before the call returns.
//
// An archive always unpacks into a new folder that this class makes itself, so
// that the folder, and only such a folder, may later be deleted whole. Entries
// that would land outside it (absolute paths, drive letters, "..") and entries
// that are links or devices are refused before anything is written. So are
// archives that would unpack to more than a program update can need, entries,
// and archives as a whole, that expand far beyond their packed size, and
// unpacks the disk has no room for; and since an archive's directory may lie,
// every entry is also stopped the moment it delivers more bytes than it
// declared. Files keep the archive's execute and read bits, never its write
// bits for group and others, and the user's umask applies as to any new file.
class ZipShell : public QObject {
    Q_OBJECT

public:
    enum class Operation : std::int64_t { None = 0, Compressing = 1, Decompressing = 2 };
    enum class ExecuteMode { Synchronous = 0, Asynchronous = 1, Interactive = 2 };

    static constexpr std::int64_t kDefaultMaximumEntries = 20000;
    // A whole program with its libraries is a few hundred megabytes at most.
    static constexpr std::int64_t kDefaultMaximumTotalBytes = 512LL * 1024 * 1024;
    // Program files pack to a half or a tenth; only padding packs to a
    // hundredth, and then only in small files.
    static constexpr std::int64_t kMaximumExpansion = 100;
    static constexpr std::int64_t kExpansionFreeBytes = 1024 * 1024;
    // What the disk must keep free once the unpack is done.
    static constexpr std::int64_t kFreeSpaceReserve = 64LL * 1024 * 1024;

    // Bytes free for a new file in `folder` (an existing folder); below 0 when unknown.
    using FreeSpaceProbe = std::function<std::int64_t(const QString& folder)>;

    explicit ZipShell(QObject* parent = nullptr);
    ~ZipShell() override;

    ExecuteMode executeMode() const { return mMode; }
    void setExecuteMode(ExecuteMode mode) { mMode = mode; }

    std::int64_t MaximumEntries() const { return mMaximumEntries; }
    void setMaximumEntries(std::int64_t count) { mMaximumEntries = count; }
    // Sum of the unpacked sizes of all entries.
    std::int64_t MaximumTotalBytes() const { return mMaximumTotalBytes; }
    void setMaximumTotalBytes(std::int64_t bytes) { mMaximumTotalBytes = bytes; }
    // The system's own answer unless set; tests set their own.
    void setFreeSpaceProbe(FreeSpaceProbe probe) { mFreeSpace = std::move(probe); }

    // Writes `source` (a file or a folder tree) into an archive: with no destination
    // the sibling "<name>.zip", into a folder its child "<name>.zip", else the
    // destination itself. NilObjectException without a source.
    void Compress(const QString& source, const QString& destination = QString());

    // Unpacks `archive` into `destination`, which must not exist yet and is made
    // here; with no destination a new uniquely named folder beside the archive.
    // Every failure ends in Error() and leaves no new folder behind.
    // NilObjectException when there is neither an archive nor a destination.
    void Decompress(const QString& archive, const QString& destination = QString());

    // The name of the archive's first entry without its trailing "/"; empty when
    // the archive cannot be read or holds nothing.
    QString ContentsOf(const QString& archive) const;

    Operation CurrentOperation() const { return mCurrentOperation; }

    // Nothing runs in the background: both operations finish inside their call.
    bool IsRunning() const { return false; }
    void Close();

    // Why the last Error() was raised, for the debug log.
    const QString& ErrorMessage() const { return mErrorMessage; }

    // True for a folder that Decompress made during this run and nobody has
    // released since: the only kind of folder the replacement step may delete.
    static bool IsUnpackedFolder(const QString& folder);
    static void ReleaseUnpackedFolder(const QString& folder);

signals:
    void CompressCompleted(const QString& archive);
    void DecompressCompleted(const QString& archive, const QString& folder);
    void Error();

private:
    void DoCompleted();
    void RaiseError(const QString& reason);

    ExecuteMode mMode = ExecuteMode::Synchronous;
    Operation mCurrentOperation = Operation::None;
    QString mResultFolderItem;
    QString mZipFile;
    QString mErrorMessage;
    std::int64_t mMaximumEntries = kDefaultMaximumEntries;
    std::int64_t mMaximumTotalBytes = kDefaultMaximumTotalBytes;
    FreeSpaceProbe mFreeSpace;
};

} // namespace Vane
