/*
 * Builds Vane's record classes from JSON manifest entries and checks the values read, the JSON
 * written back, the validity messages and the exceptions for bad input. An UpdateInformation holds
 * BinaryInformation records under keys that name platform and bitness, and the tests reach them by
 * key, by platform or through FetchBinary. IsValid runs the checks and leaves its finding in
 * InvalidReason, so the two are called in that order. Each test makes its own records, so none
 * depends on another having run.
 */
#include "update/engine/UpdateInformation.h"
#include "update/engine/VaneException.h"

#include <gtest/gtest.h>

namespace {

using Platform::Json;
using Vane::BinaryInformation;
using Vane::UpdateInformation;

// Besides ordinary fields this holds keys that must leave no trace: "Security Token", "Unknown"
// and a StageCode of 0 that contradicts the b in the version.
const char kFullEntry[] = R"({
  "Version": "1.2b4", "AppName": "Kestrovane", "MinimumRequiredVersion": "1.1",
  "ReleaseNotes": "<p>Fixes</p>", "RequiresPayment": true, "UseTransparency": false,
  "ImageURL": "https://example.org/p.png", "ImageScale": 2, "Security Token": "abc",
  "StageCode": 0, "Unknown": "x",
  "MacBinary": {"URL": "https://example.org/m.zip", "Hash": "AB"},
  "WindowsBinary64bit": {"URL": "https://example.org/w64.exe", "Hash": "CD", "ExecutableName": "kv.exe"}
})";

// Each build takes its own platform's binary: a Linux program never downloads
// and starts a Windows installer, and an entry with only a Linux binary is
// offered to it.
TEST(UpdateInformation, TheBinaryIsThePlatformsOwn)
{
    // Each binary has a URL of its own, so the URL alone tells which one was picked.
    const Json all = Json::parse(R"({"Version": "1.2", "AppName": "K",
      "MacBinary": {"URL": "https://example.org/mac.zip", "Hash": "AB"},
      "WindowsBinary": {"URL": "https://example.org/w32.exe", "Hash": "AB", "ExecutableName": "kv.exe"},
      "LinuxBinary": {"URL": "https://example.org/l32", "Hash": "AB", "ExecutableName": "kv"},
      "WindowsBinary64bit": {"URL": "https://example.org/w64.exe", "Hash": "AB", "ExecutableName": "kv.exe"},
      "LinuxBinary64bit": {"URL": "https://example.org/l64", "Hash": "AB", "ExecutableName": "kv"}})");
    const UpdateInformation info(all);
    using Vane::BinaryPlatform;
    // The entry has a single Mac key, so both Mac rows expect the same binary whatever the
    // bitness.
    const struct {
        BinaryPlatform platform;
        bool is64bit;
        const char* url;
    } rows[] = {
        {BinaryPlatform::Linux, true, "https://example.org/l64"},
        {BinaryPlatform::Linux, false, "https://example.org/l32"},
        {BinaryPlatform::Windows, true, "https://example.org/w64.exe"},
        {BinaryPlatform::Windows, false, "https://example.org/w32.exe"},
        {BinaryPlatform::Mac, true, "https://example.org/mac.zip"},
        {BinaryPlatform::Mac, false, "https://example.org/mac.zip"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        const auto binary = info.PlatformBinarySameBitness(row.is64bit, row.platform);
        ASSERT_TRUE(binary);
        EXPECT_EQ(binary->URL, QString::fromLatin1(row.url));
        // Compares the pointers: looking up the key from PlatformBinaryName must reach the very
        // record that the platform lookup returned.
        EXPECT_EQ(info.Binary(UpdateInformation::PlatformBinaryName(row.platform, row.is64bit)), binary);
    }

    // The running build's own: only its platform's key counts.
    UpdateInformation other(Json::parse(R"({"Version": "1.2", "AppName": "K",
      "WindowsBinary64bit": {"URL": "https://example.org/w64.exe", "Hash": "AB", "ExecutableName": "kv.exe"}})"));
    // The key is filled in from PlatformBinaryName() at run time, so this entry suits whichever
    // platform the test is built for.
    UpdateInformation own(Json::parse(
        QStringLiteral(R"({"Version": "1.2", "AppName": "K", "%1": {"URL": "https://example.org/own", "Hash": "AB",
          "ExecutableName": "kv"}})").arg(UpdateInformation::PlatformBinaryName()).toStdString()));
#ifdef Q_OS_LINUX
    // Confined to Linux because the entry in other holds a Windows binary, which a Windows build
    // could rightly take as its own. The expected name also ties this check to a 64-bit build.
    EXPECT_EQ(UpdateInformation::PlatformBinaryName(), QStringLiteral("LinuxBinary64bit"));
    EXPECT_EQ(other.PlatformBinarySameBitness(), nullptr);
    EXPECT_EQ(other.PlatformBinaryAny(), nullptr);
#endif
    ASSERT_TRUE(own.PlatformBinarySameBitness());
    EXPECT_EQ(own.PlatformBinarySameBitness()->URL, QStringLiteral("https://example.org/own"));
}

