/*
 * Packs a file or folder into a zip archive with libzip and unpacks an archive into a newly made
 * folder. Unpacking runs in a fixed order: open, check every entry into a plan, compare the total
 * with the free space, make the folder, and only then write the planned entries. The helpers
 * return false or an empty result and fill a reason text, which the class passes to RaiseError,
 * while success goes through DoCompleted and its signals. A folder that unpacked completely is
 * entered in a set kept for the whole process, which later answers whether a path came from here.
 */
#include "update/install/ZipShell.h"

#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "update/engine/VaneFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <zip.h>

#include <memory>
#include <vector>

namespace Vane {

namespace {

// Unix file types in the upper half of an entry's external attributes.
constexpr std::uint32_t kTypeMask = 0170000;
// These values are compared whole after masking, not tested as single bits: a link (0120000)
// contains the bit of a regular file (0100000).
constexpr std::uint32_t kTypeRegular = 0100000;
constexpr std::uint32_t kTypeFolder = 0040000;
constexpr std::uint32_t kTypeLink = 0120000;
// A Windows reparse point: a link or a junction.
constexpr std::uint32_t kWindowsReparsePoint = 0x400;

// Shared by every ZipShell in the process and gone when it ends. The set has no lock of its own,
// so callers have to keep to one thread.
QSet<QString>& unpackedFolders()
{
    static QSet<QString> folders;
    return folders;
}

// Gives one spelling per path, so that adding, looking up and removing agree: with "/tmp" as the
// working folder, "out/./v2/" and "/tmp/out/v2" both give "/tmp/out/v2". Links are not resolved.
QString registryKey(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Discards instead of closing, because zip_close would write pending changes back; this owner is
// used for archives that are only read.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ZipCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// When zip_open fails there is no archive to ask for a message, only a code. The text is copied
// into the QString before zip_error_fini releases the error's own storage.
QString openErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// A null result means failure, and only then is `reason` touched.
ArchivePtr openForReading(const QString& path, QString& reason)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse
    // the archive if they disagree, so the checks in planUnpack start from consistent data.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        reason = QStringLiteral("Cannot open the archive: ") + openErrorText(code);
    return ArchivePtr(archive);
}

// One entry that passed every check, with where it goes below the new folder.
struct PlannedEntry {
    // The entry is opened by this position and not by its name, so two entries with one name still
    // lead to their own data.
    zip_uint64_t index = 0;
    QString relativePath;
    bool isFolder = false;
    std::uint32_t unixMode = 0; // permission bits, 0 when the archive gives none
    std::int64_t size = 0;      // as the archive declares it; no more is written
};

// The first two bounds come from the ZipShell's settings, the last is the archive file's size on
// disk.
struct UnpackLimits {
    std::int64_t maxEntries = 0;
    std::int64_t maxBytes = 0;
    std::int64_t archiveBytes = 0;
};

// The entry's name as a path inside the destination, or a reason to refuse it.
bool relativePathOf(const QString& name, QString& relative, QString& reason)
{
    // Some Windows tools write backslashes; both count as separators so that
    // "..\\" is caught the same way as "../".
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/'))) {
        reason = QStringLiteral("absolute path");
        return false;
    }
    // A colon names a drive ("C:x") or an alternate data stream on Windows.
    if (path.contains(QLatin1Char(':'))) {
        reason = QStringLiteral("drive letter or stream name");
        return false;
    }
    // Empty and "." parts disappear while the rest is rejoined, so "./app//bin/" becomes
    // "app/bin".
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // Windows drops trailing dots and blanks, so "..." or ".. " would climb too.
        bool onlyDotsAndBlanks = true;
        // One other character is enough for a part to pass: "..", "..." and ". ." are refused,
        // ".config" is kept.
        for (const QChar c : part)
            onlyDotsAndBlanks = onlyDotsAndBlanks && (c == QLatin1Char('.') || c == QLatin1Char(' '));
        if (onlyDotsAndBlanks) {
            reason = QStringLiteral("parent folder reference");
            return false;
        }
        parts.append(part);
    }
    // Reached by names such as "./", which leave no part over. Like every other refusal here, it
    // makes planUnpack turn down the whole archive.
    if (parts.isEmpty()) {
        reason = QStringLiteral("empty name");
        return false;
    }
    relative = parts.join(QLatin1Char('/'));
    return true;
}

