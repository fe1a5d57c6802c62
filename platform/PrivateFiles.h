#pragma once

#include <QByteArray>
#include <QString>

// Files that hold a secret of the user's (an API key) or an address the
// program sends it to: made private to the owner, and checked before their
// content is trusted.
namespace Platform {

// Why a file that holds a secret cannot be trusted. A file another user owns
// or may write could have been given an address of theirs, to collect the
// key; one others may read gives the key away.
enum class FileExposure {
    Private,
    OwnedByOther,
    WritableByOthers,
    ReadableByOthers,
};

// True when the file's permissions let users other than its owner read it.
// On Windows the per-user data folder is private to the user by its ACL and
// Qt reports no group or other bits, so this answers false there.
bool isReadableByOthers(const QString& path);

// A private file read whole, or why it was not.
struct PrivateFileRead {
    // NotRegular: a link, a folder, a pipe or a device stands where the file
    // should be. NotOpened and Unreadable carry the system's reason.
    enum class Outcome { Read, Missing, NotOpened, Unreadable, NotRegular, TooLarge, Exposed };
    Outcome outcome = Outcome::Missing;
    FileExposure exposure = FileExposure::Private;
    QString reason;
    QByteArray content;
};

// Reads the regular file at `path` when it is the user's own and no one else
// may read or write it. A link in the file's place is not followed: whoever
// may change it could point it at another file. The checks are made on the
// file as opened, so it cannot be swapped for another between the check and
// the read; a file longer than `maxSize` bytes is not read. On Windows only
// the size and the kind are checked (see isReadableByOthers).
PrivateFileRead readPrivateFile(const QString& path, qint64 maxSize);

// Creates a new file with owner-only permissions and writes `content` into it;
// false when the file exists already or cannot be written.
bool createPrivateFile(const QString& path, const QByteArray& content);

} // namespace Platform
