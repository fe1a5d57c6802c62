#pragma once

#include "update/Information.h"

namespace Vane {

// One downloadable build of an update entry for one platform and bitness.
class BinaryInformation : public Information {
public:
    explicit BinaryInformation(bool isExecutableNameRequired);
    // Raises JSONException when `data` is not an object or a value does not fit.
    BinaryInformation(bool isExecutableNameRequired, const Platform::Json& data);

    QString URL;
    // MD5 of the file as hexadecimal text.
    QString Hash;
    QString ExecutableName;

    bool IsExecutableNameRequired() const { return mIsExecutableNameRequired; }

    // The name to save the download under: the last "/" field of URL, percent-decoded,
    // reduced to a bare file name.
    QString FileName() const;

    // "Hash", "URL", and "ExecutableName" when it is set.
    Platform::Json ToJSON() const;

    const std::vector<PropertyInfo>& Properties() const override;

protected:
    bool IsInvalid(QString& reason) override;

private:
    bool mIsExecutableNameRequired = false;
};

} // namespace Vane
