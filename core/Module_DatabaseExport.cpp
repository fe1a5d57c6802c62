#include "core/Module_Database.h"

#include "platform/Conventions.h"
#include "platform/DocumentLock.h"
#include "platform/FileNames.h"
#include "platform/Log.h"
#include "platform/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <system_error>

// Save As: the open document copied into a file.
namespace Module_Database {

namespace {

// SQLite's own files beside a database. It applies a journal or a WAL to
// whatever file next has the database's name, whether it belongs to it or not.
constexpr const char* kSideSuffixes[] = {"-journal", "-wal", "-shm"};
// The longest of them: a document's name leaves room for it.
constexpr int kLongestSideSuffix = 8;

// An entry of that name, whatever it is: a link is an entry of its own.
bool isThere(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

// A regular file itself, not a link to one.
bool isPlainFile(const QString& path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isFile();
}

QStringList sideFilesOf(const QString& file)
{
    QStringList present;
    for (const char* suffix : kSideSuffixes)
        if (isThere(file + QLatin1String(suffix)))
            present << file + QLatin1String(suffix);
    return present;
}

QString shown(const QString& file)
{
    return Platform::isolatedName(QDir::toNativeSeparators(file));
}

// The user `file` belongs to, as a name for a sentence.
QString ownerOf(const QString& file)
{
    const QFileInfo info(file);
    return Platform::isolatedName(info.owner().isEmpty() ? QString::number(info.ownerId()) : info.owner());
}

// The system's reason when `file` could not be removed; empty once it is gone.
QString removalFailure(const QString& file)
{
    QFile entry(file);
    if (entry.remove() || !isThere(file))
        return {};
    return entry.errorString();
}

// Side files first: a journal without its file is never applied to anything.
// Only regular files are removed: a link or a folder of that name is no
// file of SQLite's.
void removeWithSideFiles(const QString& file)
{
    for (const QString& side : sideFilesOf(file))
        if (isPlainFile(side))
            removalFailure(side);
    if (isPlainFile(file))
        removalFailure(file);
}

// A save's copy is made under this name followed by six letters or digits.
const QString kStagingPrefix = QStringLiteral(".kestrovane-save-");

// The copy's own name when `name` is a copy's or one of its side files'.
QString stagingBaseOf(const QString& name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kStagingPrefix) + QStringLiteral("[a-z0-9]{6}(?:-journal|-wal|-shm)?")));
    if (!pattern.match(name).hasMatch())
        return {};
    return name.left(kStagingPrefix.size() + 6);
}

// A save's copy, held through its lock while the save runs, so that another
// save into the folder leaves it alone.
struct StagingFile {
    QString path;
    std::unique_ptr<DocumentLock> lock;
};

// The file a save writes, as the system reaches the name chosen.
struct SaveTarget {
    QString path;
    QString folder; // the real folder it is in
    bool replacing = false;
};

// "<file> could not be replaced: <reason>.", or "saved" for a new file.
QString notSaved(const SaveTarget& target, const QString& reason)
{
    return shown(target.path)
        + (target.replacing ? QStringLiteral(" could not be replaced: ") : QStringLiteral(" could not be saved: "))
        + reason + QLatin1Char('.');
}

QString onReadOnlyDisk(const SaveTarget& target)
{
    return QStringLiteral("the folder ") + shown(target.folder) + QStringLiteral(" is on a read-only disk");
}

// What the system refused while the copy was written into the target's folder.
QString writeFailure(const SaveTarget& target, const std::error_code& error)
{
    if (error == std::errc::no_space_on_device)
        return QStringLiteral("the disk is full");
    if (error == std::errc::read_only_file_system)
        return onReadOnlyDisk(target);
    if (error == std::errc::permission_denied)
        return QStringLiteral("the folder ") + shown(target.folder) + QStringLiteral(" may not be written");
    if (error == std::errc::operation_not_permitted && Platform::isSharedFolder(target.folder))
        return QStringLiteral("it belongs to another user in a shared folder");
    return QString::fromLocal8Bit(error.message());
}

