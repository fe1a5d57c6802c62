/*
 * Holds one manifest entry and moves it between JSON and members. Construction fills the plain
 * properties first and then the binaries, by the keys of BinaryNames(); ConvertToJSON adds the
 * binaries back under the same keys to what the base class writes. That key list also drives
 * validation, and PlatformBinaryName chooses among the same names, so the two must agree. Lookups
 * hand out shared pointers to the stored binaries, while a clone gets its own.
 */
#include "update/engine/UpdateInformation.h"

#include "update/engine/VaneException.h"
#include "update/engine/VaneLocale.h"
#include "update/engine/VaneVersion.h"

#include <QRegularExpression>

namespace Vane {

using Platform::Json;

namespace {


// The word opens the reason that IsInvalid reports. Another prefix throws, so a new kind of name
// in BinaryNames() needs a case here.
QString platformWord(const QString& binaryName)
{
    if (binaryName.startsWith(QLatin1String("Mac")))
        return QStringLiteral("Mac");
    if (binaryName.startsWith(QLatin1String("Win")))
        return QStringLiteral("Windows");
    if (binaryName.startsWith(QLatin1String("Lin")))
        return QStringLiteral("Linux");
    throw VaneException(QStringLiteral("Unknown platform"), QStringLiteral("Vane.UpdateInformation.IsInvalid"));
}

} // namespace

UpdateInformation::UpdateInformation(const Json& data)
{
    JSONToProperties(data, *this);
    for (const QString& name : BinaryNames()) {
        const auto it = data.find(name.toStdString());
        // A missing key is normal and leaves no binary; a key present with null is not an object
        // and raises.
        if (it == data.end())
            continue;
        if (!it->is_object())
            throw JSONException(QStringLiteral("The value of \"%1\" is not an object (found %2)")
                                    .arg(name, QString::fromUtf8(it->type_name())));
        mBinaries[name] = std::make_shared<BinaryInformation>(BinaryNeedsExecutableName(name), *it);
    }
}

// The cast selects the private member-wise copy; without it the call would pick this same
// constructor and recurse. RequireLikeType runs first because the cast is valid just for a real
// UpdateInformation. The member-wise copy shares the binaries' pointers, so the loop replaces each
// with a clone; otherwise a change to one entry's binary would show in the other.
UpdateInformation::UpdateInformation(const Information& other)
    : UpdateInformation(static_cast<const UpdateInformation&>(RequireLikeType(typeid(UpdateInformation), other)))
{
    for (auto& [name, binary] : mBinaries)
        binary = std::static_pointer_cast<BinaryInformation>(CloneValue(binary.get(), QStringLiteral("mBinaries")));
}

// The cast to the base picks the public deep-copying constructor; a plain *this would select the
// private copy, which make_unique cannot call.
std::unique_ptr<UpdateInformation> UpdateInformation::Clone() const
{
    return std::make_unique<UpdateInformation>(static_cast<const Information&>(*this));
}

std::shared_ptr<Information> UpdateInformation::CloneInformation() const
{
    return std::make_shared<UpdateInformation>(static_cast<const Information&>(*this));
}

// Built once and shared by all entries, which is why the accessors take the object as an argument.
// StageCode and VersionAsDouble have an empty setter because they are computed from Version.
// ReleaseNotes goes through its methods since the text lives in mMedia.
const std::vector<PropertyInfo>& UpdateInformation::Properties() const
{
    static const std::vector<PropertyInfo> kProperties{
        Property::text("AppName", &UpdateInformation::AppName),
        Property::int64("ImageScale", &UpdateInformation::ImageScale),
        Property::text("ImageURL", &UpdateInformation::ImageURL),
        Property::text("MinimumRequiredVersion", &UpdateInformation::MinimumRequiredVersion),
        {QStringLiteral("ReleaseNotes"), PropertyInfo::Type::String, true,
         [](const Information& o) { return Platform::toJson(static_cast<const UpdateInformation&>(o).ReleaseNotes()); },
         [](Information& o, const Json& v) {
             static_cast<UpdateInformation&>(o).SetReleaseNotes(Property::toText(v, QStringLiteral("ReleaseNotes")));
         }},
        Property::boolean("RequiresPayment", &UpdateInformation::RequiresPayment),
        {QStringLiteral("StageCode"), PropertyInfo::Type::Int64, true,
         [](const Information& o) { return Json(static_cast<const UpdateInformation&>(o).StageCode()); }, {}},
        Property::boolean("UseTransparency", &UpdateInformation::UseTransparency),
        Property::text("Version", &UpdateInformation::Version),
        {QStringLiteral("VersionAsDouble"), PropertyInfo::Type::Double, true,
         [](const Information& o) { return Json(static_cast<const UpdateInformation&>(o).VersionAsDouble()); }, {}},
    };
    return kProperties;
}

std::int64_t UpdateInformation::StageCode() const
{
    // Case is ignored, as the version parser and the validity test ignore it.
    static const QRegularExpression kStage(QStringLiteral("[dab]"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The first such letter decides: "1.2b4" gives 2 and "1.0A2" gives 1, while "1.3.4 (232)" has
    // none and counts as final, 3.
    const QRegularExpressionMatch match = kStage.match(Version);
    if (!match.hasMatch())
        return 3;
    const QChar letter = match.captured(0).at(0).toLower();
    return letter == QLatin1Char('d') ? 0 : letter == QLatin1Char('a') ? 1 : 2;
}

double UpdateInformation::VersionAsDouble() const
{
    return VersionToDouble(Version);
}

std::shared_ptr<BinaryInformation> UpdateInformation::Binary(const QString& name) const
{
    const auto it = mBinaries.find(name);
    return it == mBinaries.end() ? nullptr : it->second;
}

std::shared_ptr<BinaryInformation> UpdateInformation::FetchBinary(const QString& name)
{
    // operator[] makes a null slot, which is then filled. The name is not checked: one outside
    // BinaryNames() would be stored, yet ConvertToJSON and IsInvalid would pass it over.
    std::shared_ptr<BinaryInformation>& slot = mBinaries[name];
    if (!slot)
        slot = std::make_shared<BinaryInformation>(BinaryNeedsExecutableName(name));
    return slot;
}

void UpdateInformation::RemoveBinary(const QString& name)
{
    mBinaries.erase(name);
}

QString UpdateInformation::PlatformBinaryName(BinaryPlatform platform, bool is64bit)
{
    switch (platform) {
    case BinaryPlatform::Mac:
        return QStringLiteral("MacBinary");
    case BinaryPlatform::Windows:
        return is64bit ? QStringLiteral("WindowsBinary64bit") : QStringLiteral("WindowsBinary");
    case BinaryPlatform::Linux:
        break;
    }
    return is64bit ? QStringLiteral("LinuxBinary64bit") : QStringLiteral("LinuxBinary");
}

std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinary32bit(BinaryPlatform platform) const
{
    return Binary(PlatformBinaryName(platform, false));
}

std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinary64bit(BinaryPlatform platform) const
{
    return Binary(PlatformBinaryName(platform, true));
}

std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinaryAny(BinaryPlatform platform) const
{
    if (auto binary = PlatformBinary64bit(platform))
        return binary;
    return PlatformBinary32bit(platform);
}

std::shared_ptr<BinaryInformation> UpdateInformation::PlatformBinarySameBitness(bool is64bitBuild,
                                                                                BinaryPlatform platform) const
{
    return is64bitBuild ? PlatformBinary64bit(platform) : PlatformBinary32bit(platform);
}

QStringList UpdateInformation::BinaryNames()
{
    return {QStringLiteral("MacBinary"), QStringLiteral("WindowsBinary"), QStringLiteral("LinuxBinary"),
            QStringLiteral("WindowsBinary64bit"), QStringLiteral("LinuxBinary64bit")};
}

bool UpdateInformation::BinaryNeedsExecutableName(const QString& name)
{
    return !name.startsWith(QLatin1String("Mac"));
}

Json UpdateInformation::ConvertToJSON() const
{
    Json result = Information::ConvertToJSON();
    // Absent binaries are left out instead of written as null, which the JSON constructor would
    // refuse.
    for (const QString& name : BinaryNames()) {
        if (const auto binary = Binary(name))
            result[name.toStdString()] = binary->ToJSON();
    }
    return result;
}

// Stops at the first problem, in the order version, name, binaries, and sets `reason` just then.
// Absent binaries are skipped, so an entry with none can pass.
bool UpdateInformation::IsInvalid(QString& reason)
{
    static const QRegularExpression kVersionForm(
        QStringLiteral("(?mi-Us)\\A\\d+(\\.\\d+){0,2}(?:[dab]\\d+|\\x20\\(\\d+\\))?\\z"));
    if (!kVersionForm.match(Version).hasMatch()) {
        reason = VaneLocale::kVersionMustBeInFormReason()
            + QStringLiteral(": 1, 1.2, 1.2.3, 1.2d4, 1.2a4, 1.2b4, 1.2.4b4, 1.3.4 (232), etc.");
        return true;
    }
    if (AppName.trimmed().isEmpty()) {
        reason = VaneLocale::kMissingAppNameReason();
        return true;
    }
    for (const QString& name : BinaryNames()) {
        const QString word = platformWord(name);
        const auto binary = Binary(name);
        if (binary && !binary->IsValid()) {
            reason = word + QLatin1Char(' ') + VaneLocale::kBinaryInfoInvalidReason() + QStringLiteral(": ")
                + binary->InvalidReason();
            return true;
        }
    }
    return false;
}

} // namespace Vane