// Checks every entry before anything is written; false with a reason at the first refusal.
bool planUnpack(zip_t* archive, const UnpackLimits& limits, std::vector<PlannedEntry>& plan, std::int64_t& total,
                QString& reason)
{
    const std::int64_t maxEntries = limits.maxEntries;
    const std::int64_t maxBytes = limits.maxBytes;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) {
        reason = QStringLiteral("Cannot read the archive's entries");
        return false;
    }
    // Tested before the loop, so an oversized directory costs no work per entry.
    if (count > maxEntries) {
        reason = QStringLiteral("The archive holds %1 entries, more than %2").arg(count).arg(maxEntries);
        return false;
    }
    total = 0;
    std::int64_t packedTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // With this flag libzip guesses the stored name's encoding and hands it back as UTF-8,
        // which is what the conversion below expects.
        const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!rawName) {
            reason = QStringLiteral("Cannot read the name of entry %1").arg(i);
            return false;
        }
        const QString name = QString::fromUtf8(rawName);
        PlannedEntry entry;
        entry.index = index;
        QString why;
        if (!relativePathOf(name, entry.relativePath, why)) {
            reason = QStringLiteral("Refused entry \"%1\": %2").arg(name, why);
            return false;
        }
        // Has to look at the original name, since relativePathOf has already dropped the trailing
        // separator from the relative path.
        entry.isFolder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
            reason = QStringLiteral("Cannot read the attributes of entry \"%1\"").arg(name);
            return false;
        }
        if (system == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the file mode in the upper 16 bits: 0x81ED0000 gives 0100755, a
            // regular file with permissions 0755.
            const std::uint32_t mode = attributes >> 16;
            const std::uint32_t type = mode & kTypeMask;
            if (type == kTypeLink) {
                reason = QStringLiteral("Refused entry \"%1\": link").arg(name);
                return false;
            }
            // Type 0 means that the archive states none; such an entry passes, and its name alone
            // decides whether it is a folder. Devices, pipes and sockets end here.
            if (type != 0 && type != kTypeRegular && type != kTypeFolder) {
                reason = QStringLiteral("Refused entry \"%1\": not a file or folder").arg(name);
                return false;
            }
            if (type == kTypeFolder)
                entry.isFolder = true;
            // Keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky.
            entry.unixMode = mode & 0777;
        } else if ((system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_WINDOWS_NTFS)
                   && (attributes & kWindowsReparsePoint)) {
            reason = QStringLiteral("Refused entry \"%1\": link").arg(name);
            return false;
        }

        zip_stat_t stat;
        zip_stat_init(&stat);
        // Both sizes must be known, because every limit below is computed from them.
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
            reason = QStringLiteral("Cannot read the size of entry \"%1\"").arg(name);
            return false;
        }
        // Subtracting from the limit avoids the overflow that adding a huge declared size to
        // `total` could cause. `total` never exceeds `maxBytes` after a pass, so the difference
        // stays valid: with a limit of 1000 and 700 used, 300 passes and 301 is refused.
        if (stat.size > static_cast<zip_uint64_t>(maxBytes - total)) {
            reason = QStringLiteral("The archive unpacks to more than %1 bytes").arg(maxBytes);
            return false;
        }
        // Packed data that expands a hundredfold and more is a bomb, not a program.
        if (stat.size > static_cast<zip_uint64_t>(ZipShell::kExpansionFreeBytes)
            && stat.size / ZipShell::kMaximumExpansion > stat.comp_size) {
            // The division rounds down. With a factor of 100 and 1000 packed bytes, an entry above
            // kExpansionFreeBytes passes up to 100,099 bytes and is refused from 100,100.
            reason = QStringLiteral("Refused entry \"%1\": it expands to more than %2 times its packed size")
                         .arg(name)
                         .arg(ZipShell::kMaximumExpansion);
            return false;
        }
        // Entries that share their packed data would add up to more than the file holds.
        if (stat.comp_size > static_cast<zip_uint64_t>(limits.archiveBytes - packedTotal)) {
            reason = QStringLiteral("The archive's entries are larger than the archive itself");
            return false;
        }
        // Neither sum can overflow, as the checks above hold them to the archive's size and to
        // `maxBytes`. `total` also goes back to Decompress for the free space check.
        packedTotal += static_cast<std::int64_t>(stat.comp_size);
        total += static_cast<std::int64_t>(stat.size);
        entry.size = static_cast<std::int64_t>(stat.size);
        plan.push_back(entry);
    }
    // Many entries just small enough to pass one by one are a bomb as well.
    if (total > ZipShell::kExpansionFreeBytes && total / ZipShell::kMaximumExpansion > packedTotal) {
        reason = QStringLiteral("Refused archive: its entries expand to more than %1 times their packed size")
                     .arg(ZipShell::kMaximumExpansion);
        return false;
    }
    return true;
}

