#include "update/engine/IgnoredVersions.h"

#include "platform/Conventions.h"
#include "platform/FileNames.h"
#include "platform/Log.h"
#include "platform/StrictJson.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>

namespace Vane {

using Platform::Json;

namespace {

const char kIgnoreKey[] = "IgnoreVersionsPref";

} // namespace

void IgnoredVersions::IgnoreVersion(const QString& version)
{
    if (version.isEmpty() || isIgnored(version))
        return;
    mVersions.append(version);
}

IgnoredVersions::LoadResult IgnoredVersions::LoadPrefs(const QString& path)
{
    mVersions.clear();
    const auto unreadable = [&](const QString& reason) {
        qCWarning(lcUpdate).noquote() << "The updater preference file" << QDir::toNativeSeparators(path)
                                      << "cannot be read:" << reason << "- starting with no skipped versions";
        return LoadResult::Unreadable;
    };
    // Read where SavePrefs writes: a link to a file that is not there yet is
    // a missing file, which the save then makes.
    const Platform::LinkedFile linked = Platform::linkedFile(path);
    if (linked.path.isEmpty())
        return unreadable(linked.reason);
    QFile file(linked.path);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    QStringList loaded;
    bool damaged = false;
    try {
        const Json data = text.trimmed().isEmpty() ? Json::object() : Platform::parseStrictJson(text);
        if (!data.is_object()) {
            damaged = true;
        } else if (const auto it = data.find(kIgnoreKey); it != data.end()) {
            if (it->is_array())
                loaded = JSONToStringArray(*it);
            else
                damaged = true;
        }
    } catch (const RuntimeException&) {
        damaged = true;
    }
    if (damaged) {
        qCWarning(lcUpdate).noquote() << "The updater preference file" << QDir::toNativeSeparators(path)
                                      << "is damaged; starting with no skipped versions";
        const QString keep = path + QStringLiteral(".damaged");
        QFile::remove(keep);
        QFile::copy(linked.path, keep);
        return LoadResult::Damaged;
    }
    for (const QString& v : loaded)
        IgnoreVersion(v);
    return LoadResult::Loaded;
}

bool IgnoredVersions::SavePrefs(const QString& path) const
{
    Json data = Json::object();
    data[kIgnoreKey] = StringArrayToJSON(mVersions);
    QString text = Platform::dumpJsonIndented(data, 2);
    if (Platform::kLineEnd != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), Platform::kLineEnd);
    QString error;
    if (!Platform::writeWholeFile(path, text.toUtf8(), &error)) {
        qCWarning(lcUpdate) << "The updater preference file cannot be written:" << error;
        return false;
    }
    return true;
}

QStringList IgnoredVersions::JSONToStringArray(const Json& array)
{
    QStringList strings;
    // Versions are texts; anything else in the list (a number, a nested list
    // that would have to be written out) is dropped, not converted.
    for (const Json& element : array) {
        if (element.is_string())
            strings.append(Platform::jsonString(element));
    }
    return strings;
}

Json IgnoredVersions::StringArrayToJSON(const QStringList& strings)
{
    Json array = Json::array();
    for (const QString& s : strings)
        array.push_back(s.toStdString());
    return array;
}

} // namespace Vane
