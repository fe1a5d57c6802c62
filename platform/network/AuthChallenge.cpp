/*
 * Splits the value of an authentication header into challenges with a small forward reader that
 * can go back to a saved position. For each scheme, parse() looks ahead to tell parameters from a
 * single opaque token, rewinds, and then reads the form it found. A comma separates both
 * parameters and challenges, so a parameter list ends only where a word without "=" follows, and
 * that word is read again as the next scheme.
 */
#include "platform/network/AuthChallenge.h"

namespace Platform {

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The '\0' that peek() gives at the end is not among these, so looking past the end never
    // counts as a token.
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken68Char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("-._~+/").contains(c);
}

class Reader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const QByteArray& text) : mText(text) {}

    bool atEnd() const { return mAt >= mText.size(); }
    char peek() const { return atEnd() ? '\0' : mText.at(mAt); }
    qsizetype position() const { return mAt; }
    void rewind(qsizetype at) { mAt = at; }
    void skip() { ++mAt; }

    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t'))
            ++mAt;
    }
    void skipBlanksAndCommas()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == ','))
            ++mAt;
    }
    QByteArray token()
    {
        const qsizetype start = mAt;
        while (!atEnd() && isTokenChar(peek()))
            ++mAt;
        return mText.mid(start, mAt - start);
    }
    // After the opening quote; backslash escapes the next character.
    QByteArray quoted()
    {
        // Built up byte by byte because escapes make it shorter than the source: a\"b gives a"b.
        // Without a closing quote the value runs to the end of the text.
        QByteArray value;
        while (!atEnd() && peek() != '"') {
            if (peek() == '\\' && mAt + 1 < mText.size())
                ++mAt;
            value += peek();
            ++mAt;
        }
        if (!atEnd())
            ++mAt;
        return value;
    }
    // token68 at the reader: its characters, then any "=" padding, then the
    // end of the challenge (a blank, a comma or the end).
    bool token68(QByteArray& value)
    {
        // Works on a copy of the position and moves the reader only on success, so a refusal
        // leaves it where it was.
        const qsizetype start = mAt;
        qsizetype at = mAt;
        while (at < mText.size() && isToken68Char(mText.at(at)))
            ++at;
        if (at == start)
            return false;
        while (at < mText.size() && mText.at(at) == '=')
            ++at;
        qsizetype after = at;
        while (after < mText.size() && (mText.at(after) == ' ' || mText.at(after) == '\t'))
            ++after;
        // Another word after the blanks means this was no lone token: "abc, Basic" passes, "abc
        // def" does not.
        if (after < mText.size() && mText.at(after) != ',')
            return false;
        value = mText.mid(start, at - start);
        mAt = at;
        return true;
    }

private:
    const QByteArray& mText;
    qsizetype mAt = 0;
};

} // namespace

QList<AuthChallenge> AuthChallenge::parse(const QByteArray& headerValue)
{
    QList<AuthChallenge> challenges;
    Reader reader(headerValue);
    while (true) {
        reader.skipBlanksAndCommas();
        if (reader.atEnd())
            break;
        AuthChallenge challenge;
        challenge.scheme = reader.token();
        if (challenge.scheme.isEmpty()) {
            // Without this step the loop would stay on the same character for ever.
            reader.skip(); // not a challenge: step over it
            continue;
        }
        reader.skipBlanks();
        const qsizetype afterScheme = reader.position();
        // "name=value" starts the parameters; "abc==" is a token68.
        bool startsParameters = !reader.token().isEmpty();
        reader.skipBlanks();
        if (startsParameters && reader.peek() == '=') {
            reader.skip();
            reader.skipBlanks();
            // In realm="x" a quote follows the "=", so parameters start. In "abc==" a second "="
            // follows, and in "abc=" nothing does, so both are left to token68().
            startsParameters = reader.peek() == '"' || isTokenChar(reader.peek());
        } else {
            startsParameters = false;
        }
        reader.rewind(afterScheme);
        if (!startsParameters && reader.token68(challenge.token68)) {
            challenges.append(challenge);
            continue;
        }
        reader.rewind(afterScheme);
        // Parameters until the next scheme: a token not followed by "=".
        while (true) {
            reader.skipBlanksAndCommas();
            const qsizetype start = reader.position();
            const QByteArray name = reader.token();
            reader.skipBlanks();
            if (name.isEmpty() || reader.peek() != '=') {
                // In Basic realm="a", Digest nonce="b" the word Digest is followed by "n", not
                // "=": the reader goes back to it and the outer loop takes it as a scheme.
                reader.rewind(start);
                break;
            }
            reader.skip();
            reader.skipBlanks();
            QByteArray value;
            if (reader.peek() == '"') {
                reader.skip();
                value = reader.quoted();
            } else {
                value = reader.token();
            }
            // A name that comes twice in one challenge keeps its last value.
            challenge.parameters.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
        }
        // A scheme standing alone is also appended, with no parameters.
        challenges.append(challenge);
    }
    return challenges;
}

} // namespace Platform