TEST(UpdateInformation, ReadsAnEntryAndWritesItBack)
{
    const Json entry = Json::parse(kFullEntry);
    UpdateInformation info(entry);
    EXPECT_EQ(info.Version, QStringLiteral("1.2b4"));
    EXPECT_EQ(info.AppName, QStringLiteral("Kestrovane"));
    EXPECT_EQ(info.ReleaseNotes(), QStringLiteral("<p>Fixes</p>"));
    EXPECT_TRUE(info.RequiresPayment);
    EXPECT_FALSE(info.UseTransparency);
    EXPECT_EQ(info.ImageScale, 2);
    // Worked out from the b in "1.2b4"; the 0 given in the entry is ignored.
    EXPECT_EQ(info.StageCode(), 2);
    const auto windows = Vane::BinaryPlatform::Windows;
    ASSERT_TRUE(info.PlatformBinarySameBitness(true, windows));
    EXPECT_EQ(info.PlatformBinarySameBitness(true, windows)->ExecutableName, QStringLiteral("kv.exe"));
    // The entry has only the 64-bit Windows binary. Asking for 32 bits gives null instead of
    // falling back to it, and only PlatformBinaryAny accepts whichever exists.
    EXPECT_EQ(info.PlatformBinary32bit(windows), nullptr);
    EXPECT_EQ(info.PlatformBinarySameBitness(false, windows), nullptr);
    EXPECT_EQ(info.PlatformBinaryAny(windows), info.PlatformBinary64bit(windows));
    EXPECT_FALSE(info.Binary(QStringLiteral("MacBinary"))->IsExecutableNameRequired());

    // Security Token, Unknown and StageCode are gone. The binaries appear in their short form:
    // MacBinary has no ExecutableName, and neither binary shows an empty SHA256.
    const Json expected = Json::parse(R"({
      "AppName": "Kestrovane", "ImageScale": 2, "ImageURL": "https://example.org/p.png",
      "MinimumRequiredVersion": "1.1", "ReleaseNotes": "<p>Fixes</p>", "RequiresPayment": true,
      "UseTransparency": false, "Version": "1.2b4",
      "MacBinary": {"Hash": "AB", "URL": "https://example.org/m.zip"},
      "WindowsBinary64bit": {"Hash": "CD", "URL": "https://example.org/w64.exe", "ExecutableName": "kv.exe"}
    })");
    EXPECT_EQ(info.ConvertToJSON(), expected);
    // ToJSON must write a form that the constructor can read back without loss, so a second pass
    // through a new record has to give the same result.
    EXPECT_EQ(UpdateInformation(info.ToJSON()).ConvertToJSON(), expected);
}

TEST(UpdateInformation, KeepsDefaultsForAbsentAndNestedKeys)
{
    // An object or array under a plain field is passed over and leaves the default, unlike a wrong
    // scalar, which throws in the next test. The names beginning with m and the derived
    // VersionAsDouble cannot be set from an entry either.
    UpdateInformation info(Json::parse(R"({"Version": {"x": 1}, "AppName": ["a"], "mReleaseNotes": "sneaky",
                                           "mInvalidReason": "sneaky", "VersionAsDouble": 5})"));
    EXPECT_TRUE(info.Version.isEmpty());
    EXPECT_TRUE(info.AppName.isEmpty());
    EXPECT_TRUE(info.ReleaseNotes().isEmpty());
    // Empty although this entry lacks a version and would fail validation: the reason is filled in
    // by IsValid, which has not been called here.
    EXPECT_TRUE(info.InvalidReason().isEmpty());
    EXPECT_TRUE(info.UseTransparency);
    EXPECT_EQ(info.ImageScale, 1);
    EXPECT_EQ(info.VersionAsDouble(), 0);
    EXPECT_TRUE(info.Binaries().empty());
    // Member names match exactly.
    EXPECT_TRUE(UpdateInformation(Json::parse(R"({"version": "1.2"})")).Version.isEmpty());
}

