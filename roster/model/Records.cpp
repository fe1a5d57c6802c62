/*
 * Converts shifts and participants between their JSON form and typed records, and keeps a
 * participant's leave data. Reading is lenient about value types but strict about the overall
 * shape. A participant remembers the names of its members in a list, and that list, not the value
 * fields, decides which members exist and in what order they are written back. Term leave is kept
 * in a vector with a hash by date beside it, and the two must change together.
 */
#include "roster/model/Records.h"

#include "platform/Conventions.h"

namespace Roster {

using Platform::Json;

QDate parseSQLDate(const QString& text)
{
    const QDate d = Platform::fromSQLDate(text);
    if (!d.isValid())
        throw InvalidArgumentException(QStringLiteral("\"") + text + QStringLiteral("\" is not a date"));
    return d;
}

// A fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text is trimmed and must be a
// whole number: " 12 " gives 12, while "abc" and "2.9" give 0 without an error. Arrays and objects
// throw.
std::int64_t jsonInteger(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float())
        return static_cast<std::int64_t>(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).trimmed().toLongLong();
    if (value.is_null())
        return 0;
    throw IllegalCastException(QStringLiteral("Not a number: ") + Platform::dumpJson(value));
}

// A value that is neither text nor null comes back as its JSON text, so the number 5 reads as "5".
QString jsonText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return Platform::dumpJson(value);
}

namespace {

const Json& member(const Json& object, const char* key)
{
    // Static, because a reference to it is returned for a missing key and must outlive the call.
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

} // namespace

// The member names must match those in fromJson: there, a name it does not find reads as 0 or
// empty text with no error, except for Shift_ID.
Json ShiftRecord::toJson() const
{
    Json j = Json::object();
    j["Shift_ID"] = Shift_ID;
    j["Name"] = Name.toStdString();
    j["ShortName"] = ShortName.toStdString();
    j["Type"] = Type;
    j["ShiftTime"] = ShiftTime.toStdString();
    j["BlockStartDay"] = BlockStartDay;
    j["Duration"] = Duration;
    j["BlockDaysPre"] = BlockDaysPre;
    j["BlockDaysPost"] = BlockDaysPost;
    j["Participants"] = Participants;
    return j;
}

ShiftRecord ShiftRecord::fromJson(const Json& object)
{
    if (!object.is_object())
        throw IllegalCastException(QStringLiteral("A term shift is not an object"));
    // Checked on its own because the lenient reading would turn a missing identifier into 0. A
    // Shift_ID that is present but null still reads as 0.
    if (!object.contains("Shift_ID"))
        throw KeyNotFoundException(QStringLiteral("Key not found: Shift_ID"));
    ShiftRecord r;
    r.Shift_ID = jsonInteger(object["Shift_ID"]);
    r.Name = jsonText(member(object, "Name"));
    r.ShortName = jsonText(member(object, "ShortName"));
    r.Type = jsonInteger(member(object, "Type"));
    r.ShiftTime = jsonText(member(object, "ShiftTime"));
    r.BlockStartDay = jsonInteger(member(object, "BlockStartDay"));
    r.Duration = jsonInteger(member(object, "Duration"));
    r.BlockDaysPre = jsonInteger(member(object, "BlockDaysPre"));
    r.BlockDaysPost = jsonInteger(member(object, "BlockDaysPost"));
    r.Participants = jsonInteger(member(object, "Participants"));
    return r;
}

// ---- ParticipantRecord ----

std::shared_ptr<ParticipantRecord> ParticipantRecord::fromRegistrar(std::int64_t regID, const RegistrarRow& row)
{
    // The order of these calls becomes the member order in the saved JSON: LastName, FirstName,
    // Level, Transition, Notes, Reg_ID, TermLeave.
    auto p = std::make_shared<ParticipantRecord>();
    p->setLastName(row.LastName);
    p->setFirstName(row.FirstName);
    p->setLevel(row.Level);
    p->mTransition = row.Transition;
    // Transition and Reg_ID have no setter, so their names are recorded by hand; without that
    // toJson would leave them out and Reg_ID() would throw.
    p->touch(QStringLiteral("Transition"));
    p->setNotes(row.Notes);
    p->mRegID = regID;
    p->touch(QStringLiteral("Reg_ID"));
    p->ensureTermLeave();
    return p;
}

std::shared_ptr<ParticipantRecord> ParticipantRecord::fromJson(const Json& object)
{
    if (!object.is_object())
        throw IllegalCastException(QStringLiteral("A participant is not an object"));
    auto p = std::make_shared<ParticipantRecord>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const Json& v = it.value();
        if (key == QLatin1String("LastName"))
            p->mLastName = jsonText(v);
        else if (key == QLatin1String("FirstName"))
            p->mFirstName = jsonText(v);
        else if (key == QLatin1String("Level"))
            p->mLevel = jsonInteger(v);
        else if (key == QLatin1String("Transition"))
            p->mTransition = jsonText(v);
        else if (key == QLatin1String("Notes"))
            p->mNotes = jsonText(v);
        else if (key == QLatin1String("Reg_ID"))
            p->mRegID = jsonInteger(v);
        else if (key == QLatin1String("TermLeave")) {
            // Unlike Leave below, which is passed over when it is not an array, a malformed
            // TermLeave stops the load: these days are marked and saved again from this record.
            if (!v.is_object())
                throw IllegalCastException(QStringLiteral("\"TermLeave\" is not an object"));
            for (auto d = v.begin(); d != v.end(); ++d) {
                const QString date = QString::fromStdString(d.key());
                const auto known = p->mTermLeaveIndex.constFind(date);
                if (known != p->mTermLeaveIndex.constEnd()) {
                    p->mTermLeave[static_cast<size_t>(*known)].second = jsonText(d.value());
                    continue;
                }
                p->mTermLeaveIndex.insert(date, static_cast<int>(p->mTermLeave.size()));
                p->mTermLeave.emplace_back(date, jsonText(d.value()));
            }
        } else if (key == QLatin1String("Leave")) {
            // Rebuilt from the Leave table whenever the registrars are made.
            if (v.is_array()) {
                for (const Json& l : v) {
                    if (l.is_object())
                        p->mLeave.push_back({jsonText(member(l, "StartSQLDate")), jsonText(member(l, "EndSQLDate")),
                                             jsonText(member(l, "Type"))});
                }
            }
        } else {
            // Kept as it came, under its own name, so that toJson can return it at its old place.
            p->mExtra[it.key()] = v;
        }
        // Every member is recorded, known or not; a value read above without its name here would
        // be lost at the next save.
        p->mOrder.push_back(key);
    }
    return p;
}

