/*
 * Holds one build's address, hash and executable name, reads them from JSON through a table of
 * properties and writes them back. The table ties each JSON key to a member, so a new field to be
 * read needs an entry there, and one in ToJSON to be written. The validity check covers missing
 * text, and the file name is worked out from the URL on each call.
 */
#include "update/BinaryInformation.h"

#include "update/VaneLocale.h"

#include <QUrl>

#include <algorithm>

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

const std::vector<PropertyInfo>& BinaryInformation::Properties() const
{
    // Built on first use and shared by all instances: it holds pointers to members, not values, so
    // the returned reference stays valid.
    static const std::vector<PropertyInfo> kProperties{
        Property::text("ExecutableName", &BinaryInformation::ExecutableName),
        Property::text("Hash", &BinaryInformation::Hash),
        // Private, but a binary object may switch the requirement off for itself.
        Property::boolean("IsExecutableNameRequired", &BinaryInformation::mIsExecutableNameRequired, false),
        Property::text("URL", &BinaryInformation::URL),
    };
    return kProperties;
}

QString BinaryInformation::FileName() const
{
    if (URL.isEmpty())
        return QString();
    const QString field = URL.section(QLatin1Char('/'), -1);
    // Decoding has to come before the cut below, since an encoded separator shows only afterwards:
    // the field "a%2Fb%5CSetup%201.exe" becomes "a/b\Setup 1.exe" and is then cut to "Setup
    // 1.exe".
    QString name = QUrl::fromPercentEncoding(field.toUtf8());
    // The name becomes a path in the download folder: an encoded separator or a
    // dot name must not lead the file out of it.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    // An empty result means there is no usable name, as it also does for an empty URL or one that
    // ends in "/". Callers must be ready for that.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

Json BinaryInformation::ToJSON() const
{
    Json result = Json::object();
    result["Hash"] = Platform::toJson(Hash);
    result["URL"] = Platform::toJson(URL);
    if (!ExecutableName.isEmpty())
        result["ExecutableName"] = Platform::toJson(ExecutableName);
    return result;
}

// Stops at the first missing value, in the order hash, URL, executable name, and names it in
// reason. Text of spaces alone counts as missing. When nothing is missing, reason is left as it
// was.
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
