#pragma once

#include "platform/Json.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Vane {

class Information;

// One property of a record as the JSON mapping sees it.
struct PropertyInfo {
    enum class Type { String, Boolean, Int64, Double };
    QString name;
    Type type = Type::String;
    bool isPublic = true;
    std::function<Platform::Json(const Information&)> get;
    // Empty for a read-only property.
    std::function<void(Information&, const Platform::Json&)> set;

    bool isWritable() const { return static_cast<bool>(set); }
};

// Base of the records read from the update manifest: a validity test that the
// subclass answers, and the mapping of simple properties to and from JSON.
class Information {
public:
    virtual ~Information();

    // Runs the subclass's test each time; the reason it leaves is kept for InvalidReason.
    bool IsValid();
    // The reason kept by the last IsValid; empty before the first.
    QString InvalidReason() const { return mInvalidReason; }

    // Public, writable properties of simple type, in property order.
    virtual Platform::Json ConvertToJSON() const;

    // The class's properties, ordered by name without regard to case.
    virtual const std::vector<PropertyInfo>& Properties() const = 0;
    const PropertyInfo* FindProperty(const QString& name) const;

    // A deep copy of this record, of its own class. A record class that offers
    // none raises VaneException "Can't find constructor".
    virtual std::shared_ptr<Information> CloneInformation() const;

    // A property's value by its exact name; KeyNotFoundException for no such property.
    Platform::Json GetByName(const QString& name) const;
    // Sets a property by name; the text "yes" (any case) sets a Boolean to true.
    void SetByName(const QString& name, const Platform::Json& value);

protected:
    Information() = default;
    Information(const Information&) = default;
    Information& operator=(const Information&) = default;

    // True when the record is not usable, with the reason set.
    virtual bool IsInvalid(QString& reason);

    // For the constructors that copy any record: `other` unless it is of
    // another class than `constructed`, which raises VaneException "Must clone
    // from like types".
    static const Information& RequireLikeType(const std::type_info& constructed, const Information& other);
    // The copy of a record held in property `propertyName` (null stays null);
    // a VaneException raised while copying it gets " (name)" appended.
    static std::shared_ptr<Information> CloneValue(const Information* value, const QString& propertyName);

private:
    QString mInvalidReason;
};

// Fills every writable property of `target` whose exact name is a key of `data`
// and whose value there is neither an object nor an array. A value that does not
// fit its property, or data that is not an object, raises JSONException.
void JSONToProperties(const Platform::Json& data, Information& target);

namespace Property {

// Conversions shared by the property tables; each raises JSONException naming the key.
QString toText(const Platform::Json& value, const QString& name);
bool toBoolean(const Platform::Json& value, const QString& name);
std::int64_t toInt64(const Platform::Json& value, const QString& name);
double toDouble(const Platform::Json& value, const QString& name);

template <class T>
PropertyInfo text(const char* name, QString T::*member)
{
    return {QString::fromLatin1(name), PropertyInfo::Type::String, true,
            [member](const Information& o) { return Platform::toJson(static_cast<const T&>(o).*member); },
            [member, name](Information& o, const Platform::Json& v) {
                static_cast<T&>(o).*member = toText(v, QString::fromLatin1(name));
            }};
}

template <class T>
PropertyInfo boolean(const char* name, bool T::*member, bool isPublic = true)
{
    return {QString::fromLatin1(name), PropertyInfo::Type::Boolean, isPublic,
            [member](const Information& o) { return Platform::Json(static_cast<const T&>(o).*member); },
            [member, name](Information& o, const Platform::Json& v) {
                static_cast<T&>(o).*member = toBoolean(v, QString::fromLatin1(name));
            }};
}

template <class T>
PropertyInfo int64(const char* name, std::int64_t T::*member)
{
    return {QString::fromLatin1(name), PropertyInfo::Type::Int64, true,
            [member](const Information& o) { return Platform::Json(static_cast<const T&>(o).*member); },
            [member, name](Information& o, const Platform::Json& v) {
                static_cast<T&>(o).*member = toInt64(v, QString::fromLatin1(name));
            }};
}

} // namespace Property

} // namespace Vane