// The modes a new file or folder is created with; the user's umask then takes
// away what it takes from any new file. Owner read and write always, and never
// write for group or others: the replacement scripts copy these modes into the
// program's folder as they are.
QFileDevice::Permissions permissionsFor(std::uint32_t mode)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser;
    // Write bits for group and others have no row, so they are lost whatever the archive says:
    // 0777 becomes 0755, and 0400 becomes 0600 through the owner's fixed read and write.
    const struct { std::uint32_t bit; QFileDevice::Permissions flags; } kBits[] = {
        {0100, QFileDevice::ExeOwner | QFileDevice::ExeUser},
        {0040, QFileDevice::ReadGroup}, {0010, QFileDevice::ExeGroup},
        {0004, QFileDevice::ReadOther}, {0001, QFileDevice::ExeOther},
    };
    for (const auto& b : kBits)
        if (mode & b.bit)
            p |= b.flags;
    return p;
}

// Makes the folders of `relative` below `root` that do not exist yet.
bool makeFolders(const QString& root, const QString& relative)
{
    // `root` itself must exist already. An empty `relative` has no parts, so nothing is made and
    // the answer is true, which is the case for files at the top level.
    QString path = root;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // A link to a folder also counts as a folder for isDir, so it is excluded here; following
        // it could take the files outside `root`.
        if (info.isDir() && !info.isSymLink())
            continue;
        // exists() follows links and answers false for a dangling one, hence the separate link
        // test.
        if (info.exists() || info.isSymLink() || !QDir().mkdir(path, permissionsFor(0755)))
            return false;
    }
    return true;
}

// Writes one planned file. `budget` is shared by all files of the run and counts down with each
// block. A failure may leave a partial file, which Decompress removes together with the folder.
bool extractFile(zip_t* archive, const PlannedEntry& entry, const QString& root, std::int64_t& budget,
                 QString& reason)
{
    const QString target = QDir(root).filePath(entry.relativePath);
    const qsizetype slash = entry.relativePath.lastIndexOf(QLatin1Char('/'));
    if (!makeFolders(root, slash < 0 ? QString() : entry.relativePath.left(slash))) {
        reason = QStringLiteral("Cannot create the folder for ") + entry.relativePath;
        return false;
    }
    // NewOnly: a second entry of the same name must not overwrite the first.
    QFile out(target);
    // NewOnly also stops names that differ only in case where the file system ignores case. A mode
    // of 0 means that the archive gave no permissions, and 0644 stands in for it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissionsFor(entry.unixMode ? entry.unixMode : 0644))) {
        reason = QStringLiteral("Cannot create ") + entry.relativePath + QStringLiteral(": ") + out.errorString();
        return false;
    }
    EntryPtr in(zip_fopen_index(archive, entry.index, 0));
    if (!in) {
        reason = QStringLiteral("Cannot read ") + entry.relativePath + QStringLiteral(": ")
            + QString::fromUtf8(zip_strerror(archive));
        return false;
    }
    std::vector<char> buffer(1 << 16);
    std::int64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            reason = QStringLiteral("Cannot read ") + entry.relativePath + QStringLiteral(": ")
                + QString::fromUtf8(zip_file_strerror(in.get()));
            return false;
        }
        if (n == 0)
            break;
        // The sizes in the directory were checked already; a damaged or forged
        // archive could still deliver more than it declared.
        written += n;
        // Both counts are tested before the block is written, so no byte beyond the declared size
        // or the shared budget reaches the disk.
        if (written > entry.size) {
            reason = QStringLiteral("Refused entry \"%1\": it holds more than the %2 bytes it declares")
                         .arg(entry.relativePath)
                         .arg(entry.size);
            return false;
        }
        budget -= n;
        if (budget < 0) {
            reason = QStringLiteral("The archive unpacks to more than its size limit");
            return false;
        }
        if (out.write(buffer.data(), n) != n) {
            reason = QStringLiteral("Cannot write ") + entry.relativePath + QStringLiteral(": ") + out.errorString();
            return false;
        }
    }
    // Buffered data may be flushed only on closing, so a full disk can show up as late as this;
    // the error is therefore read after close().
    out.close();
    if (out.error() != QFileDevice::NoError) {
        reason = QStringLiteral("Cannot write ") + entry.relativePath + QStringLiteral(": ") + out.errorString();
        return false;
    }
    return true;
}

