#pragma once

#include <QString>

// The check of a downloaded installer against the digest its manifest entry gives.
namespace Vane {

// SHA-256 of the file's contents as 64 upper-case hex digits, read in chunks;
// empty for an empty path, an unreadable file or a read error.
QString Sha256OfFile(const QString& path);

// Whether the file has the digest of the manifest: the SHA-256 text, blanks
// around it left out, when it is not blank, else the MD5 text as it stands.
// Hex letters match in either case. An empty digest, and a file that cannot
// be read, never match.
bool FileMatchesDigest(const QString& path, const QString& md5, const QString& sha256);

} // namespace Vane
