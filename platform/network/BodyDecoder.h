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
    // times the coded bytes it came from; more is taken for a bomb.
    static constexpr qint64 kFreeExpansionBytes = 10 * 1024 * 1024;
    static constexpr qint64 kMostExpansion = 100;

    // The coding a Content-Encoding value names; none for identity or empty
    // (`known` false when it names something else, which cannot be decoded).
    static std::optional<Coding> codingOf(const QByteArray& contentEncoding, bool* known);

    explicit BodyDecoder(Coding coding);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Appends what `coded` decodes to. False, with error() set, when the data
    // is damaged, expands beyond the bound, or goes on past the end of its
    // stream; nothing can be fed after that.
    bool feed(const QByteArray& coded, QByteArray& decoded);
    // Whether the bytes fed so far end where a stream ends (true when none
    // came: an empty body is whole).
    bool isComplete() const;
    const QString& error() const { return mError; }

private:
    bool start(bool rawDeflate);
    bool inflatePending(QByteArray& decoded);
    bool refuse(const QString& error);

    struct Stream;
    Coding mCoding;
    std::unique_ptr<Stream> mStream;
    QByteArray mPending;   // fed but not yet handed to zlib
    bool mStarted = false;
    bool mEnded = false;    // the last stream reached its end
    qint64 mCodedIn = 0;
    qint64 mDecodedOut = 0;
    QString mError;
};

} // namespace Platform
