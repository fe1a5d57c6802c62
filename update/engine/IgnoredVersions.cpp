#include "update/engine/IgnoredVersions.h"

#include "platform/Conventions.h"
#include "platform/Log.h"
#include "platform/StrictJson.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QSet>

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
    const QString shown = QDir::toNativeSeparators(path);
    // Read where SavePrefs writes: a link to a file that is not there yet is
    // a missing file, which the save then makes.
    using Outcome = Platform::WholeFileRead::Outcome;
    const Platform::WholeFileRead file = Platform::readWholeFile(path, Platform::kMostPreferenceBytes);
    switch (file.outcome) {
    case Outcome::Read:
        break;
    case Outcome::Missing:
        return LoadResult::Missing;
    case Outcome::Unreachable:
    case Outcome::NotPlain:
    case Outcome::Unreadable:
    case Outcome::TooLarge:
        // Nothing of it is kept beside: it is not this program's file, or
        // more than any copy of it should take.
        qCWarning(lcUpdate).noquote() << "The updater preference file" << shown << "cannot be read:" << file.reason
                                      << "- starting with no skipped versions";
        return LoadResult::Unreadable;
    }
    const QString text = QString::fromUtf8(file.content);
    QString problem;
    try {
        const Json data = text.trimmed().isEmpty()
            ? Json::object()
            : Platform::parseStrictJson(text, {.keys = Platform::kMostPreferenceKeys});
        if (!data.is_object()) {
            problem = QStringLiteral("is damaged; starting with no skipped versions");
        } else if (const auto it = data.find(kIgnoreKey); it != data.end() && !it->is_array()) {
            problem = QStringLiteral("holds \"%1\" as %2, not a list; starting with no skipped versions")
                          .arg(QLatin1String(kIgnoreKey), Platform::describeJsonType(*it));
        } else if (it != data.end()) {
            qsizetype leftOut = 0;
            // Each once, as IgnoreVersion keeps them, but without its search
            // of the whole list for every item: a long file would take minutes.
            QSet<QString> listed;
            for (const QString& v : Platform::jsonStrings(*it, &leftOut)) {
                const QString folded = v.toCaseFolded();
                if (!v.isEmpty() && !listed.contains(folded)) {
                    listed.insert(folded);
                    mVersions.append(v);
                }
            }
            if (leftOut > 0)
                problem = QStringLiteral("holds %1 items in \"%2\" that are not versions; they are left out")
                              .arg(leftOut)
                              .arg(QLatin1String(kIgnoreKey));
        }
    } catch (const RuntimeException&) {
        problem = QStringLiteral("is damaged; starting with no skipped versions");
    }
    if (problem.isEmpty())
        return LoadResult::Loaded;
    // The next save writes only what could be read: the rest is kept here.
    qCWarning(lcUpdate).noquote() << "The updater preference file" << shown << problem;
    Platform::writeWholeFile(path + QStringLiteral(".damaged"), file.content);
    return LoadResult::Damaged;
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
        qCWarning(lcUpdate).noquote() << "The updater preference file" << QDir::toNativeSeparators(path)
                                      << "cannot be written:" << error;
        return false;
    }
    return true;
}

QStringList IgnoredVersions::JSONToStringArray(const Json& array)
{
    // Versions are texts; anything else in the list (a number, a nested list
    // that would have to be written out) is dropped, not converted.
    return Platform::jsonStrings(array);
}

Json IgnoredVersions::StringArrayToJSON(const QStringList& strings)
{
    Json array = Json::array();
    for (const QString& s : strings)
        array.push_back(s.toStdString());
    return array;
}

} // namespace Vane
