#pragma once

#include "tests/support/TlsTestServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace TestSupport {

// Credentials beyond ASCII, for both update sockets: the server takes only
// the exact bytes the address spells, UTF-8 for text.
struct Utf8CredentialCase {
    const char* name;
    QString userInfo;           // in the address, before "@", as written
    QByteArray accepted;        // the "name:password" bytes the server takes
    QByteArray challengeTail;   // after the realm in the challenge
    QString ownerName;          // when set, the owner answers the challenge
    QString ownerPassword;
    QByteArray fromAddress;     // the address's own pair, when the owner answers

    QString address(const TlsTestServer& server) const
    {
        return QStringLiteral("https://") + userInfo + QStringLiteral("@127.0.0.1:%1/manifest").arg(server.port());
    }
};

inline QList<Utf8CredentialCase> utf8CredentialCases()
{
    const QString encoded = QStringLiteral("kv%3Aus%C3%A9r:p%40ss%25w%3Ard%E2%82%AC");
    const QByteArray decoded = "kv:us\xC3\xA9r:p@ss%w:rd\xE2\x82\xAC";
    return {
        {"percent-encoded UTF-8", encoded, decoded, {}, {}, {}, {}},
        {"the challenge asks for UTF-8", encoded, decoded, ", charset=\"UTF-8\"", {}, {}, {}},
        {"written unencoded", QString::fromUtf8("\xC3\xA9mile:p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC"),
         "\xC3\xA9mile:p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC", {}, {}, {}, {}},
        // A byte that is no UTF-8 goes out as that byte, nothing put in its place.
        {"bytes that are no UTF-8", QStringLiteral("kv%FF:p%FFw%C3"), "kv\xFF:p\xFFw\xC3", {}, {}, {}, {}},
        {"the owner's answer", QStringLiteral("ann:pw"), "\xC3\x89mile:\xE2\x82\xACuro-pw", {},
         QString::fromUtf8("\xC3\x89mile"), QString::fromUtf8("\xE2\x82\xACuro-pw"), "ann:pw"},
    };
}

// No debug line shows a password of the cases, plain, encoded or in Base64.
inline void expectNoSecretIn(const QStringList& lines, const QList<Utf8CredentialCase>& cases)
{
    EXPECT_FALSE(lines.isEmpty());
    for (const Utf8CredentialCase& c : cases) {
        const QByteArray password = c.accepted.mid(c.accepted.indexOf(':') + 1);
        const QStringList secrets = {QString::fromUtf8(password), c.userInfo.mid(c.userInfo.indexOf(':') + 1),
                                     QString::fromLatin1(c.accepted.toBase64())};
        for (const QString& line : lines) {
            for (const QString& secret : secrets) {
                if (secret.size() >= 4) {
                    EXPECT_FALSE(line.contains(secret)) << line.toStdString();
                }
            }
        }
    }
}

} // namespace TestSupport
