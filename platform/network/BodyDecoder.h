#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {

// Decodes a body sent with "Content-Encoding: gzip" or "deflate", piece by
// piece as it arrives. Qt decodes such bodies itself only while it chose the
// Accept-Encoding header, and then it takes a stream that broke off for a
// whole one; decoding here tells the two apart.
class BodyDecoder {
public:
    enum class Coding { Gzip, Deflate };

    // A decoded body larger than this may expand at most kMostExpansion
    // times the coded bytes it was decoded from; more is taken for a bomb.
    // Those are the bytes zlib took, not those fed: how the body happened to
    // arrive must not decide what it is.
    static constexpr qint64 kFreeExpansionBytes = 10 * 1024 * 1024;
    static constexpr qint64 kMostExpansion = 100;
    // The failure of a body that expands beyond that bound.
    static QString expansionError();

    // The coding a Content-Encoding value names; none for identity or empty
    // (`known` false when it names something else, which cannot be decoded).
    static std::optional<Coding> codingOf(const QByteArray& contentEncoding, bool* known);

    explicit BodyDecoder(Coding coding);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Takes the next coded bytes; decode() hands out what they decode to.
    // Feed more only once decode() hands out nothing, or coded bytes pile up.
    void feed(const QByteArray& coded);
    // Replaces `decoded` with at most `most` (> 0) bytes decoded from what
    // was fed; empty once everything fed is decoded. Handing out bounded
    // pieces keeps a small coded piece from growing a large buffer at once.
    // False, with error() set, when the data is damaged, expands beyond the
    // bound, or goes on past the end of its stream; nothing decodes after that.
    bool decode(qsizetype most, QByteArray& decoded);
    // Whether the bytes fed so far end where a stream ends and are all
    // handed out (true when none came: an empty body is whole).
    bool isComplete() const;
    const QString& error() const { return mError; }
    // Whether what was handed out so far is more than kMostExpansion times
    // the coded bytes it was decoded from, whatever its size.
    bool hasExpandedBeyondBound() const { return mDecodedOut > kMostExpansion * mCodedTaken; }

private:
    bool start(bool rawDeflate);
    bool refuse(const QString& error);

    struct Stream;
    Coding mCoding;
    std::unique_ptr<Stream> mStream;
    QByteArray mPending;        // fed; zlib has taken the first mPendingAt bytes
    qsizetype mPendingAt = 0;
    bool mStarted = false;
    bool mEnded = false;    // the last stream reached its end
    qint64 mCodedIn = 0;
    qint64 mCodedTaken = 0;  // of those, what zlib has read
    qint64 mDecodedOut = 0;
    QString mError;
};

} // namespace Platform
