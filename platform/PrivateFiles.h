#pragma once

#include <QByteArray>
#include <QString>

// Files that hold a secret of the user's (an API key): made readable by the
// owner alone, and checked before their content is trusted.
namespace Platform {

// True when the file's permissions let users other than its owner read it.
// On Windows the per-user data folder is private to the user by its ACL and
// Qt reports no group or other bits, so this answers false there.
bool isReadableByOthers(const QString& path);

// Creates a new file with owner-only permissions and writes `content` into it;
// false when the file exists already or cannot be written.
bool createPrivateFile(const QString& path, const QByteArray& content);

} // namespace Platform
