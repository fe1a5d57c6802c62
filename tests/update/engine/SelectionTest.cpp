/*
 * Feeds JSON manifests to SelectUpdates and checks what comes back: the result, the versions
 * offered and the error text. The helpers entry(), binaryManifest() and manifest() build the
 * payload, and running() builds the settings of the program that asks. One test walks a table of
 * payloads that are read without error, the other a table of payloads that are refused as a whole.
 * Rows share no state, so they can be added or moved freely, and each failed check prints the
 * row's own description.
 */
#include "update/engine/UpdateInformation.h"
#include "update/engine/UpdateSelection.h"

#include <gtest/gtest.h>

namespace {

using Vane::SelectionSettings;
using Vane::SelectUpdates;
using Vane::UpdateResult;

// One manifest entry; `binaries` names the binary keys it carries.
QString entry(const char* version, const char* minimum = "", const char* binaries = "WindowsBinary64bit",
              const char* token = "\"t\"")
{
    // The version goes into the JSON text as it stands, without escaping. A row can therefore pass
    // a JSON escape: the C++ literal "1.0\\n9.9" reaches the parser as a version of two lines. A
    // quotation mark in it would end the JSON string early.
    QString json = QStringLiteral("{\"Version\": \"%1\", \"AppName\": \"Kestrovane\"").arg(QLatin1String(version));
    if (*minimum)
        json += QStringLiteral(", \"MinimumRequiredVersion\": \"%1\"").arg(QLatin1String(minimum));
    // The token is raw JSON, so the caller brings the quotation marks: "\"t\"" is a string, 7 a
    // number and null a null. An empty argument leaves the key out altogether, which is a
    // different case from "\"\"", a token that is present but empty.
    if (*token)
        json += QStringLiteral(", \"Security Token\": ") + QLatin1String(token);
    // The keys are separated by blanks, so "MacBinary LinuxBinary64bit" writes two binary objects,
    // and an empty text writes none. arg() fills both places of %1, the key and the file name in
    // the address, so the binaries of one entry have different addresses. The digest is 32
    // hexadecimal digits, the length of an MD5.
    for (const QString& key : QString::fromLatin1(binaries).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        json += QStringLiteral(", \"%1\": {\"URL\": \"https://example.org/%1.exe\", \"Hash\": \"00112233445566778899AABBCCDDEEFF\", "
                               "\"ExecutableName\": \"kv.exe\"}").arg(key);
    return json + QLatin1Char('}');
}

// One entry for version 1.2 whose 64-bit binary holds `fields`.
QString binaryManifest(const QByteArray& fields)
{
    // ExecutableName is appended after a comma, so `fields` must hold at least one complete member
    // and no trailing comma; with empty fields the text would not be JSON. Version and token are
    // fixed and valid, which leaves the binary's fields as the only reason for a row's result.
    return QStringLiteral(R"([{"Version": "1.2", "Security Token": "t", "WindowsBinary64bit": {)")
        + QString::fromUtf8(fields) + QStringLiteral(R"(, "ExecutableName": "kv.exe"}}])");
}

// The entries are finished JSON objects and are only joined, so their order in the list is their
// order in the payload. An empty list gives "[]".
QString manifest(const QStringList& entries)
{
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

// One payload, the settings it is read with, and the outcome expected.
struct SelectionCase {
    const char* what;
    QString payload;
    SelectionSettings settings;
    UpdateResult result;
    // Versions in the order SelectUpdates must return them, written as in the payload. It stays
    // empty for NoUpdate and for OnlyIgnoredUpdates, since ignored entries are not handed back.
    QStringList offered;
};

// The defaults describe a 64-bit build that takes every stage and honours an empty ignore list. In
// the rows below, stage 1 keeps out development versions, 2 still lets a beta in, and 3 leaves
// finals only. Fields not set here, such as dryRun, keep the defaults of SelectionSettings.
SelectionSettings running(const char* version, std::int64_t stage = 0, QStringList ignored = {}, bool honor = true,
                          bool is64 = true)
{
    SelectionSettings s;
    s.runningVersion = QString::fromLatin1(version);
    s.allowedStage = stage;
    s.ignoredVersions = ignored;
    s.honorIgnored = honor;
    s.is64bitBuild = is64;
    // The table is written with Windows binaries; the platform's own rows are below.
    s.platform = Vane::BinaryPlatform::Windows;
    return s;
}

TEST(UpdateSelection, KeepsTheEntriesThatApply)
{
    // The running version 9.9 is newer than the 1.0 that the row offers, so the dry run alone can
    // be the reason for the offer.
    SelectionSettings dryRun = running("9.9");
    dryRun.dryRun = true;
    // runningVersion is left at its default on purpose. The row expects 1.1.3 to be no update and
    // 1.1.4 to be one, so its entries have to move along when the program's own version changes.
    SelectionSettings ownVersion;
    ownVersion.platform = Vane::BinaryPlatform::Windows;
    // Starts from running() and then replaces the Windows platform set there. The 64-bit flag
    // matters as well: the 32-bit Linux row carries LinuxBinary next to LinuxBinary64bit and
    // passes false.
    const auto on = [](Vane::BinaryPlatform platform, bool is64 = true) {
        SelectionSettings s = running("1.1.3", 0, {}, true, is64);
        s.platform = platform;
        return s;
    };
    // Platform and bitness stay at their defaults here, so this row tests the build that is
    // running the test and not a fixed one.
    SelectionSettings ownBuild;
    ownBuild.runningVersion = QStringLiteral("1.1.3");
    // The key is asked from the engine, which keeps the row right on whatever platform the test is
    // compiled for. It is held in a byte array because entry() takes a plain character pointer.
    const QByteArray ownKey = Vane::UpdateInformation::PlatformBinaryName().toLatin1();
    using Vane::BinaryPlatform;
    // The version rows follow the numbers that VersionToDouble gives. The running 1.1.3 is
    // 1001003.4, so 1.2 at 1002000.4 is newer and 1.1 at 1001000.4 is older. In the row of
    // components of 1000 or more, 1.1000 becomes 2000000.4 and 1.2b1000 becomes 1002000.3, both
    // newer, while 1.0.1000 becomes 1001000.4 and drops out. A minimum above the running version
    // makes the result required for the whole payload and overrides the ignore list; a minimum
    // equal to it, 1.1.3, does not.
    const SelectionCase cases[] = {
        {"empty array", QStringLiteral("[]"), running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"blank payload", QStringLiteral("  \n "), running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"empty object", QStringLiteral("{}"), running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"newer final", manifest({entry("1.2")}), running("1.1.3"), UpdateResult::UpdateAvailable, {"1.2"}},
        {"running version compared by default", manifest({entry("1.1.3"), entry("1.1.4")}), ownVersion,
         UpdateResult::UpdateAvailable, {"1.1.4"}},
        {"same version", manifest({entry("1.1.3")}), running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"older version", manifest({entry("1.1")}), running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"only a 32-bit binary, 64-bit build", manifest({entry("1.2", "", "WindowsBinary")}), running("1.1.3"),
         UpdateResult::NoUpdate, {}},
        {"only a 32-bit binary, 32-bit build", manifest({entry("1.2", "", "WindowsBinary")}),
         running("1.1.3", 0, {}, true, false), UpdateResult::UpdateAvailable, {"1.2"}},
        {"only a 64-bit binary, 32-bit build", manifest({entry("1.2")}), running("1.1.3", 0, {}, true, false),
         UpdateResult::NoUpdate, {}},
        {"other platforms only", manifest({entry("1.2", "", "MacBinary LinuxBinary64bit")}), running("1.1.3"),
         UpdateResult::NoUpdate, {}},
        // Each build takes its own platform's binary and no other.
        {"Linux build, Linux binary only", manifest({entry("1.2", "", "LinuxBinary64bit")}), on(BinaryPlatform::Linux),
         UpdateResult::UpdateAvailable, {"1.2"}},
        {"Linux build, Windows binary only", manifest({entry("1.2")}), on(BinaryPlatform::Linux),
         UpdateResult::NoUpdate, {}},
        {"32-bit Linux build", manifest({entry("1.2", "", "LinuxBinary LinuxBinary64bit WindowsBinary")}),
         on(BinaryPlatform::Linux, false), UpdateResult::UpdateAvailable, {"1.2"}},
        {"Mac build", manifest({entry("1.2", "", "MacBinary")}), on(BinaryPlatform::Mac), UpdateResult::UpdateAvailable,
         {"1.2"}},
        {"Mac build, others only", manifest({entry("1.2", "", "WindowsBinary64bit LinuxBinary64bit")}),
         on(BinaryPlatform::Mac), UpdateResult::NoUpdate, {}},
        {"the running build's own binary", manifest({entry("1.2", "", ownKey.constData())}), ownBuild,
         UpdateResult::UpdateAvailable, {"1.2"}},
        {"beta, beta allowed", manifest({entry("1.2b4")}), running("1.1.3", 2), UpdateResult::UpdateAvailable,
         {"1.2b4"}},
        {"beta, finals only", manifest({entry("1.2b4")}), running("1.1.3", 3), UpdateResult::NoUpdate, {}},
        {"development, alpha and up", manifest({entry("1.2d4"), entry("1.2a1")}), running("1.1.3", 1),
         UpdateResult::UpdateAvailable, {"1.2a1"}},
        {"ignored", manifest({entry("1.2")}), running("1.1.3", 0, {"1.2"}), UpdateResult::OnlyIgnoredUpdates, {}},
        {"ignored, other case", manifest({entry("1.2B4")}), running("1.1.3", 0, {"1.2b4"}),
         UpdateResult::OnlyIgnoredUpdates, {}},
        {"ignored but not honoured", manifest({entry("1.2")}), running("1.1.3", 0, {"1.2"}, false),
         UpdateResult::UpdateAvailable, {"1.2"}},
        {"ignored but required", manifest({entry("1.2", "1.2")}), running("1.1.3", 0, {"1.2"}),
         UpdateResult::RequiredUpdateAvailable, {"1.2"}},
        {"minimum met: not required", manifest({entry("1.2", "1.1.3")}), running("1.1.3"),
         UpdateResult::UpdateAvailable, {"1.2"}},
        {"one ignored, one kept", manifest({entry("1.2"), entry("1.3")}), running("1.1.3", 0, {"1.2"}),
         UpdateResult::UpdateAvailable, {"1.3"}},
        {"payload order kept", manifest({entry("1.3"), entry("1.2", "1.2")}), running("1.1.3"),
         UpdateResult::RequiredUpdateAvailable, {"1.3", "1.2"}},
        {"dry run offers any version", manifest({entry("1.0")}), dryRun, UpdateResult::UpdateAvailable, {"1.0"}},
        {"binary without address or digest", QStringLiteral(R"([{"Version": "1.2", "Security Token": "t",
                                                        "WindowsBinary64bit": {}}])"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"digest too short", binaryManifest(R"("URL": "https://e.org/s.exe", "Hash": "00112233445566778899AABBCCDDEE")"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"digest not hexadecimal",
         binaryManifest(R"("URL": "https://e.org/s.exe", "Hash": "0011223344556677889900112233445G")"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"no address", binaryManifest(R"("URL": " ", "Hash": "00112233445566778899AABBCCDDEEFF")"), running("1.1.3"),
         UpdateResult::NoUpdate, {}},
        {"SHA-256 preferred over a bad MD5",
         binaryManifest(R"("URL": "https://e.org/s.exe", "Hash": "x", "SHA256": ")" + QByteArray(64, 'a') + "\""),
         running("1.1.3"), UpdateResult::UpdateAvailable, {"1.2"}},
        {"a bad SHA-256 is not made up for by the MD5",
         binaryManifest(R"("URL": "https://e.org/s.exe", "Hash": "00112233445566778899AABBCCDDEEFF", "SHA256": "ab")"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"plain http address", binaryManifest(R"("URL": "http://e.org/s.exe", "Hash": "00112233445566778899AABBCCDDEEFF")"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"https in capitals, with blanks and credentials",
         binaryManifest(R"("URL": "  HTTPS://u:p@e.org/s.exe ", "Hash": "00112233445566778899AABBCCDDEEFF")"),
         running("1.1.3"), UpdateResult::UpdateAvailable, {"1.2"}},
        {"https without a host", binaryManifest(R"("URL": "https:///s.exe", "Hash": "00112233445566778899AABBCCDDEEFF")"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"another scheme", binaryManifest(R"("URL": "ftp://e.org/s.exe", "Hash": "00112233445566778899AABBCCDDEEFF")"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"no usable file name", binaryManifest(R"("URL": "https://e.org/dl/CON.exe", "Hash": "00112233445566778899AABBCCDDEEFF")"),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"bad version on another platform is never read", manifest({entry("oops", "", "MacBinary")}),
         running("1.1.3"), UpdateResult::NoUpdate, {}},
        {"numeric token counts", manifest({entry("1.2", "", "WindowsBinary64bit", "7")}), running("1.1.3"),
         UpdateResult::UpdateAvailable, {"1.2"}},
        // Digits of any length are a version, computed in doubles: no such entry hides the others.
        {"twenty nines beside a valid entry", manifest({entry("99999999999999999999"), entry("1.2")}),
         running("1.1.3"), UpdateResult::UpdateAvailable, {"99999999999999999999", "1.2"}},
        {"twenty nines as the minimum", manifest({entry("1.2"), entry("1.3", "99999999999999999999")}),
         running("1.1.3"), UpdateResult::RequiredUpdateAvailable, {"1.2", "1.3"}},
        {"components and builds of 1000 or more", manifest({entry("1.1000"), entry("1.2b1000"), entry("1.0.1000")}),
         running("1.1.3"), UpdateResult::UpdateAvailable, {"1.1000", "1.2b1000"}},
        // Of several lines, the first of a version form is the version.
        {"a version of two lines, older first", manifest({entry("1.0\\n9.9")}), running("1.1.3"),
         UpdateResult::NoUpdate, {}},
        {"a version of two lines, newer first", manifest({entry("9.9\\n1.0")}), running("1.1.3"),
         UpdateResult::UpdateAvailable, {"9.9\n1.0"}},
        {"beyond a double's range", manifest({entry(QByteArray("1.").append(QByteArray(400, '9')).constData())}),
         running("1.1.3"), UpdateResult::UpdateAvailable, {QStringLiteral("1.") + QString(400, QLatin1Char('9'))}},
    };
    for (const SelectionCase& c : cases) {
        const Vane::SelectionOutcome outcome = SelectUpdates(c.payload, c.settings);
        // A payload that offers nothing is still a success. The error text is printed so that a
        // row refused by mistake shows its reason and not just a wrong result.
        EXPECT_FALSE(outcome.failed()) << c.what << ": " << outcome.errorText.toStdString();
        EXPECT_EQ(outcome.result, c.result) << c.what;
        // The lists are compared whole, so a missing, extra or swapped version fails the row. One
        // row expects 1.3 before 1.2 and another 1.2 before 1.3, which rules out sorting in either
        // direction.
        QStringList offered;
        for (const auto& update : outcome.updates)
            offered.append(update->Version);
        EXPECT_EQ(offered, c.offered) << c.what;
    }
}

// An error in one entry costs the whole payload. In the first row 1.2 is valid and only 1.3 lacks
// its token, yet nothing may be offered. This differs from a binary with a bad digest or address,
// which in the test above just makes its entry not apply.
TEST(UpdateSelection, RefusesTheWholePacketForOneBadEntry)
{
    // 200000 opening brackets with their closing ones: well-formed JSON, but far past the 32
    // levels named in the expected message. The row checks that depth ends in an ordinary error
    // and not in an exhausted stack.
    const QByteArray deepToken = QByteArray(200000, '[') + QByteArray(200000, ']');
    // In the row with a key given twice, replace() changes every opening brace, so the binary
    // object gets a "Version" too. Only the entry itself then holds the key twice, first as 9.0
    // and then as 1.2, and that is what the message reports.
    const struct {
        const char* what;
        QString payload;
        // The complete text expected. Where it is empty the exact wording is left open, and only
        // the common beginning is checked.
        QString error;
    } cases[] = {
        {"second entry lacks its token", manifest({entry("1.2"), entry("1.3", "", "WindowsBinary64bit", "")}),
         QStringLiteral("The update data cannot be read. - Missing security token")},
        {"empty token", manifest({entry("1.2", "", "WindowsBinary64bit", "\"\"")}),
         QStringLiteral("The update data cannot be read. - Missing security token")},
        {"null token", manifest({entry("1.2", "", "WindowsBinary64bit", "null")}),
         QStringLiteral("The update data cannot be read. - Missing security token")},
        {"malformed version", manifest({entry("1.2-beta")}),
         QStringLiteral("The update data cannot be read. - Version is not properly formatted: 1.2-beta")},
        {"malformed minimum version", manifest({entry("1.2", "soon")}),
         QStringLiteral("The update data cannot be read. - Version is not properly formatted: soon")},
        {"not JSON", QStringLiteral("[{\"Version\": "), QString()},
        {"object at the top", QStringLiteral(R"({"Version": "1.2"})"), QString()},
        {"number at the top", QStringLiteral("42"), QString()},
        {"entry that is not an object", QStringLiteral("[\"1.2\"]"), QString()},
        {"binary that is not an object",
         QStringLiteral(R"([{"Version": "1.2", "Security Token": "t", "WindowsBinary64bit": null}])"), QString()},
        {"a key twice in one entry", manifest({entry("1.2").replace("{", "{\"Version\": \"9.0\", ")}),
         QStringLiteral("The update data cannot be read. - The key \"Version\" appears twice in one object")},
        {"a token nested without end", manifest({entry("1.2", "", "WindowsBinary64bit", deepToken.constData())}),
         QStringLiteral("The update data cannot be read. - The data is nested more than 32 levels deep")},
        {"a list as token", manifest({entry("1.2", "", "WindowsBinary64bit", "[\"t\"]")}),
         QStringLiteral("The update data cannot be read. - Missing security token")},
        {"a payload over the cap", QStringLiteral("[") + QString(2 * 1024 * 1024, ' ') + QStringLiteral("]"), QString()},
        {"field of the wrong type",
         QStringLiteral(R"([{"Version": "1.2", "Security Token": "t", "RequiresPayment": "no"}])"), QString()},
    };
    for (const auto& c : cases) {
        // The settings are the same for every row, because the fault lies in the payload and not
        // in what the program asks for.
        const Vane::SelectionOutcome outcome = SelectUpdates(c.payload, running("1.1.3"));
        EXPECT_TRUE(outcome.failed()) << c.what;
        EXPECT_EQ(outcome.result, UpdateResult::Error) << c.what;
        // Entries read before the faulty one must not remain in the outcome, or a caller that
        // looks only at the list would still offer them.
        EXPECT_TRUE(outcome.updates.empty()) << c.what;
        // Every refusal begins with the same sentence, followed by the specific reason.
        EXPECT_TRUE(outcome.errorText.startsWith(QStringLiteral("The update data cannot be read. - "))) << c.what;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(outcome.errorText, c.error) << c.what;
        }
    }
}

} // namespace
