#pragma once

#include "platform/Exceptions.h"
#include "platform/Json.h"

#include <QString>

#include <memory>

// The per-user preference store: one JSON object in "<product>/<product>.pref"
// inside the per-user application-data folder.
namespace Module_Preferences {

class PreferenceNotFoundException : public RuntimeException {
public:
    explicit PreferenceNotFoundException(const QString& key)
        : RuntimeException(QStringLiteral("Preference value '") + key + QStringLiteral("' does not exist.")) {}
    QString className() const override { return QStringLiteral("PreferenceNotFoundException"); }
};

class Prefs {
public:
    explicit Prefs(QString appName);

    // The stored value, else the default (which is then stored), else
    // PreferenceNotFoundException. A stored value of another JSON type than
    // its default's is taken as missing, with a warning that names the key.
    Platform::Json Get(const QString& key);
    QString GetString(const QString& key) { return Platform::jsonString(Get(key)); }
    // True when the file existed and held a JSON object (or only white space)
    // within the bounds of JSON from outside. The file is the one the system's
    // open reaches; one no open can reach (a loop of links, a link into a
    // missing folder) is missing, with a warning. IOException when it is there
    // but is not a plain file, is larger than the most that is read, or cannot
    // be read.
    bool Load();
    void LoadDefaultPrefs(const QString& json);
    // In memory only; Save writes it.
    void Set(const QString& key, const Platform::Json& value);
    bool Save();

    const Platform::Json& content() const { return mPreferences; }
    const QString& file() const { return mPreferencesFile; }

private:
    QString mAppName;
    Platform::Json mPreferences = Platform::Json::object();
    QString mPreferencesFile;
};

// The store, null until Initialize.
Prefs* Preferences();
void Initialize(const QString& appName);
// The defaults, built by SetDefaultPreferences.
const Platform::Json& DefaultPrefs();
void SetDefaultPreferences();
// Initialize, defaults, Load; a missing, broken or unreadable file leaves exactly
// the defaults, and one that cannot be reached or read is logged as a warning.
void InitializePreferences(const QString& appName);

// The per-user application-data folder: %APPDATA% on Windows, the XDG data
// home elsewhere, unless overridden (tests).
QString ApplicationDataFolder();
void setApplicationDataFolder(const QString& folder);
// "<application data>/<appName>", created when missing; IOException when it cannot be.
QString ProductFolder(const QString& appName);

} // namespace Module_Preferences