// What SQLite refused while writing into `db`, a connection on the target's folder.
QString writeFailure(const SaveTarget& target, const DatabaseException& e, SQLiteDatabase& db)
{
    if (e.ErrorNumber() == SQLITE_FULL)
        return QStringLiteral("the disk is full");
    const int systemErrno = db.isConnected() ? sqlite3_system_errno(db.handle()) : 0;
    if (systemErrno != 0 && (e.ErrorNumber() == SQLITE_IOERR || e.ErrorNumber() == SQLITE_CANTOPEN))
        return writeFailure(target, std::error_code(systemErrno, std::system_category()));
    return e.Message();
}

// Removes what saves killed half-way left in `folder`: the copies no running
// save holds, and their side files. Links are never followed or removed.
void sweepStagingFiles(const QString& folder)
{
    const QDir dir(folder);
    QSet<QString> bases;
    for (const QString& name : dir.entryList({kStagingPrefix + QLatin1Char('*')},
                                             QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString base = stagingBaseOf(name);
        if (!base.isEmpty())
            bases.insert(base);
    }
    for (const QString& base : std::as_const(bases)) {
        const QString path = dir.filePath(base);
        if (!isThere(path)) {
            // Side files of a copy that is gone hold nothing of anyone's.
            removeWithSideFiles(path);
            continue;
        }
        if (!isPlainFile(path))
            continue; // not a copy of ours
        const DocumentLock lock(path);
        // A running save holds it, or it cannot be locked (another user's):
        // left alone. The name is asked again, in case it was replaced meanwhile.
        if (!lock.isHeld() || !lock.isOn(path))
            continue;
        qCInfo(lcDatabase).noquote() << "Removing a copy left by a save that did not end:" << path;
        removeWithSideFiles(path);
    }
}

// An empty file of a new name in `folder`, made so that no one else's file is
// taken, and locked. Its name is as short for a long target as for a short
// one, so that SQLite's "-journal" beside it fits wherever the target's own
// name does.
StagingFile makeStagingFile(const QString& folder, std::error_code* error)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        const QString name = folder + QLatin1Char('/') + kStagingPrefix + suffix;
        if (isThere(name) || !sideFilesOf(name).isEmpty())
            continue;
        if (const std::error_code made = Platform::createNewFile(name)) {
            if (made == std::errc::file_exists)
                continue;
            *error = made;
            return {};
        }
        auto lock = std::make_unique<DocumentLock>(name);
        // Another save's sweep may have taken the new file before the lock
        // did; then it removes it, and another name is tried. A file system
        // without such locks still saves, unheld.
        if (lock->outcome() != DocumentLock::Outcome::HeldElsewhere && lock->isOn(name))
            return {name, std::move(lock)};
    }
    *error = std::make_error_code(std::errc::file_exists);
    return {};
}