// The entries may come in any order: "app/bin/tool" makes its own folders, and a later "app/"
// finds them and passes. Stored folder permissions are not applied, as makeFolders uses 0755
// throughout.
bool extractAll(zip_t* archive, const std::vector<PlannedEntry>& plan, const QString& destination,
                std::int64_t maxBytes, QString& reason)
{
    std::int64_t budget = maxBytes;
    for (const PlannedEntry& entry : plan) {
        if (entry.isFolder) {
            if (!makeFolders(destination, entry.relativePath)) {
                reason = QStringLiteral("Cannot create the folder ") + entry.relativePath;
                return false;
            }
            continue;
        }
        if (!extractFile(archive, entry, destination, budget, reason))
            return false;
    }
    return true;
}

// The nearest folder that exists on the way to `path`.
QString existingFolderOn(const QString& path)
{
    // Climbs one level at a time: for "/opt/new/v2" with only "/opt" present, the answer is
    // "/opt". The destination usually does not exist yet, and free space can be asked only of a
    // place that does.
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    while (!info.isDir()) {
        const QString parent = info.absolutePath();
        // A root is its own parent; without this test a missing drive would keep the loop running
        // forever.
        if (parent == info.absoluteFilePath())
            return QString();
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

// Answers -1 when the system cannot tell, which Decompress keeps apart from a full disk with 0
// bytes.
std::int64_t systemFreeSpace(const QString& folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

// The folder for an unpack: `requested` made new, or a fresh one beside the archive.
QString makeNewFolder(const QString& archive, const QString& requested, QString& reason)
{
    if (requested.isEmpty()) {
        const QFileInfo info(archive);
        // Six random characters replace the X's, so "app-1.2.zip" gives "app-1.2-" plus those six.
        // completeBaseName cuts only the last suffix and keeps the version whole.
        QTemporaryDir dir(info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("-XXXXXX")));
        if (!dir.isValid()) {
            reason = QStringLiteral("Cannot create a folder beside the archive: ") + dir.errorString();
            return QString();
        }
        // Otherwise the destructor of `dir` would delete the folder on return.
        dir.setAutoRemove(false);
        return dir.path();
    }
    const QString path = QFileInfo(requested).absoluteFilePath();
    // mkdir, not mkpath, for the last step: it fails when the folder exists
    // already, so a folder with someone else's files is never taken over.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QDir().mkdir(path, permissionsFor(0755))) {
        reason = QStringLiteral("Cannot create a new folder at ") + QDir::toNativeSeparators(path)
            + QStringLiteral(" (it must not exist yet)");
        return QString();
    }
    return path;
}

// Adds an item and then, for a folder, its children by recursion. A folder's `entryName` must end
// in "/", because child names are appended directly to it. `reason` doubles as the stop signal:
// once it is set, the remaining calls return at once.
void addTree(zip_t* archive, const QFileInfo& item, const QString& entryName, QString& reason)
{
    if (!reason.isEmpty())
        return;
    // planUnpack refuses links as well, so an archive holding one could not be unpacked here
    // again.
    if (item.isSymLink()) {
        reason = QStringLiteral("Links are not packed: ") + QDir::toNativeSeparators(item.absoluteFilePath());
        return;
    }
    const QByteArray name = entryName.toUtf8();
    // Of a file's permissions only the owner's execute bit survives, as 0755 or 0644; folders are
    // stored as 0755.
    const std::uint32_t mode = item.permissions().testFlag(QFileDevice::ExeOwner) ? 0755 : 0644;
    zip_int64_t index = -1;
    if (item.isDir()) {
        index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        if (index >= 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             (kTypeFolder | 0755) << 16);
    } else {
        // The source only records the path; the content is read during zip_close, so the files
        // must stay in place until writeArchive has closed the archive. The arguments 0 and -1
        // select the whole file.
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(item.absoluteFilePath()).constData(), 0, -1);
        if (source) {
            index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
            // A successful zip_file_add takes over the source; after a failure it still belongs to
            // the caller and has to be freed here.
            if (index < 0)
                zip_source_free(source);
        }
        if (index >= 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             (kTypeRegular | mode) << 16);
    }
    if (index < 0) {
        reason = QStringLiteral("Cannot add ") + entryName + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive));
        return;
    }
    if (!item.isDir())
        return;
    // Hidden and system items are asked for explicitly, as they would be left out otherwise.
    // Sorting by name gives a repeatable order.
    const QFileInfoList children = QDir(item.absoluteFilePath())
        .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& child : children)
        addTree(archive, child,
                entryName + child.fileName()
                    + (child.isDir() && !child.isSymLink() ? QStringLiteral("/") : QString()),
                reason);
}