TEST(UpdateInformation, RefusesMalformedEntriesWithAClearError)
{
    // Values are not bent to fit: 1 is no boolean, 1.5 is not cut to an integer, and a binary
    // given as null is an error and not the same as an absent one. The outermost value must be an
    // object.
    const char* cases[] = {
        R"({"RequiresPayment": "maybe"})",
        R"({"UseTransparency": 1})",
        R"({"ImageScale": "two"})",
        R"({"ImageScale": 1.5})",
        R"({"Version": "1.2", "WindowsBinary64bit": null})",
        R"({"WindowsBinary64bit": "https://example.org/w.exe"})",
        R"({"WindowsBinary64bit": {"IsExecutableNameRequired": "no"}})",
        R"(["not", "an", "object"])",
        "null",
    };
    for (const char* text : cases)
        EXPECT_THROW(UpdateInformation{Json::parse(text)}, JSONException) << text;
}

TEST(UpdateInformation, StageCodeFollowsTheFirstStageLetter)
{
    // The letters d, a and b give 0, 1 and 2 in either case for b; a version without a letter,
    // even an empty one, gives 3. The build number in "1.3.4 (232)" does not matter.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"1.2.3", 3}, {"1.3.4 (232)", 3}, {"1.2d4", 0}, {"1.2a4", 1}, {"1.2b4", 2}, {"1.2B4", 2}, {"", 3},
    };
    for (const auto& [version, stage] : cases) {
        UpdateInformation info;
        // Assigning the field directly is enough, since StageCode() follows the current Version
        // and needs no parsing step.
        info.Version = QString::fromUtf8(version);
        EXPECT_EQ(info.StageCode(), stage) << version;
    }
}

TEST(UpdateInformation, ValidityNamesTheFirstFault)
{
    const QString forms = QStringLiteral(
        "Version must be in one of these forms: 1, 1.2, 1.2.3, 1.2d4, 1.2a4, 1.2b4, 1.2.4b4, 1.3.4 (232), etc.");
    struct Case {
        const char* entry;
        QString reason;
    };
    // The order of the checks is version, app name, binaries, so "bad" with an empty name reports
    // the version. In the two-binary case the 32-bit one lacks its Hash and the 64-bit one its
    // URL; "Missing Hash" shows that the 32-bit one is reported first. The J delimiter is needed
    // because the text (232)" contains the sequence that would end a plain raw string.
    const Case cases[] = {
        {R"({"Version": "1.2.4b4", "AppName": "K"})", QString()},
        {R"J({"Version": "1.3.4 (232)", "AppName": "K"})J", QString()},
        {R"({"Version": "1.2.3.4", "AppName": "K"})", forms},
        {R"({"Version": "1.2 b4", "AppName": "K"})", forms},
        {R"({"Version": "v1.2", "AppName": "K"})", forms},
        {R"({"Version": "", "AppName": "K"})", forms},
        {R"({"Version": "1.2", "AppName": ""})", QStringLiteral("Missing app name")},
        {R"({"Version": "bad", "AppName": ""})", forms},
        {R"({"Version": "1.2", "AppName": "   "})", QStringLiteral("Missing app name")},
        {R"({"Version": "1.2", "AppName": "K", "WindowsBinary": {"URL": "u", "ExecutableName": "e"},
             "WindowsBinary64bit": {"Hash": "h", "ExecutableName": "e"}})",
         QStringLiteral("Windows Binary information is not valid: Missing Hash")},
        {R"({"Version": "1.2", "AppName": "K", "LinuxBinary64bit": {"Hash": "h", "URL": "u"}})",
         QStringLiteral("Linux Binary information is not valid: Missing Executable Name")},
        {R"({"Version": "1.2", "AppName": "K", "MacBinary": {"Hash": "h", "URL": "u"}})", QString()},
    };
    for (const Case& c : cases) {
        UpdateInformation info(Json::parse(c.entry));
        // Has to come before InvalidReason, which reports what this call found.
        EXPECT_EQ(info.IsValid(), c.reason.isEmpty()) << c.entry;
        EXPECT_EQ(info.InvalidReason(), c.reason) << c.entry;
    }
}