// The file's header names WAL as its journal (its write version, byte 18, is 2).
bool headerSaysWal(const QString& file)
{
    QFile header(file);
    if (!header.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = header.read(19);
    return start.size() == 19 && start.startsWith("SQLite format 3") && start.at(18) == 2;
}

// SQLite's own write lock on the file a copy is to replace, held until the
// copy is in its place. A program with a transaction open on the file
// (written or not yet) holds that lock itself, so the file is not taken from
// under it; one that only has the file open finds its later writes refused by
// SQLite once the file is replaced.
class OldFileLock {
public:
    // Nothing when the lock is held (or the file is no database, which no
    // one can be writing) and the file stands alone; else why it cannot be
    // replaced, and the lock is given back.
    QString take(const SaveTarget& target);
    // After a refusal or a failed replacement: the lock goes, and a document
    // whose header says WAL goes back to WAL mode. Never once the copy is in
    // place: the WAL would be made beside the new file.
    void giveBack();

private:
    QString settle(const SaveTarget& target);

    std::unique_ptr<SQLiteDatabase> mDb;
    bool mWasWal = false;
};

QString OldFileLock::take(const SaveTarget& target)
{
    const QString failed = settle(target);
    if (!failed.isEmpty())
        giveBack();
    return failed;
}

QString OldFileLock::settle(const SaveTarget& target)
{
    const QString inUse = shown(target.path) + QStringLiteral(" is open in another program, so it cannot be replaced.");
    const bool oldFile = QFileInfo(target.path).isFile();
    // Looked at before SQLite opens the file, which would take them for its
    // own and fail with no word of which one.
    for (const QString& side : sideFilesOf(target.path)) {
        if (!isPlainFile(side))
            return notSaved(target, shown(side) + QStringLiteral(" beside it is in the way"));
        if (oldFile && !QFileInfo(side).isReadable())
            return notSaved(target, shown(side) + QStringLiteral(" beside it cannot be read"));
    }
    if (oldFile) {
        mDb = std::make_unique<SQLiteDatabase>(target.path);
        SQLiteDatabase* db = mDb.get();
        try {
            db->Connect();
            // The first read rolls a hot journal back or takes a WAL in.
            db->SelectSQL(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            const auto mode = [&](const QString& pragma) { return db->SelectSQL(pragma).row(0).at(0).toText().toLower(); };
            if (mode(QStringLiteral("PRAGMA journal_mode")) == QLatin1String("wal")) {
                // SQLite takes any WAL beside the file for its own; only a file
                // whose header says WAL goes back to it after a refusal, so
                // that a stray WAL is not written into and the file's header
                // stays as it was.
                mWasWal = headerSaysWal(target.path);
                // A WAL left beside the new file would be applied to it.
                // Leaving WAL mode checkpoints the WAL into the old file and
                // removes it, and only works while no one else has the file open.
                if (mode(QStringLiteral("PRAGMA journal_mode = DELETE")) != QLatin1String("delete"))
                    return inUse;
            }
            // No busy wait: a writer holds the file now or it is ours.
            db->ExecuteSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        } catch (const DatabaseException& e) {
            switch (e.ErrorNumber()) {
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
            case SQLITE_READONLY: // a file that no SQLite program may write
                mDb.reset();
                break;
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return inUse;
            case SQLITE_PROTOCOL:
                // SQLite's "locking protocol": it could only read the WAL
                // index (or the WAL) of another user's, so it cannot settle them.
                for (const char* suffix : {"-shm", "-wal"}) {
                    const QString side = target.path + QLatin1String(suffix);
                    if (isThere(side) && !QFileInfo(side).isWritable())
                        return notSaved(target, shown(side) + QStringLiteral(" beside it belongs to ") + ownerOf(side)
                                                    + QStringLiteral(" and may not be written"));
                }
                [[fallthrough]];
            default:
                return notSaved(target, writeFailure(target, e, *db));
            }
        }
    }
    // What is left is no one's: the lock is held, or no database uses them.
    for (const QString& side : sideFilesOf(target.path))
        if (const QString reason = removalFailure(side); !reason.isEmpty())
            return notSaved(target, shown(side) + QStringLiteral(" beside it could not be removed (") + reason
                                        + QLatin1Char(')'));
    return {};
}

void OldFileLock::giveBack()
{
    if (!mDb)
        return;
    try {
        if (mDb->inTransaction())
            mDb->ExecuteSQL(QStringLiteral("ROLLBACK"));
        if (mWasWal)
            mDb->SelectSQL(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (const DatabaseException& e) {
        qCInfo(lcDatabase).noquote() << "The old file kept its rollback journal mode:" << e.Message();
    }
    mDb.reset();
}

// The target the chosen name reaches: a link is followed as the system
// follows it, one to a missing file too, and the link stays.
QString resolveTarget(const QString& file, SaveTarget& target)
{
    const Platform::LinkedFile linked = Platform::linkedFile(file);
    if (linked.goesRound)
        return shown(file) + QStringLiteral(" is a link that cannot be followed.");
    if (linked.path.isEmpty()) {
        // Named as the file the chosen name leads to, so that a link into a
        // removed folder tells where it leads.
        const SaveTarget wanted{linked.wanted.isEmpty() ? file : linked.wanted, {}, false};
        if (!linked.missingFolder.isEmpty())
            return notSaved(wanted, QStringLiteral("the folder ") + shown(linked.missingFolder)
                                        + QStringLiteral(" does not exist"));
        if (!linked.fileNotFolder.isEmpty())
            return notSaved(wanted, shown(linked.fileNotFolder) + QStringLiteral(" is a file, not a folder"));
        return notSaved(wanted, linked.reason);
    }
    target.path = linked.path;
    target.folder = QFileInfo(linked.path).absolutePath();
    target.replacing = isThere(linked.path);
    return {};
}

// Only a plain file is ever replaced: the rename would put the copy in the
// place of a device, a FIFO or a socket, as root a system's own.
QString checkKind(const SaveTarget& target)
{
    const QString kind = Platform::describeFileKind(Platform::fileKindOf(target.path));
    if (kind.isEmpty())
        return {};
    return shown(target.path) + QStringLiteral(" could not be saved: it is ") + kind + QLatin1Char('.');
}

// In a shared folder only an entry's owner may remove or replace it. Known
// now, that refusal comes before anything is changed: found at the end, the
// side files SQLite or the save may remove would be gone already.
QString checkSharedFolder(const SaveTarget& target)
{
    if (target.replacing && Platform::isOtherUsersInSharedFolder(target.path))
        return notSaved(target, QStringLiteral("it belongs to another user in a shared folder"));
    for (const QString& side : sideFilesOf(target.path))
        if (Platform::isOtherUsersInSharedFolder(side))
            return notSaved(target, shown(side) + QStringLiteral(" beside it belongs to ") + ownerOf(side)
                                        + QStringLiteral(" in a shared folder, so it may not be removed"));
    return {};
}

// Why the target takes no document's name: SQLite could never make its
// journal beside it.
QString checkName(const SaveTarget& target)
{
    const int longest = Platform::longestFileName(target.folder);
    if (Platform::fileNameBytes(QFileInfo(target.path).fileName()) + kLongestSideSuffix <= longest)
        return {};
    return shown(target.path)
        + QStringLiteral(" cannot be saved: its name is too long for the file system of its folder, where a "
                         "document's name may be at most %1 bytes long so that SQLite's journal fits beside it.")
              .arg(longest - kLongestSideSuffix);
}

// Held from here until the copy is in place, so that no other window of
// Kestrovane starts writing the old file, and leaves its journal beside the
// new one, meanwhile. Only the window that may write a file holds it.
QString holdTarget(const SaveTarget& target, std::optional<DocumentLock>& guard)
{
    if (!target.replacing)
        return {};
    if (!QFileInfo(target.path).isWritable())
        return Platform::isOnReadOnlyDisk(target.folder) ? notSaved(target, onReadOnlyDisk(target))
                                                         : shown(target.path) + QStringLiteral(" may not be written.");
    if (IsBeingOpened(target.path))
        return shown(target.path) + QStringLiteral(" is the document being opened, so it cannot be replaced.");
    const std::shared_ptr<SQLiteDatabase> current = MainDatabase();
    const bool openHere = current && current->lock() && current->lock()->isOn(target.path);
    guard.emplace(target.path);
    // Moved over, the other program would go on writing into a file no longer there.
    if (openHere || guard->outcome() == DocumentLock::Outcome::HeldElsewhere)
        return shown(target.path) + QStringLiteral(" is open in a window of Kestrovane, so it cannot be replaced.");
    return {};
}

// The open document, copied whole into a new file beside the target.
QString copyInto(const SaveTarget& target, StagingFile& staging)
{
    std::error_code made;
    staging = makeStagingFile(target.folder, &made);
    if (staging.path.isEmpty())
        return notSaved(target, made == std::errc::file_exists
                                    ? QStringLiteral("no unused name for the copy was found in its folder")
                                    : writeFailure(target, made));
    SQLiteDatabase copy(staging.path);
    try {
        copy.Connect();
        db().BackupTo(copy);
    } catch (const DatabaseException& e) {
        return notSaved(target, writeFailure(target, e, copy));
    }
    return {};
}

// The copy takes the target's place. Its data is on the disk before the
// rename (SQLite's commit of the backup syncs it too, but only as its
// synchronous setting says), and the folder's new entry before the save is
// reported, so that a power cut just after "saved" does not give back the
// old file.
QString replaceAndSync(const SaveTarget& target, const StagingFile& staging, OldFileLock& old)
{
    const auto refused = [&](const QString& reason) {
        old.giveBack();
        return notSaved(target, reason);
    };
    // Asked only when they differ: a file system that takes no change of
    // permissions (a FAT stick) still takes a copy that already has them.
    if (target.replacing) {
        const QFile::Permissions wanted = QFile::permissions(target.path);
        if (QFile::permissions(staging.path) != wanted && !QFile::setPermissions(staging.path, wanted))
            return refused(QStringLiteral("the copy could not be given the file's permissions"));
    }
    if (const std::error_code failed = Platform::syncToDisk(staging.path))
        return refused(writeFailure(target, failed));
    qCDebug(lcDatabase).noquote() << "Synced the copy" << staging.path;
    if (const std::error_code failed = Platform::replaceFile(staging.path, target.path))
        return refused(writeFailure(target, failed));
    qCDebug(lcDatabase).noquote() << "Moved the copy to" << target.path;
    if (const std::error_code failed = Platform::syncToDisk(target.folder))
        return shown(target.path) + QStringLiteral(" was written, but the disk did not confirm it: ")
            + QString::fromLocal8Bit(failed.message()) + QLatin1Char('.');
    qCDebug(lcDatabase).noquote() << "Synced the folder" << target.folder;
    return {};
}

// The copy into `file`, or why it was not made.
QString exportInto(const QString& file)
{
    SaveTarget target;
    if (QString failed = resolveTarget(file, target); !failed.isEmpty())
        return failed;
    if (QString failed = checkKind(target); !failed.isEmpty())
        return failed;
    if (QString failed = checkName(target); !failed.isEmpty())
        return failed;
    if (QString failed = checkSharedFolder(target); !failed.isEmpty())
        return failed;
    std::optional<DocumentLock> guard;
    if (QString failed = holdTarget(target, guard); !failed.isEmpty())
        return failed;
    sweepStagingFiles(target.folder);
    StagingFile staging;
    QString failed;
    try {
        failed = copyInto(target, staging);
        if (failed.isEmpty()) {
            OldFileLock old;
            failed = old.take(target);
            if (failed.isEmpty())
                failed = replaceAndSync(target, staging, old);
        }
    } catch (const RuntimeException& e) {
        failed = notSaved(target, e.Message());
    }
    // Left only by a failure; after a replacement nothing has its name.
    if (!failed.isEmpty() && !staging.path.isEmpty())
        removeWithSideFiles(staging.path);
    return failed;
}

} // namespace

bool ExportDatabase(const QString& file)
{
    if (file.isEmpty())
        return false;
    // A failed copy must never read as saved: the caller closes the window on True.
    const QString error = exportInto(file);
    if (error.isEmpty())
        return true;
    Platform::dialogs().messageBox(QStringLiteral("An error occurred. Error: ") + error);
    return false;
}

} // namespace Module_Database
