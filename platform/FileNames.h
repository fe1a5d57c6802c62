#pragma once

#include <QString>

#include <system_error>

namespace Platform {

// The longest file name, in bytes of the system's own encoding, that the file
// system of `folder` takes (255 where it cannot tell).
int longestFileName(const QString& folder);
// `name`'s length as the file system counts it.
int fileNameBytes(const QString& name);

// The file that the system's own open of `path` reaches.
struct LinkedFile {
    // Empty when no file can be reached that way.
    QString path;
    // The links go round, or nest deeper than the system follows.
    bool goesRound = false;
    // The system's reason, such as a folder on the way that is missing.
    QString reason;
    // Where the way stopped, when it did at a folder: the first one on it
    // that does not exist, or the first name on it that is a file and not a
    // folder; and the file the path would have reached past it.
    QString missingFolder;
    QString fileNotFolder;
    QString wanted;
};
// Every symbolic link is followed as the system follows it: a path that
// resolves gives its canonical path; a link to a missing file gives the file
// that opening it with O_CREAT would make, each hop's relative text read from
// the real folder of the link that holds it (never from the path as typed, so
// ".." after a folder link leads where the system goes). Every path the
// program opens, writes or remembers is resolved here and nowhere else.
LinkedFile linkedFile(const QString& path);

// What a path leads to. Only a plain file is ever read or replaced as a
// preference file or a document: a FIFO blocks its reader, a device reads
// without end, and as root a rename over either replaces a system file.
enum class FileKind { Missing, Plain, Folder, Fifo, Device, Socket, Other };
// Through every link, as the system's own open goes.
FileKind fileKindOf(const QString& path);
#ifndef Q_OS_WIN
// Of a file already open, so no other program can change it between a check and the open.
FileKind fileKindOf(int descriptor);
#endif
// For a sentence that names the file first: "a folder", "a FIFO (a named
// pipe)", "a device", "a socket", "not a plain file"; empty for a plain or
// missing file.
QString describeFileKind(FileKind kind);

// Makes `path` as a new, empty file; fails when any entry has that name.
std::error_code createNewFile(const QString& path);
// Moves `from` over `to` in one step, as the system's rename does.
std::error_code replaceFile(const QString& from, const QString& to);
// Flushes `path` (a file or a folder) to the disk. A file system that cannot
// sync a folder gives no error.
std::error_code syncToDisk(const QString& path);
// A shared folder such as /tmp (the sticky bit): only a file's owner may
// remove or replace it there.
bool isSharedFolder(const QString& folder);
// The entry `path` (a link itself, not what it leads to) lies in a shared
// folder and belongs to another user, so the system lets this process
// neither remove nor replace it: only the entry's owner, the folder's owner
// and a process with the privilege to act for any owner (root) may.
bool isOtherUsersInSharedFolder(const QString& path);
// `folder` is on a file system mounted read-only.
bool isOnReadOnlyDisk(const QString& folder);

} // namespace Platform
