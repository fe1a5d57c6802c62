#pragma once

#include <QString>

namespace Platform {

// The longest file name, in bytes of the system's own encoding, that the file
// system of `folder` takes (255 where it cannot tell).
int longestFileName(const QString& folder);
// `name`'s length as the file system counts it.
int fileNameBytes(const QString& name);

// The file that writing `path` reaches: every symbolic link followed, one
// whose target is missing too, so a new file is made where the link points.
// Empty when the links go round or nest too deep to follow.
QString linkedFile(const QString& path);

} // namespace Platform
