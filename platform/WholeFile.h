#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// Writes `bytes` as the whole new content of `path`: into a temporary file
// beside it that replaces the old one only once every byte is on disk, so a
// failure (a full disk, a folder that takes no new file) leaves the old file
// as it was. False with the reason in `error` when it failed.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace Platform
