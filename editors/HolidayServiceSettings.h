#pragma once

#include <QString>
#include <QUrl>

// Where the public-holiday service is and the user's API key for it. Both are
// per-user settings read afresh for every download, never kept, never built
// into the program: the environment variables below, else the JSON file
// "PublicHolidayService.json" ({"ServiceAddress": ..., "APIKey": ...}) in the
// program's folder inside the per-user data folder, which must be a regular
// file (a link there is refused, not followed), the user's own and readable
// and writable by the user alone. The key never appears in a message or a log
// line.
class HolidayServiceSettings {
public:
    static constexpr const char* kKeyVariable = "KESTROVANE_HOLIDAY_API_KEY";
    static constexpr const char* kAddressVariable = "KESTROVANE_HOLIDAY_SERVICE";
    static constexpr const char* kKeyMember = "APIKey";
    static constexpr const char* kAddressMember = "ServiceAddress";
    static QString fileName() { return QStringLiteral("PublicHolidayService.json"); }
    static QString defaultServiceAddress() { return QStringLiteral("https://calendarific.com"); }
    static QString requestPath() { return QStringLiteral("/api/v2/holidays"); }

    // "<per-user data folder>/<product>/PublicHolidayService.json".
    static QString filePath();

    // Reads the settings now. When no key is set anywhere and the file does
    // not exist, a private file to fill in is made there.
    static HolidayServiceSettings read();

    // Empty when both settings can be used; else one sentence for the user.
    const QString& problem() const { return mProblem; }
    bool isUsable() const { return mProblem.isEmpty(); }
    const QString& serviceAddress() const { return mServiceAddress; }
    const QString& apiKey() const { return mApiKey; }
    // The service address followed by the holidays path.
    QString requestAddress() const;

private:
    QString mServiceAddress;
    QString mApiKey;
    QString mProblem;
};
