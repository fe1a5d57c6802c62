/*
 * Works out which API key and service address to use and puts the first obstacle into one sentence
 * for the user. read() takes each value from the environment first and then from the settings
 * file, with a built-in default for the address alone. readFile() returns either values or a
 * problem, and a problem ends read() before a value is taken over. The key is checked before the
 * address, so a user with both wrong hears of the key first. Callers test isUsable() before they
 * use requestAddress() or the key.
 */
#include "editors/HolidayServiceSettings.h"

#include "core/AppClass.h"
#include "core/Module_Preferences.h"
#include "platform/Json.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// filePath() and writeTemplate() both take the folder name from here; if they differed, the
// template would be made for another folder than the one that is read.
QString productName()
{
    const auto& app = Module_Global::ActiveApp();
    return app && !app->Name.isEmpty() ? app->Name : QStringLiteral("Kestrovane");
}

// For messages only; file calls take the path as it is.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The system's reason ends the sentence, so a full stop of its own would double it.
QString withoutFullStop(QString reason)
{
    // Trimmed first, because a full stop followed by a line break would not be found at the end:
    // "Access is denied.\r\n" becomes "Access is denied". A reason of nothing but full stops
    // becomes "unknown error".
    reason = reason.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

bool isWellFormedKey(const QString& key)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{40}$"));
    return hex.match(key).hasMatch();
}

bool isSecureBase(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

// Another user who may write the file could point the service address at a
// server of theirs and collect the key; one who may read it has the key.
QString exposedProblem(const QString& path, Platform::FileExposure exposure)
{
    // Ends in a space because each branch continues the sentence.
    const QString file = QStringLiteral("The public-holiday settings file %1 ").arg(shown(path));
    switch (exposure) {
    case Platform::FileExposure::OwnedByOther:
        return file + QStringLiteral("belongs to another user, so it was not used: replace it with a file of your own "
                                     "that only you can read and change, and try again.");
    case Platform::FileExposure::WritableByOthers:
        return file + QStringLiteral("can be changed by other users, so it was not used: make it readable and "
                                     "writable only by you and try again.");
    case Platform::FileExposure::ReadableByOthers:
    case Platform::FileExposure::Private:
        break;
    }
    return file + QStringLiteral("can be read by other users, so it was not used: make it readable only by you and "
                                 "try again.");
}

// What the settings file gave. An empty key or address means not set there. When problem is filled
// the values must not be used, since one may have been read before the other failed.
struct FileValues {
    bool exists = false;
    QString key;
    QString address;
    QString problem;
};

FileValues readFile(const QString& path)
{
    FileValues values;
    const QString unreadable =
        QStringLiteral("The public-holiday settings file %1 could not be read as a JSON object with text values.")
            .arg(shown(path));
    // Two settings fit in far less; a larger file is not this program's.
    constexpr qint64 kMaxSize = 64 * 1024;
    const Platform::PrivateFileRead read = Platform::readPrivateFile(path, kMaxSize);
    // Set before the switch so that the early returns carry it too: a file that is there but
    // refused still counts as existing.
    values.exists = read.outcome != Platform::PrivateFileRead::Outcome::Missing;
    switch (read.outcome) {
    case Platform::PrivateFileRead::Outcome::Missing:
        return values;
    case Platform::PrivateFileRead::Outcome::NotOpened:
        values.problem = QStringLiteral("The public-holiday settings file %1 could not be opened: %2.")
                             .arg(shown(path), withoutFullStop(read.reason));
        return values;
    case Platform::PrivateFileRead::Outcome::Unreadable:
        values.problem = QStringLiteral("The public-holiday settings file %1 could not be read: %2.")
                             .arg(shown(path), withoutFullStop(read.reason));
        return values;
    case Platform::PrivateFileRead::Outcome::NotRegular:
        // A link is not followed: whoever may change it could point it at a
        // file of theirs, with an address that collects the key.
        values.problem = QStringLiteral("The public-holiday settings file %1 is not a regular file (it is a link, a "
                                        "folder, a pipe or a device), so it was not read.")
                             .arg(shown(path));
        return values;
    case Platform::PrivateFileRead::Outcome::TooLarge:
        values.problem = QStringLiteral("The public-holiday settings file %1 is larger than %2 KiB, far more than its "
                                        "two settings need, so it was not read.")
                             .arg(shown(path))
                             .arg(kMaxSize / 1024);
        return values;
    case Platform::PrivateFileRead::Outcome::Exposed:
        values.problem = exposedProblem(path, read.exposure);
        return values;
    case Platform::PrivateFileRead::Outcome::Read:
        break;
    }
    const QString text = QString::fromUtf8(read.content);
    // Checked before parsing, so malformed text ends as the user's message and never reaches
    // parseJson().
    if (!Platform::isValidJson(text)) {
        values.problem = unreadable;
        return values;
    }
    const Platform::Json json = Platform::parseJson(text);
    // Valid JSON can still be a list or a bare number, such as [1], which has no members to look
    // up.
    if (!json.is_object()) {
        values.problem = unreadable;
        return values;
    }
    // Returns false only for a value of the wrong type, such as "APIKey": 5. A missing or null
    // member returns true and leaves the target empty, so read() treats it as not set. Surrounding
    // blanks from pasting are cut off.
    auto member = [&](const char* name, QString& into) {
        const auto it = json.find(name);
        if (it == json.end() || it->is_null())
            return true;
        if (!it->is_string())
            return false;
        into = Platform::jsonString(*it).trimmed();
        return true;
    };
    if (!member(HolidayServiceSettings::kKeyMember, values.key)
        || !member(HolidayServiceSettings::kAddressMember, values.address))
        values.problem = unreadable;
    return values;
}

// A file to fill in, so the user finds the place and the names of the settings.
void writeTemplate(const QString& path)
{
    // On an IOException no template is written and nothing is reported from here; read() goes on
    // to its own message about the missing key.
    try {
        Module_Preferences::ProductFolder(productName());
    } catch (const IOException&) {
        return;
    }
    Platform::Json json = Platform::Json::object();
    // Once the user has added a key, this address is read back as the file's own and takes the
    // place of the built-in default.
    json[HolidayServiceSettings::kAddressMember] = HolidayServiceSettings::defaultServiceAddress().toStdString();
    json[HolidayServiceSettings::kKeyMember] = "";
    Platform::createPrivateFile(path, Platform::dumpJsonIndented(json).toUtf8() + '\n');
}

} // namespace

