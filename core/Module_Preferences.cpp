#include "core/Module_Preferences.h"

#include "platform/Log.h"
#include "platform/StrictJson.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Module_Preferences {
namespace {

struct State {
    std::unique_ptr<Prefs> prefs;
    Platform::Json defaults; // null until SetDefaultPreferences
    QString dataFolderOverride;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

QString ApplicationDataFolder()
{
    if (!state().dataFolderOverride.isEmpty())
        return state().dataFolderOverride;
#ifdef Q_OS_WIN
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return QDir::fromNativeSeparators(appData);
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void setApplicationDataFolder(const QString& folder)
{
    state().dataFolderOverride = folder;
}

QString ProductFolder(const QString& appName)
{
    const QString base = ApplicationDataFolder();
    if (base.isEmpty())
        throw IOException(QStringLiteral("The application-data folder is not available."));
    const QString folder = QDir(base).filePath(appName);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw IOException(QStringLiteral("Could not create the folder ") + QDir::toNativeSeparators(folder));
    return folder;
}

Prefs::Prefs(QString appName)
    : mAppName(std::move(appName))
{
}

Platform::Json Prefs::Get(const QString& key)
{
    const std::string k = key.toStdString();
    const Platform::Json& defaults = state().defaults;
    if (mPreferences.is_object()) {
        const auto it = mPreferences.find(k);
        if (it != mPreferences.end()) {
            // A value of another type than its default's is one the program
            // cannot read: it is taken as missing.
            const auto expected = defaults.is_object() ? defaults.find(k) : defaults.end();
            if (expected == defaults.end() || Platform::sameJsonType(*it, *expected))
                return *it;
            const QString where = mPreferencesFile.isEmpty()
                ? QString()
                : QStringLiteral(" in ") + QDir::toNativeSeparators(mPreferencesFile);
            qCWarning(lcApp).noquote() << QStringLiteral("The preference \"%1\"%2 is %3, not %4; its default is used")
                                              .arg(key, where, Platform::describeJsonType(*it),
                                                   Platform::describeJsonType(*expected));
        }
    }
    if (defaults.is_null())
        throw NilObjectException(QStringLiteral("The default preferences are Nil."));
    const auto it = defaults.find(k);
    if (it == defaults.end())
        throw PreferenceNotFoundException(key);
    mPreferences[k] = *it;
    return *it;
}

bool Prefs::Load()
{
    const QString folder = ProductFolder(mAppName);
    mPreferencesFile = QDir(folder).filePath(mAppName + QStringLiteral(".pref"));
    // Read where the save writes: a link to a file that is not there yet is
    // a file that is not there yet, which the save then makes.
    using Outcome = Platform::WholeFileRead::Outcome;
    const Platform::WholeFileRead file = Platform::readWholeFile(mPreferencesFile, Platform::kMostPreferenceBytes);
    switch (file.outcome) {
    case Outcome::Read:
        break;
    case Outcome::Missing:
        return false;
    case Outcome::Unreachable:
        qCWarning(lcApp).noquote() << "The preference file" << QDir::toNativeSeparators(mPreferencesFile)
                                   << "cannot be reached:" << file.reason << "- the defaults are used";
        return false;
    case Outcome::NotPlain:
    case Outcome::Unreadable:
    case Outcome::TooLarge:
        throw IOException(QStringLiteral("Could not read ") + QDir::toNativeSeparators(mPreferencesFile)
                          + QStringLiteral(": ") + file.reason);
    }
    const QString text = QString::fromUtf8(file.content);
    if (text.trimmed().isEmpty())
        return true;
    try {
        // Within bounds that the save's dump and each look-up can go through:
        // a key given twice is taken as the JSON reader always took it.
        Platform::Json parsed =
            Platform::parseStrictJson(text, {.keys = Platform::kMostPreferenceKeys, .keysOnce = false});
        // Valid JSON that is not an object is as unusable as broken JSON.
        if (!parsed.is_object())
            throw JSONException(QStringLiteral("The data is not a JSON object"));
        mPreferences = std::move(parsed);
    } catch (const JSONException& e) {
        qCWarning(lcApp).noquote() << "The preference file" << QDir::toNativeSeparators(mPreferencesFile)
                                   << "cannot be used:" << e.Message() << "- the defaults are used";
        return false;
    }
    return true;
}

void Prefs::LoadDefaultPrefs(const QString& json)
{
    Platform::Json parsed = Platform::parseJson(json);
    if (!parsed.is_object())
        throw IllegalCastException(QStringLiteral("The default preferences are not an object."));
    mPreferences = std::move(parsed);
}

void Prefs::Set(const QString& key, const Platform::Json& value)
{
    if (!mPreferences.is_object())
        return;
    mPreferences[key.toStdString()] = value;
}

bool Prefs::Save()
{
    if (mPreferencesFile.isEmpty())
        return false;
    QString error;
    if (Platform::writeWholeFile(mPreferencesFile, Platform::dumpJsonIndented(mPreferences, 2).toUtf8(), &error))
        return true;
    qCWarning(lcApp).noquote() << "The preference file" << QDir::toNativeSeparators(mPreferencesFile)
                               << "cannot be written:" << error;
    return false;
}

Prefs* Preferences()
{
    return state().prefs.get();
}

void Initialize(const QString& appName)
{
    state().prefs = std::make_unique<Prefs>(appName);
}

const Platform::Json& DefaultPrefs()
{
    return state().defaults;
}

void SetDefaultPreferences()
{
    Platform::Json d = Platform::Json::object();
    d["RecentFiles"] = "[]";
    d["LastUpdateCheck"] = "2000-01-01";
    state().defaults = Platform::parseJson(Platform::dumpJson(d));
}

void InitializePreferences(const QString& appName)
{
    Initialize(appName);
    SetDefaultPreferences();
    bool loaded = false;
    try {
        loaded = Preferences()->Load();
    } catch (const IOException& e) {
        // A file that cannot be read (a folder in its place, one the user may
        // not read) must not stop the start: the defaults are used, as for a
        // broken file.
        qCWarning(lcApp).noquote() << e.Message() << "- the defaults are used";
    }
    if (!loaded)
        Preferences()->LoadDefaultPrefs(Platform::dumpJson(DefaultPrefs()));
}

} // namespace Module_Preferences
