#pragma once

#include <QString>

// File services used around an update download.
namespace Vane {

// MD5 of the file's contents as 32 upper-case hex digits; empty for an empty path,
// an unreadable file or a read error.
QString HashOfFile(const QString& path);

// A new, empty folder at a unique temporary path. Raises IOException when it cannot be made.
QString GetTemporaryFolder();

// Removes a file, or a folder with everything in it (links are removed, never
// followed). Nothing happens for an empty path, a missing or a read-only item.
// Raises IOException at the first removal the system refuses.
void DeleteRecursive(const QString& path);

// Removes every ".DS_Store" file (any case) below a folder; nothing for a file.
void DeleteDSStoreRecursive(const QString& folder);

// The running program's executable file.
QString TrueExecutableFile();

// Whether the program may go on to download and install: always true here.
bool XcopySupported();

} // namespace Vane