QString HolidayServiceSettings::filePath()
{
    return QDir(QDir(Module_Preferences::ApplicationDataFolder()).filePath(productName())).filePath(fileName());
}

QString HolidayServiceSettings::requestAddress() const
{
    QString base = mServiceAddress;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + requestPath();
}

HolidayServiceSettings HolidayServiceSettings::read()
{
    HolidayServiceSettings settings;
    const QString path = filePath();
    const QString envKey = qEnvironmentVariable(kKeyVariable).trimmed();
    const QString envAddress = qEnvironmentVariable(kAddressVariable).trimmed();

    FileValues file;
    // With both variables set the file is not touched, so a damaged or exposed one can't get in
    // the way. If even one is missing, a problem with the file stops everything, although the
    // other value is at hand.
    if (envKey.isEmpty() || envAddress.isEmpty()) {
        file = readFile(path);
        if (!file.problem.isEmpty()) {
            settings.mProblem = file.problem;
            return settings;
        }
    }
    // Chosen value by value, so a key from the environment can go with an address from the file.
    settings.mApiKey = envKey.isEmpty() ? file.key : envKey;
    settings.mServiceAddress = !envAddress.isEmpty() ? envAddress
        : !file.address.isEmpty()                    ? file.address
                                                     : defaultServiceAddress();

    // An empty key here means the variable was empty too, so the file has been looked for and
    // file.exists can be relied on.
    if (settings.mApiKey.isEmpty()) {
        if (!file.exists) {
            writeTemplate(path);
            // Asked after the template is made, so the warning comes before a key has been typed
            // into it.
            if (Platform::isReadableByOthers(path)) {
                settings.mProblem = QStringLiteral("No public-holiday API key is set, and the settings file %1 made "
                                                   "for it can be read by other users: make it readable only by you "
                                                   "before you enter your key as \"%2\" there.")
                                        .arg(shown(path), QLatin1String(kKeyMember));
                return settings;
            }
        }
        settings.mProblem = QStringLiteral("No public-holiday API key is set: enter your key as \"%1\" in %2, or set "
                                           "the environment variable %3.")
                                .arg(QLatin1String(kKeyMember), shown(path), QLatin1String(kKeyVariable));
        return settings;
    }
    if (!isWellFormedKey(settings.mApiKey)) {
        // Names the place the rejected value came from, as the user may have set both. The key
        // itself stays out of the text.
        const QString where = envKey.isEmpty()
            ? QStringLiteral("\"%1\" in %2").arg(QLatin1String(kKeyMember), shown(path))
            : QStringLiteral("the environment variable %1").arg(QLatin1String(kKeyVariable));
        // The key and address remain filled in although a problem is set, so a filled apiKey()
        // doesn't mean the settings can be used.
        settings.mProblem =
            QStringLiteral("The public-holiday API key must be 40 hexadecimal digits: check %1.").arg(where);
        return settings;
    }
    if (!isSecureBase(settings.mServiceAddress)) {
        const QString where = !envAddress.isEmpty()
            ? QStringLiteral("the environment variable %1").arg(QLatin1String(kAddressVariable))
            : QStringLiteral("\"%1\" in %2").arg(QLatin1String(kAddressMember), shown(path));
        settings.mProblem = QStringLiteral("The public-holiday service address must be a secure https address "
                                           "without a query, so nothing was sent: check %1.")
                                .arg(where);
        return settings;
    }
    return settings;
}