Json ParticipantRecord::toJson() const
{
    Json j = Json::object();
    for (const QString& key : mOrder) {
        const std::string k = key.toStdString();
        if (key == QLatin1String("LastName"))
            j[k] = mLastName.toStdString();
        else if (key == QLatin1String("FirstName"))
            j[k] = mFirstName.toStdString();
        else if (key == QLatin1String("Level"))
            j[k] = mLevel;
        else if (key == QLatin1String("Transition"))
            j[k] = mTransition.toStdString();
        else if (key == QLatin1String("Notes"))
            j[k] = mNotes.toStdString();
        else if (key == QLatin1String("Reg_ID"))
            j[k] = mRegID;
        else if (key == QLatin1String("TermLeave")) {
            Json days = Json::object();
            // Entries with an empty date are gaps left by removed days and must not reach the
            // stored JSON.
            for (const auto& [date, text] : mTermLeave)
                if (!date.isEmpty())
                    days[date.toStdString()] = text.toStdString();
            j[k] = std::move(days);
        } else if (key == QLatin1String("Leave")) {
            Json list = Json::array();
            for (const LeaveRecord& l : mLeave) {
                Json r = Json::object();
                r["StartSQLDate"] = l.StartSQLDate.toStdString();
                r["EndSQLDate"] = l.EndSQLDate.toStdString();
                r["Type"] = l.Type.toStdString();
                list.push_back(std::move(r));
            }
            j[k] = std::move(list);
        } else {
            // Every unknown name in mOrder was put there by fromJson together with its value in
            // mExtra, so at() finds it; touch is called only with names handled above.
            j[k] = mExtra.at(k);
        }
    }
    return j;
}

bool ParticipantRecord::HasKey(const QString& key) const
{
    for (const QString& k : mOrder)
        if (k == key)
            return true;
    return false;
}

