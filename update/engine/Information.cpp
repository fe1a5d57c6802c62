#include "update/engine/Information.h"

#include "update/engine/VaneException.h"

#include <cmath>
#include <limits>

namespace Vane {

using Platform::Json;

Information::~Information() = default;

bool Information::IsInvalid(QString& reason)
{
    Q_UNUSED(reason);
    return false;
}

bool Information::IsValid()
{
    QString reason;
    const bool invalid = IsInvalid(reason);
    mInvalidReason = reason;
    return !invalid;
}

Json Information::ConvertToJSON() const
{
    Json result = Json::object();
    for (const PropertyInfo& p : Properties()) {
        if (p.isPublic && p.isWritable())
            result[p.name.toStdString()] = p.get(*this);
    }
    return result;
}

std::shared_ptr<Information> Information::CloneInformation() const
{
    throw VaneException(QStringLiteral("Can't find constructor"), QStringLiteral("Vane.Information.CloneValue"));
}

const Information& Information::RequireLikeType(const std::type_info& constructed, const Information& other)
{
    if (typeid(other) != constructed)
        throw VaneException(QStringLiteral("Must clone from like types"), QStringLiteral("Vane.Information.Constructor"));
    return other;
}

std::shared_ptr<Information> Information::CloneValue(const Information* value, const QString& propertyName)
{
    if (!value)
        return nullptr;
    try {
        return value->CloneInformation();
    } catch (VaneException& e) {
        e.setMessage(e.Message() + QStringLiteral(" (") + propertyName + QLatin1Char(')'));
        throw;
    }
}

const PropertyInfo* Information::FindProperty(const QString& name) const
{
    for (const PropertyInfo& p : Properties()) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

Json Information::GetByName(const QString& name) const
{
    const PropertyInfo* p = FindProperty(name);
    if (!p)
        throw KeyNotFoundException(QStringLiteral("No property named ") + name);
    return p->get(*this);
}

void Information::SetByName(const QString& name, const Json& value)
{
    const PropertyInfo* p = FindProperty(name);
    if (!p)
        throw KeyNotFoundException(QStringLiteral("No property named ") + name);
    if (!p->isWritable())
        throw UnsupportedOperationException(QStringLiteral("The property ") + name + QStringLiteral(" is read-only"));
    if (p->type == PropertyInfo::Type::Boolean && value.is_string()
        && QString::fromStdString(value.get<std::string>()).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        p->set(*this, Json(true));
        return;
    }
    p->set(*this, value);
}

void JSONToProperties(const Json& data, Information& target)
{
    if (!data.is_object())
        throw JSONException(QStringLiteral("Expected a JSON object, found ")
                            + QString::fromUtf8(data.type_name()));
    for (const PropertyInfo& p : target.Properties()) {
        if (!p.isWritable())
            continue;
        const auto it = data.find(p.name.toStdString());
        if (it == data.end() || it->is_object() || it->is_array())
            continue;
        p.set(target, *it);
    }
}

namespace Property {

namespace {

[[noreturn]] void refuse(const QString& name, const char* expected, const Json& value)
{
    throw JSONException(QStringLiteral("The value of \"%1\" is not %2 (found %3)")
                            .arg(name, QLatin1String(expected), QString::fromUtf8(value.type_name())));
}

} // namespace

QString toText(const Json& value, const QString& name)
{
    if (value.is_string())
        return Platform::jsonString(value);
    if (value.is_null())
        return QString();
    if (value.is_number() || value.is_boolean())
        return Platform::dumpJson(value);
    refuse(name, "text", value);
}

bool toBoolean(const Json& value, const QString& name)
{
    if (value.is_boolean())
        return value.get<bool>();
    refuse(name, "true or false", value);
}

std::int64_t toInt64(const Json& value, const QString& name)
{
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18)
            return std::int64_t(d);
    }
    refuse(name, "a whole number", value);
}

double toDouble(const Json& value, const QString& name)
{
    if (value.is_number())
        return value.get<double>();
    refuse(name, "a number", value);
}

} // namespace Property

} // namespace Vane
