#pragma once

#include "platform/FileNames.h"

#include <QByteArray>
#include <QString>

namespace Platform {

// The largest preference file that is read: far more than the program ever
// writes into one, and little enough to hold in memory.
inline constexpr qint64 kMostPreferenceBytes = 1024 * 1024;

// A file read whole, or why it was not.
struct WholeFileRead {
    enum class Outcome {
        Read,
        Missing,     // nothing there, or a link to a file that is not there yet
        Unreachable, // no open gets there: a loop of links, a link into a missing folder
        NotPlain,    // a folder, a FIFO, a device or a socket stands there
        Unreadable,  // it could not be opened or a read failed
        TooLarge,
    };
    Outcome outcome = Outcome::Missing;
    // What stands there, for NotPlain.
    FileKind kind = FileKind::Missing;
    // For a sentence after the file's name, such as "it is a device"; empty
    // when it was read or is missing.
    QString reason;
    QByteArray content;
};

// Reads the plain file that the system's own open of `path` reaches, when it
// holds at most `maxSize` bytes. The kind is that of the file as opened, and
// the open never waits (for a FIFO's writer), so nothing but a plain file is
// ever read from; a read that fails is a failure, never an empty file.
WholeFileRead readWholeFile(const QString& path, qint64 maxSize);
#ifndef Q_OS_WIN
// The same for a file already open, read from where it stands.
WholeFileRead readOpenFile(int descriptor, qint64 maxSize);
#endif

// Writes `bytes` as the whole new content of `path`: into a temporary file
// beside it that replaces the old one only once every byte is on disk, so a
// failure (a full disk, a folder that takes no new file) leaves the old file
// as it was. Only a plain file, or a name with nothing there yet, is
// replaced: a folder, a FIFO, a device or a socket (through a link too) is
// left as it is, as root too. False with the reason in `error` when it failed.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace Platform