void ParticipantRecord::touch(const QString& key)
{
    // A name already present keeps its position, so changing a loaded member does not reorder the
    // saved object.
    if (!HasKey(key))
        mOrder.push_back(key);
}

std::int64_t ParticipantRecord::Reg_ID() const
{
    // Tells a record without the member from one that stores 0, which mRegID alone cannot do.
    if (!HasKey(QStringLiteral("Reg_ID")))
        throw KeyNotFoundException(QStringLiteral("Key not found: Reg_ID"));
    return mRegID;
}

void ParticipantRecord::setLastName(const QString& v) { mLastName = v; touch(QStringLiteral("LastName")); }
void ParticipantRecord::setFirstName(const QString& v) { mFirstName = v; touch(QStringLiteral("FirstName")); }
void ParticipantRecord::setLevel(std::int64_t v) { mLevel = v; touch(QStringLiteral("Level")); }
void ParticipantRecord::setNotes(const QString& v) { mNotes = v; touch(QStringLiteral("Notes")); }

ParticipantRecord::TermLeaveList ParticipantRecord::TermLeave() const
{
    if (!HasTermLeave())
        throw KeyNotFoundException(QStringLiteral("Key not found: TermLeave"));
    // Building a new list drops the gaps and lets a caller mark or clear days while walking it, as
    // Registrar::make does. With five entries of which two are gaps, three are copied.
    TermLeaveList days;
    days.reserve(mTermLeave.size() - static_cast<size_t>(mTermLeaveGaps));
    for (const auto& entry : mTermLeave)
        if (!entry.first.isEmpty())
            days.push_back(entry);
    return days;
}

void ParticipantRecord::ensureTermLeave()
{
    // Records only the name; with no days marked, the member is saved as an empty object.
    touch(QStringLiteral("TermLeave"));
}

void ParticipantRecord::setTermLeaveDay(const QString& sqlDate, const QString& text)
{
    if (!HasTermLeave())
        throw NilObjectException(QStringLiteral("The participant has no \"TermLeave\""));
    // An empty date is the mark of a gap, so such a day would be skipped by TermLeave() and
    // toJson.
    if (sqlDate.isEmpty())
        throw InvalidArgumentException(QStringLiteral("A day off needs a date"));
    const auto it = mTermLeaveIndex.constFind(sqlDate);
    if (it != mTermLeaveIndex.constEnd()) {
        mTermLeave[static_cast<size_t>(*it)].second = text;
        return;
    }
    mTermLeaveIndex.insert(sqlDate, static_cast<int>(mTermLeave.size()));
    mTermLeave.emplace_back(sqlDate, text);
}

void ParticipantRecord::removeTermLeaveDay(const QString& sqlDate)
{
    if (!HasTermLeave())
        throw NilObjectException(QStringLiteral("The participant has no \"TermLeave\""));
    const auto it = mTermLeaveIndex.find(sqlDate);
    if (it == mTermLeaveIndex.end())
        return;
    // Blanked rather than erased, because erasing would shift the later days and make their
    // positions in the index wrong.
    mTermLeave[static_cast<size_t>(*it)] = {};
    mTermLeaveIndex.erase(it);
    ++mTermLeaveGaps;
    // Compacts only once gaps are more than half. With four entries the second removal gives 2 * 2
    // <= 4 and returns; the third gives 6 > 4 and rebuilds the list with the one day left.
    if (mTermLeaveGaps * 2 <= static_cast<int>(mTermLeave.size()))
        return;
    TermLeaveList days;
    days.reserve(mTermLeaveIndex.size());
    mTermLeaveIndex.clear();
    for (auto& entry : mTermLeave) {
        if (entry.first.isEmpty())
            continue;
        // Positions are counted in the new list, so the size is taken before the day is appended.
        // The relative order of the days is kept.
        mTermLeaveIndex.insert(entry.first, static_cast<int>(days.size()));
        days.push_back(std::move(entry));
    }
    mTermLeave.swap(days);
    mTermLeaveGaps = 0;
}

void ParticipantRecord::setLeave(std::vector<LeaveRecord> leave)
{
    mLeave = std::move(leave);
    touch(QStringLiteral("Leave"));
}

} // namespace Roster