bool writeArchive(const QString& source, const QString& archivePath, QString& reason)
{
    const QFileInfo item(source);
    if (!item.exists()) {
        reason = QStringLiteral("Nothing to pack at ") + QDir::toNativeSeparators(source);
        return false;
    }
    int code = 0;
    // The library writes to a temporary file and renames it on close, so a
    // failed pack leaves an existing archive as it was.
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        reason = QStringLiteral("Cannot create the archive: ") + openErrorText(code);
        return false;
    }
    // The item's own name becomes the top of the archive: packing a folder "App" yields "App/"
    // first and then "App/...".
    addTree(archive, item, item.fileName() + (item.isDir() ? QStringLiteral("/") : QString()), reason);
    if (!reason.isEmpty()) {
        zip_discard(archive);
        return false;
    }
    // The data is compressed and written here, so most disk errors appear only now. A failed
    // zip_close leaves the archive open, and it still has to be discarded.
    if (zip_close(archive) != 0) {
        reason = QStringLiteral("Cannot write the archive: ") + QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace

ZipShell::ZipShell(QObject* parent)
    : QObject(parent)
{
}

ZipShell::~ZipShell() = default;

// An empty destination puts "App.zip" beside "App", an existing folder receives "App.zip" inside
// it, and any other path is taken as the archive's own name.
void ZipShell::Compress(const QString& source, const QString& destination)
{
    if (source.isEmpty())
        throw NilObjectException(QStringLiteral("Compress needs a source"));
    const QFileInfo sourceInfo(source);
    const QString archiveName = sourceInfo.fileName() + QStringLiteral(".zip");
    QString archive;
    if (destination.isEmpty())
        archive = sourceInfo.absoluteDir().filePath(archiveName);
    else if (QFileInfo(destination).isDir())
        archive = QDir(destination).filePath(archiveName);
    else
        archive = destination;

    mResultFolderItem = archive;
    // Synchronous mode leaves the operation unset, and DoCompleted chooses its signal by it.
    // Errors are signalled in either mode.
    if (mMode != ExecuteMode::Synchronous)
        mCurrentOperation = Operation::Compressing;
    QString reason;
    if (!writeArchive(source, archive, reason)) {
        RaiseError(reason);
        return;
    }
    DoCompleted();
}

void ZipShell::Decompress(const QString& archive, const QString& destination)
{
    // Throws only when both paths are empty; a destination without an archive ends in the Error
    // signal below instead.
    if (archive.isEmpty() && destination.isEmpty())
        throw NilObjectException(QStringLiteral("Decompress needs an archive"));
    mResultFolderItem = destination;
    mZipFile = archive;
    if (mMode != ExecuteMode::Synchronous)
        mCurrentOperation = Operation::Decompressing;

    QString reason;
    ArchivePtr zip = archive.isEmpty() ? nullptr : openForReading(archive, reason);
    if (!zip) {
        RaiseError(reason.isEmpty() ? QStringLiteral("No archive to unpack") : reason);
        return;
    }
    UnpackLimits limits;
    limits.maxEntries = mMaximumEntries;
    limits.maxBytes = mMaximumTotalBytes;
    limits.archiveBytes = QFileInfo(archive).size();
    std::vector<PlannedEntry> plan;
    std::int64_t total = 0;
    if (!planUnpack(zip.get(), limits, plan, total, reason)) {
        RaiseError(reason);
        return;
    }
    // The folder to unpack into has not been made yet, so the question goes to its nearest
    // existing ancestor. A function in mFreeSpace takes the place of the system's answer.
    const QString onDisk = existingFolderOn(destination.isEmpty() ? QFileInfo(archive).absolutePath() : destination);
    const std::int64_t free = onDisk.isEmpty() ? -1 : (mFreeSpace ? mFreeSpace : systemFreeSpace)(onDisk);
    // An unknown answer (some network drives give none) leaves the size cap as the bound.
    if (free >= 0 && free - kFreeSpaceReserve < total) {
        // With 300 bytes to unpack and a reserve of 100, 400 free bytes are enough and 399 are
        // not.
        RaiseError(QStringLiteral("There is not enough free space to unpack the update: it needs %1 bytes and %2 bytes "
                                  "are kept free, but only %3 bytes are free")
                       .arg(total)
                       .arg(kFreeSpaceReserve)
                       .arg(free));
        return;
    }
    // Made only after every check has passed, so a refused archive leaves nothing on disk.
    const QString folder = makeNewFolder(archive, destination, reason);
    if (folder.isEmpty()) {
        RaiseError(reason);
        return;
    }
    if (!extractAll(zip.get(), plan, folder, mMaximumTotalBytes, reason)) {
        // The folder is ours and new: a half-unpacked version must not stay behind.
        try {
            // A failure to clean up is only logged, so that the caller still learns the original
            // reason.
            DeleteRecursive(folder);
        } catch (const RuntimeException& e) {
            qCWarning(lcUpdate) << "Could not remove the unpack folder:" << e.Message();
        }
        RaiseError(reason);
        return;
    }
    // Registered only after a complete unpack, and before DoCompleted, so that a handler of the
    // signal can already ask IsUnpackedFolder.
    unpackedFolders().insert(registryKey(folder));
    // Replaces the requested path, which may have been empty, with the folder really used.
    mResultFolderItem = folder;
    DoCompleted();
}

// Gives the first entry's name without one trailing separator, so "App.app/" becomes "App.app";
// later entries are not looked at. An unreadable or empty archive gives an empty string, without
// an Error signal.
QString ZipShell::ContentsOf(const QString& archive) const
{
    QString reason;
    ArchivePtr zip = openForReading(archive, reason);
    if (!zip || zip_get_num_entries(zip.get(), 0) <= 0)
        return QString();
    const char* name = zip_get_name(zip.get(), 0, ZIP_FL_ENC_GUESS);
    QString first = name ? QString::fromUtf8(name) : QString();
    if (first.endsWith(QLatin1Char('/')) || first.endsWith(QLatin1Char('\\')))
        first.chop(1);
    return first;
}

// Forgets the recorded operation and paths only. Files, the set of unpacked folders and the last
// error message stay as they are.
void ZipShell::Close()
{
    mCurrentOperation = Operation::None;
    mResultFolderItem.clear();
    mZipFile.clear();
}

bool ZipShell::IsUnpackedFolder(const QString& folder)
{
    return !folder.isEmpty() && unpackedFolders().contains(registryKey(folder));
}

// Takes the folder out of the set but leaves its files on disk. A path that is not registered has
// no effect.
void ZipShell::ReleaseUnpackedFolder(const QString& folder)
{
    unpackedFolders().remove(registryKey(folder));
}

void ZipShell::DoCompleted()
{
    // A handler that throws turns the completion into an error; the recorded
    // archive and folder are then kept, as after any failed operation.
    try {
        // With no operation recorded neither signal is sent, and only the clearing below takes
        // place.
        if (mCurrentOperation == Operation::Compressing)
            emit CompressCompleted(mResultFolderItem);
        else if (mCurrentOperation == Operation::Decompressing)
            emit DecompressCompleted(mZipFile, mResultFolderItem);
    } catch (const RuntimeException& e) {
        RaiseError(e.Message());
        return;
    } catch (const std::exception& e) {
        RaiseError(QString::fromLocal8Bit(e.what()));
        return;
    }
    // After a success the paths are gone, so a handler should take them from the signal's
    // arguments.
    mResultFolderItem.clear();
    mZipFile.clear();
    mCurrentOperation = Operation::None;
}

// The message is stored before the signal, so a handler can already read it. This returns
// normally, so every caller has to leave its own method afterwards. The operation and paths stay
// recorded until Close or the next run.
void ZipShell::RaiseError(const QString& reason)
{
    mErrorMessage = reason;
    qCDebug(lcUpdate) << "Vane.ZipShell error:" << reason;
    emit Error();
}

} // namespace Vane
