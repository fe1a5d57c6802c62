#pragma once

#include "platform/Json.h"

#include <QString>
#include <QStringList>

namespace Vane {

// The versions the user chose to skip, kept in the updater's own preference
// file ("Vane_Preferences") under "IgnoreVersionsPref".
class IgnoredVersions {
public:
    enum class LoadResult {
        Loaded,
        Missing,    // no file, or a link to one that is not there yet
        Damaged,    // not JSON, beyond its bounds, or a list not of texts alone: kept beside
        Unreadable, // not a plain file, larger than the most, or one that cannot be read or reached
    };

    // Adds a version unless it is empty or already listed (case ignored).
    void IgnoreVersion(const QString& version);
    void ResetIgnored() { mVersions.clear(); }
    bool isIgnored(const QString& version) const { return mVersions.contains(version, Qt::CaseInsensitive); }
    const QStringList& versions() const { return mVersions; }

    // Replaces the list with the file's, the file being the one the system's
    // open of `path` reaches. A missing or blank file leaves it empty. A file
    // that is not JSON, or whose list is not an array, also leaves it empty;
    // of a list holding items that are not texts, the texts are kept. Either
    // way the file is kept beside as "<name>.damaged", so the next save loses
    // nothing of it, with one warning. A file that cannot be read or reached,
    // is not a plain file (a FIFO, a device) or is larger than the most a
    // preference file is read at leaves the list empty with a warning, and no
    // copy.
    LoadResult LoadPrefs(const QString& path);
    // Writes the list, indented, replacing the file whole. False when it cannot be written.
    bool SavePrefs(const QString& path) const;

    static QStringList JSONToStringArray(const Platform::Json& array);
    static Platform::Json StringArrayToJSON(const QStringList& strings);

private:
    QStringList mVersions;
};

} // namespace Vane
