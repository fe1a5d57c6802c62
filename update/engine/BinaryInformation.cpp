#include "update/engine/BinaryInformation.h"

#include "update/engine/VaneLocale.h"
#include "update/net/HTTPSocketAsync.h"

#include <QRegularExpression>
#include <QUrl>

namespace Vane {

using Platform::Json;

BinaryInformation::BinaryInformation(bool isExecutableNameRequired)
    : mIsExecutableNameRequired(isExecutableNameRequired)
{
}

BinaryInformation::BinaryInformation(bool isExecutableNameRequired, const Json& data)
    : BinaryInformation(isExecutableNameRequired)
{
    JSONToProperties(data, *this);
}

BinaryInformation::BinaryInformation(const Information& other)
    : BinaryInformation(static_cast<const BinaryInformation&>(RequireLikeType(typeid(BinaryInformation), other)))
{
}

std::shared_ptr<Information> BinaryInformation::CloneInformation() const
{
    return std::make_shared<BinaryInformation>(*this);
}

const std::vector<PropertyInfo>& BinaryInformation::Properties() const
{
    static const std::vector<PropertyInfo> kProperties{
        Property::text("ExecutableName", &BinaryInformation::ExecutableName),
        Property::text("Hash", &BinaryInformation::Hash),
        // Private, but a binary object may switch the requirement off for itself.
        Property::boolean("IsExecutableNameRequired", &BinaryInformation::mIsExecutableNameRequired, false),
        Property::text("SHA256", &BinaryInformation::SHA256),
        Property::text("URL", &BinaryInformation::URL),
    };
    return kProperties;
}

QString BinaryInformation::FileName() const
{
    if (URL.trimmed().isEmpty())
        return QString();
    const QString name = QUrl(URL.trimmed()).fileName(QUrl::FullyDecoded);
    return IsSafeFileName(name) ? name : QString();
}

bool BinaryInformation::IsSafeFileName(const QString& name)
{
    if (name.isEmpty() || name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (QStringView(u"<>:\"/\\|?*").contains(c) || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return false;
        // Bidirectional controls make a name read as something it is not.
        if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return false;
    }
    // Windows takes these as devices whatever follows the first dot.
    static const QRegularExpression kDevice(QStringLiteral("\\A(CON|PRN|AUX|NUL|COM[0-9\u00B9\u00B2\u00B3]|"
                                                           "LPT[0-9\u00B9\u00B2\u00B3])(\\..*)?\\z"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    const QString stem = name.trimmed();
    return !kDevice.match(stem).hasMatch();
}

bool BinaryInformation::HasUsableDigest() const
{
    static const QRegularExpression kHex(QStringLiteral("\\A[0-9A-Fa-f]+\\z"));
    const QString sha = SHA256.trimmed();
    if (!sha.isEmpty())
        return sha.size() == 64 && kHex.match(sha).hasMatch();
    const QString md5 = Hash.trimmed();
    return md5.size() == 32 && kHex.match(md5).hasMatch();
}

bool BinaryInformation::HasSecureURL() const
{
    // Read as the download reads it: credentials come out, blanks go.
    QByteArray userName;
    QByteArray password;
    const QUrl address = HTTPSocketAsync::SplitCredentials(URL, userName, password);
    return address.isValid() && address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !address.host().isEmpty();
}

bool BinaryInformation::IsDownloadable() const
{
    return HasSecureURL() && HasUsableDigest() && !FileName().isEmpty();
}

Json BinaryInformation::ToJSON() const
{
    Json result = Json::object();
    result["Hash"] = Platform::toJson(Hash);
    if (!SHA256.isEmpty())
        result["SHA256"] = Platform::toJson(SHA256);
    result["URL"] = Platform::toJson(URL);
    if (!ExecutableName.isEmpty())
        result["ExecutableName"] = Platform::toJson(ExecutableName);
    return result;
}

bool BinaryInformation::IsInvalid(QString& reason)
{
    if (Hash.trimmed().isEmpty()) {
        reason = VaneLocale::kMissingReason() + QStringLiteral(" Hash");
        return true;
    }
    if (URL.trimmed().isEmpty()) {
        reason = VaneLocale::kMissingReason() + QStringLiteral(" URL");
        return true;
    }
    if (mIsExecutableNameRequired && ExecutableName.trimmed().isEmpty()) {
        reason = VaneLocale::kMissingReason() + QStringLiteral(" Executable Name");
        return true;
    }
    return false;
}

} // namespace Vane