TEST(BinaryInformation, ValidityAndFileName)
{
    struct Case {
        bool needsName;
        const char* object;
        const char* reason;
    };
    // Hash is checked before URL and URL before the executable name, and a Hash of blanks counts
    // as missing. The constructor's flag is only a starting value: the fifth case passes true, but
    // the object's own IsExecutableNameRequired of false wins.
    const Case cases[] = {
        {true, R"({})", "Missing Hash"},
        {true, R"({"Hash": "   ", "URL": "u", "ExecutableName": "e"})", "Missing Hash"},
        {true, R"({"Hash": "h"})", "Missing URL"},
        {true, R"({"Hash": "h", "URL": "u"})", "Missing Executable Name"},
        {true, R"({"Hash": "h", "URL": "u", "IsExecutableNameRequired": false})", ""},
        {false, R"({"Hash": "h", "URL": "u"})", ""},
    };
    for (const Case& c : cases) {
        BinaryInformation binary(c.needsName, Json::parse(c.object));
        EXPECT_EQ(binary.IsValid(), *c.reason == '\0') << c.object;
        EXPECT_EQ(binary.InvalidReason(), QString::fromUtf8(c.reason)) << c.object;
    }

    // An empty result means that the URL offers no usable name. Escapes are decoded before the
    // part after the last slash is taken, so ..%2F..%2Fevil.exe shrinks to evil.exe, whereas a
    // decoded backslash refuses the name outright. Also refused are trailing dots and blanks,
    // characters that Windows forbids, control characters, marks that reorder displayed text, and
    // Windows device names in either case with or without an extension. CONSOLE and COM10 pass
    // because only whole device names count.
    const std::pair<const char*, const char*> names[] = {
        {"", ""},
        {"https://example.org/dl/Kestrovane%20Setup%201.2.exe", "Kestrovane Setup 1.2.exe"},
        {"https://example.org/dl/", ""},
        {"https://example.org/dl/setup.exe?x=1#top", "setup.exe"},
        {"setup.exe", "setup.exe"},
        {"https://example.org/dl/..%2F..%2Fevil.exe", "evil.exe"},
        {"https://example.org/dl/x%5C..%5Cevil.exe", ""},
        {"https://example.org/dl/..", ""},
        {"https://example.org/dl/%2E%2E", ""},
        {"https://example.org/dl/setup.exe.", ""},
        {"https://example.org/dl/setup.exe%20", ""},
        {"https://example.org/dl/a%3Cb%3E.exe", ""},
        {"https://example.org/dl/a%3Ab.exe", ""},
        {"https://example.org/dl/a%22b.exe", ""},
        {"https://example.org/dl/a%7Cb.exe", ""},
        {"https://example.org/dl/a*b.exe", ""},
        {"https://example.org/dl/a%09b.exe", ""},
        {"https://example.org/dl/a%7Fb.exe", ""},
        {"https://example.org/dl/setup%E2%80%AEexe.scr", ""},
        {"https://example.org/dl/setup%E2%81%A6.exe", ""},
        {"https://example.org/dl/CON", ""},
        {"https://example.org/dl/nul.exe", ""},
        {"https://example.org/dl/Com1.tar.gz", ""},
        {"https://example.org/dl/LPT%C2%B9.exe", ""},
        {"https://example.org/dl/CONSOLE.exe", "CONSOLE.exe"},
        {"https://example.org/dl/COM10.exe", "COM10.exe"},
        {"https://example.org/dl/%C3%A9t%C3%A9.exe", "\u00E9t\u00E9.exe"},
    };
    for (const auto& [url, name] : names) {
        // Only the URL is set, so FileName() must work on a record that would not pass IsValid.
        BinaryInformation binary(true);
        binary.URL = QString::fromUtf8(url);
        EXPECT_EQ(binary.FileName(), QString::fromUtf8(name)) << url;
    }
}

TEST(BinaryInformation, ToJSONLeavesOutAnEmptyExecutableName)
{
    BinaryInformation binary(false, Json::parse(R"({"URL": "u", "Hash": "h"})"));
    EXPECT_EQ(binary.ToJSON(), Json::parse(R"({"Hash": "h", "URL": "u"})"));
    // ConvertToJSON writes the properties that are empty too, here ExecutableName and SHA256,
    // while ToJSON leaves both out.
    EXPECT_EQ(binary.ConvertToJSON(), Json::parse(R"({"ExecutableName": "", "Hash": "h", "SHA256": "", "URL": "u"})"));
}

