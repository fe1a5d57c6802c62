#pragma once

#include "update/engine/Information.h"

namespace Vane {

// One downloadable build of an update entry for one platform and bitness.
class BinaryInformation : public Information {
public:
    explicit BinaryInformation(bool isExecutableNameRequired);
    // Raises JSONException when `data` is not an object or a value does not fit.
    BinaryInformation(bool isExecutableNameRequired, const Platform::Json& data);
    BinaryInformation(const BinaryInformation&) = default;
    // A copy of `other`; VaneException "Must clone from like types" for a record of another class.
    explicit BinaryInformation(const Information& other);
    std::shared_ptr<Information> CloneInformation() const override;

    QString URL;
    // MD5 of the file as hexadecimal text.
    QString Hash;
    // SHA-256 of the file as hexadecimal text; checked instead of Hash when set.
    QString SHA256;
    QString ExecutableName;

    bool IsExecutableNameRequired() const { return mIsExecutableNameRequired; }

    // The name to save the download under: the file name of URL's path,
    // percent-decoded. Empty when there is none, or when it could name
    // something other than a plain file on any system: one of <>:"/\|?*, a
    // control or bidirectional character, a reserved device name, a trailing
    // dot or space.
    QString FileName() const;
    static bool IsSafeFileName(const QString& name);

    // SHA256 when set and of 64 hex digits, else Hash when of 32 hex digits.
    bool HasUsableDigest() const;
    // Whether URL is an https address with a host; the download refuses any other.
    bool HasSecureURL() const;
    // Whether the update window can fetch and check this binary: an https
    // address, a usable digest and a safe file name.
    bool IsDownloadable() const;

    // "Hash", "URL", and "ExecutableName" when it is set.
    Platform::Json ToJSON() const;

    const std::vector<PropertyInfo>& Properties() const override;

protected:
    bool IsInvalid(QString& reason) override;

private:
    bool mIsExecutableNameRequired = false;
};

} // namespace Vane
