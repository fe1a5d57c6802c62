/*
 * Reads the text twice: StrictnessCheck follows the parser's events and stops at the first breach,
 * then parseJson() builds the tree from the same text. The check pushes a key set and a key count
 * when a container opens and pops them when it closes, so the top entries belong to the innermost
 * one. A callback that returns false ends the parse, and the reason it left in mProblem becomes
 * the exception's message.
 */
#include "platform/StrictJson.h"

#include <set>
#include <string>
#include <vector>

namespace Platform {

namespace {

// Watches the parser's events for repeated keys, the keys of each object and
// depth; the tree itself is built by the ordinary parser afterwards.
class StrictnessCheck final : public nlohmann::json_sax<Json> {
public:
    explicit StrictnessCheck(const JsonLimits& limits) : mLimits(limits) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override
    {
        mKeys.emplace_back();
        mKeyCounts.push_back(0);
        return enter();
    }
    bool key(string_t& name) override
    {
        // Counted before the insert, so a set never outgrows the limit: with keys = 2, the third
        // key makes the count 3 and fails.
        if (mLimits.keys >= 0 && ++mKeyCounts.back() > mLimits.keys) {
            mProblem = QStringLiteral("An object holds more than %1 keys").arg(mLimits.keys);
            return false;
        }
        if (mLimits.keysOnce && !mKeys.back().insert(name).second) {
            mProblem = QStringLiteral("The key \"%1\" appears twice in one object").arg(QString::fromStdString(name));
            return false;
        }
        return true;
    }
    bool end_object() override
    {
        mKeys.pop_back();
        mKeyCounts.pop_back();
        --mDepth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        // Arrays have no keys; keeps the stacks in step.
        mKeys.emplace_back();
        mKeyCounts.push_back(0);
        return enter();
    }
    bool end_array() override
    {
        mKeys.pop_back();
        mKeyCounts.pop_back();
        --mDepth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        mProblem = QString::fromUtf8(e.what());
        return false;
    }

    const QString& problem() const { return mProblem; }

private:
    bool enter()
    {
        // Objects and arrays count alike: at the default depth of 32, the 33rd nested opening
        // raises mDepth to 33 and is refused.
        if (++mDepth > mLimits.depth) {
            mProblem = QStringLiteral("The data is nested more than %1 levels deep").arg(mLimits.depth);
            return false;
        }
        return true;
    }

    JsonLimits mLimits;
    int mDepth = 0;
    std::vector<std::set<std::string>> mKeys;
    std::vector<qsizetype> mKeyCounts;
    QString mProblem;
};

} // namespace

Json parseStrictJson(const QString& text, const JsonLimits& limits)
{
    const std::string bytes = text.toStdString();
    StrictnessCheck check(limits);
    if (!Json::sax_parse(bytes, &check))
        throw JSONException(check.problem().isEmpty() ? QStringLiteral("The data is not valid JSON") : check.problem());
    return Platform::parseJson(text);
}

} // namespace Platform