TEST(UpdateInformation, BinaryStoreAndAccessByName)
{
    UpdateInformation info;
    // FetchBinary creates a record on the first request and returns that same record afterwards.
    // The name decides whether an executable name is required: not for MacBinary, but for
    // WindowsBinary.
    const auto mac = info.FetchBinary(QStringLiteral("MacBinary"));
    EXPECT_FALSE(mac->IsExecutableNameRequired());
    EXPECT_EQ(info.FetchBinary(QStringLiteral("MacBinary")), mac);
    const auto windows = Vane::BinaryPlatform::Windows;
    EXPECT_TRUE(info.FetchBinary(QStringLiteral("WindowsBinary"))->IsExecutableNameRequired());
    EXPECT_EQ(info.PlatformBinaryAny(windows), info.PlatformBinary32bit(windows));
    info.RemoveBinary(QStringLiteral("WindowsBinary"));
    // Removing a name that was never stored must pass without an exception.
    info.RemoveBinary(QStringLiteral("NoSuchBinary"));
    EXPECT_EQ(info.PlatformBinaryAny(windows), nullptr);

    // The text YES is taken as true for this boolean, although "maybe" is refused when an entry is
    // read.
    info.SetByName(QStringLiteral("RequiresPayment"), Json("YES"));
    EXPECT_TRUE(info.RequiresPayment);
    info.SetByName(QStringLiteral("Version"), Json("1.2a4"));
    EXPECT_EQ(info.GetByName(QStringLiteral("StageCode")), Json(1));
    EXPECT_THROW(info.GetByName(QStringLiteral("NoSuchProperty")), KeyNotFoundException);
    EXPECT_THROW(info.SetByName(QStringLiteral("NoSuchProperty"), Json(1)), KeyNotFoundException);
    // A property that can be read but not set raises a different exception from a name that does
    // not exist, so callers can tell the two apart.
    EXPECT_THROW(info.SetByName(QStringLiteral("StageCode"), Json(1)), UnsupportedOperationException);
    EXPECT_THROW(info.SetByName(QStringLiteral("UseTransparency"), Json("no")), JSONException);
}

TEST(UpdateInformation, CloneIsIndependentOfItsSource)
{
    UpdateInformation source(Json::parse(kFullEntry));
    const auto copy = source.Clone();
    EXPECT_EQ(copy->ConvertToJSON(), source.ConvertToJSON());
    // Changes a nested binary as well as a plain field, because a copy that shared its binaries
    // with the source would pass the comparison above and fail only here.
    copy->PlatformBinary64bit(Vane::BinaryPlatform::Windows)->Hash = QStringLiteral("changed");
    copy->AppName = QStringLiteral("changed");
    EXPECT_EQ(source.PlatformBinary64bit(Vane::BinaryPlatform::Windows)->Hash, QStringLiteral("CD"));
    EXPECT_EQ(source.AppName, QStringLiteral("Kestrovane"));
}

} // namespace

namespace {

// A record class that offers no copy of itself.
class Uncopyable final : public Vane::Information {
public:
    const std::vector<Vane::PropertyInfo>& Properties() const override
    {
        // Static because the list is returned by reference and must outlive the call.
        static const std::vector<Vane::PropertyInfo> none;
        return none;
    }
    // Passes on the property name, which CloneValue puts into its error text.
    static std::shared_ptr<Information> copyAsProperty(const Information& value, const QString& name)
    {
        return CloneValue(&value, name);
    }
};

TEST(Information, CopiesRefuseOtherClassesAndNameTheFailingProperty)
{
    const BinaryInformation binary(true, Json::parse(R"({"URL": "u", "Hash": "h"})"));
    try {
        // The cast to the base class selects the constructor that takes any Information, so the
        // mismatch of classes shows up at run time as an exception.
        UpdateInformation copy{static_cast<const Vane::Information&>(binary)};
        ADD_FAILURE() << "copied from another class";
    } catch (const Vane::VaneException& e) {
        EXPECT_EQ(e.Message(), "Must clone from like types");
        EXPECT_EQ(e.MethodName(), "Vane.Information.Constructor");
    }
    // CloneInformation returns the base type; the cast proves that the copy is still a
    // BinaryInformation.
    const auto copied = std::dynamic_pointer_cast<BinaryInformation>(binary.CloneInformation());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->ToJSON(), binary.ToJSON());

    try {
        // The name is only a label here, as Uncopyable has no such property; it must reappear in
        // brackets in the message.
        Uncopyable::copyAsProperty(Uncopyable(), QStringLiteral("mBinaries"));
        ADD_FAILURE() << "copied a record that offers no copy";
    } catch (const Vane::VaneException& e) {
        EXPECT_EQ(e.Message(), "Can't find constructor (mBinaries)");
        EXPECT_EQ(e.MethodName(), "Vane.Information.CloneValue");
    }
}

} // namespace
