#pragma once

#include "update/engine/BinaryInformation.h"
#include "update/engine/ReleaseNotesAndPicture.h"

#include <QStringList>

#include <map>
#include <memory>

namespace Vane {

// Whether this build is 64-bit; decides which binary of an entry is its own.
inline constexpr bool kIs64bitBuild = sizeof(void*) == 8;

// The platform whose binaries an entry offers to a build: its own. A Linux
// build never takes a Windows installer, nor a Windows build a Linux one.
enum class BinaryPlatform { Mac, Windows, Linux };
#if defined(Q_OS_MACOS)
inline constexpr BinaryPlatform kBuildPlatform = BinaryPlatform::Mac;
#elif defined(Q_OS_WIN)
inline constexpr BinaryPlatform kBuildPlatform = BinaryPlatform::Windows;
#else
inline constexpr BinaryPlatform kBuildPlatform = BinaryPlatform::Linux;
#endif

// One entry of the update manifest: an offered version with its texts, picture
// settings, payment flag and its binaries, one per platform and bitness.
class UpdateInformation : public Information {
public:
    using BinaryMap = std::map<QString, std::shared_ptr<BinaryInformation>>;

    UpdateInformation() = default;
    // Raises JSONException when a value does not fit its property or a binary key
    // holds something other than an object.
    explicit UpdateInformation(const Platform::Json& data);

    // A deep copy of `other`: the binaries are copied too. VaneException "Must
    // clone from like types" for a record of another class.
    explicit UpdateInformation(const Information& other);
    std::unique_ptr<UpdateInformation> Clone() const;
    std::shared_ptr<Information> CloneInformation() const override;

    QString AppName;
    std::int64_t ImageScale = 1;
    QString ImageURL;
    QString MinimumRequiredVersion;
    bool RequiresPayment = false;
    bool UseTransparency = true;
    QString Version;

    // Release notes and picture, with their fetches (ReleaseNotesAndPicture.h).
    QString ReleaseNotes() const { return mMedia.ReleaseNotes(); }
    void SetReleaseNotes(const QString& notes) { mMedia.SetReleaseNotes(notes); }
    QString ReleaseNotesFromURL() const { return mMedia.ReleaseNotesFromURL(); }
    QString DisplayReleaseNotes() const { return mMedia.DisplayReleaseNotes(); }
    // Null until the picture at ImageURL has arrived; the first read starts its one fetch.
    QImage Image() { return mMedia.Image(ImageURL, ImageScale); }
    // ReleaseNotesReceived and ImageReceived of this entry.
    UpdateEntryEvents& Events() { return mMedia.Events(); }

    // 0 development, 1 alpha, 2 beta, 3 final, from the first stage letter of Version.
    std::int64_t StageCode() const;
    // VersionToDouble of Version: raises VaneException for a malformed version.
    double VersionAsDouble() const;

    // The binary store, keyed by the names of BinaryNames().
    BinaryMap& Binaries() { return mBinaries; }
    const BinaryMap& Binaries() const { return mBinaries; }
    std::shared_ptr<BinaryInformation> Binary(const QString& name) const;
    // The binary under `name`, made empty and stored when there is none.
    std::shared_ptr<BinaryInformation> FetchBinary(const QString& name);
    void RemoveBinary(const QString& name);

    // The binaries of `platform`'s 32-bit and 64-bit builds: "WindowsBinary" and
    // "WindowsBinary64bit", "LinuxBinary" and "LinuxBinary64bit"; macOS has the
    // one "MacBinary" for both.
    std::shared_ptr<BinaryInformation> PlatformBinary32bit(BinaryPlatform platform = kBuildPlatform) const;
    std::shared_ptr<BinaryInformation> PlatformBinary64bit(BinaryPlatform platform = kBuildPlatform) const;
    // The 64-bit binary when there is one, else the 32-bit one.
    std::shared_ptr<BinaryInformation> PlatformBinaryAny(BinaryPlatform platform = kBuildPlatform) const;
    // The binary of the running build's own platform and bitness.
    std::shared_ptr<BinaryInformation> PlatformBinarySameBitness(bool is64bitBuild = kIs64bitBuild,
                                                                 BinaryPlatform platform = kBuildPlatform) const;

    static QStringList BinaryNames();
    // The binary key of `platform`'s build of that bitness.
    static QString PlatformBinaryName(BinaryPlatform platform = kBuildPlatform, bool is64bit = kIs64bitBuild);
    static bool BinaryNeedsExecutableName(const QString& name);

    Platform::Json ConvertToJSON() const override;
    Platform::Json ToJSON() const { return ConvertToJSON(); }

    const std::vector<PropertyInfo>& Properties() const override;

protected:
    bool IsInvalid(QString& reason) override;

private:
    UpdateInformation(const UpdateInformation&) = default;

    ReleaseNotesAndPicture mMedia;
    BinaryMap mBinaries;
};

} // namespace Vane
