/*
 * Writes a small file and checks FileMatchesDigest against right, wrong, blank and missing
 * digests. A SHA-256 that is not blank decides alone; otherwise the MD5 does. A path that cannot
 * be read as a file never matches.
 */
#include "update/install/DownloadDigest.h"

#include "tests/support/Fixtures.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DownloadDigest, MatchesOnlyTheDigestTheManifestGives)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Setup.exe"));
    const QByteArray content = "the installer";
    TestSupport::writeFile(file, content);
    // toHex() writes lower case, so the rows change the case themselves to show that it does not
    // matter. Both digests come from the same bytes that were written to the file.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());

    struct Case {
        const char* what;
        QString path;
        QString md5;
        QString sha256;
        bool matches;
    };
    // 32 or 64 zeros have the right length for their digest, so such a row fails on the value and
    // not on the form.
    const Case cases[] = {
        {"md5 in lower case", file, md5.toLower(), {}, true},
        {"md5 in upper case", file, md5.toUpper(), {}, true},
        {"md5 with a trailing blank", file, md5 + QLatin1Char(' '), {}, false},
        {"other md5", file, QString(32, QLatin1Char('0')), {}, false},
        // An empty digest never matches, not even the digest of an unreadable file.
        {"no digest", file, {}, {}, false},
        {"no digest, no file", folder.filePath(QStringLiteral("missing")), {}, {}, false},
        {"sha-256 preferred over a wrong md5", file, QString(32, QLatin1Char('0')), sha.toUpper(), true},
        {"a wrong sha-256 is not saved by a right md5", file, md5, QString(64, QLatin1Char('0')), false},
        // Read as the offer reads it: padded, it is itself; blank, it is none.
        {"sha-256 between blanks", file, QString(32, QLatin1Char('0')), QStringLiteral(" \t") + sha + QStringLiteral(" \n"),
         true},
        {"a blank sha-256 beside a right md5", file, md5, QStringLiteral("   "), true},
        {"a blank sha-256 beside a wrong md5", file, QString(32, QLatin1Char('0')), QStringLiteral(" "), false},
        {"unreadable file", folder.filePath(QStringLiteral("missing")), md5, {}, false},
        {"a folder", folder.path(), md5, {}, false},
    };
    for (const Case& c : cases) {
        // Names the row in the message of a failed check.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Vane::FileMatchesDigest(c.path, c.md5, c.sha256), c.matches);
    }
    // Sha256OfFile answers in upper case, and this comparison is exact.
    EXPECT_EQ(Vane::Sha256OfFile(file), sha.toUpper());
}

} // namespace
