#include "platform/network/BodyDecoder.h"

#include <QCoreApplication>

#include <zlib.h>

#include <algorithm>

namespace Platform {

struct BodyDecoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("Platform::BodyDecoder", text);
}
} // namespace

std::optional<BodyDecoder::Coding> BodyDecoder::codingOf(const QByteArray& contentEncoding, bool* known)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    *known = true;
    if (coding.isEmpty() || coding == "identity")
        return std::nullopt;
    if (coding == "gzip" || coding == "x-gzip")
        return Coding::Gzip;
    if (coding == "deflate")
        return Coding::Deflate;
    *known = false;
    return std::nullopt;
}

BodyDecoder::BodyDecoder(Coding coding) : mCoding(coding), mStream(std::make_unique<Stream>()) {}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::refuse(const QString& error)
{
    mError = error;
    mPending.clear();
    return false;
}

bool BodyDecoder::start(bool rawDeflate)
{
    if (mStream->open)
        inflateEnd(&mStream->z);
    mStream->z = z_stream{};
    // 15 + 16: a gzip member only; -15: deflate without the zlib wrapper.
    const int windowBits = mCoding == Coding::Gzip ? 15 + 16 : rawDeflate ? -15 : 15;
    mStream->open = inflateInit2(&mStream->z, windowBits) == Z_OK;
    if (!mStream->open)
        return refuse(tr("The answer could not be decoded: no memory for it."));
    mStarted = true;
    mEnded = false;
    return true;
}

bool BodyDecoder::feed(const QByteArray& coded, QByteArray& decoded)
{
    if (!mError.isEmpty())
        return false;
    mPending += coded;
    mCodedIn += coded.size();
    if (!mStarted) {
        // "deflate" is meant to be zlib's wrapped form, but some servers send
        // it bare: the first two bytes tell (a zlib header is a multiple of 31).
        if (mCoding == Coding::Deflate) {
            if (mPending.size() < 2)
                return true;
            const auto first = static_cast<quint8>(mPending[0]);
            const auto second = static_cast<quint8>(mPending[1]);
            const bool wrapped = (first & 0x0F) == 8 && ((first << 8) | second) % 31 == 0;
            if (!start(!wrapped))
                return false;
        } else if (mPending.isEmpty() || !start(false)) {
            return mError.isEmpty();
        }
    }
    return inflatePending(decoded);
}

bool BodyDecoder::inflatePending(QByteArray& decoded)
{
    static constexpr qsizetype kPiece = 64 * 1024;
    z_stream& z = mStream->z;
    qsizetype offset = 0;
    for (;;) {
        if (mEnded) {
            if (offset == mPending.size())
                break;
            // Several gzip members may follow one another in one body;
            // anything else after the end is not part of it.
            if (mCoding != Coding::Gzip)
                return refuse(tr("The answer could not be decoded: it goes on after the end of its data."));
            if (!start(false))
                return false;
        }
        z.next_in = reinterpret_cast<Bytef*>(mPending.data() + offset);
        z.avail_in = static_cast<uInt>(std::min<qsizetype>(mPending.size() - offset, 1 << 30));
        const uInt before = z.avail_in;
        const qsizetype had = decoded.size();
        decoded.resize(had + kPiece);
        z.next_out = reinterpret_cast<Bytef*>(decoded.data() + had);
        z.avail_out = static_cast<uInt>(kPiece);
        const int result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = kPiece - static_cast<qsizetype>(z.avail_out);
        decoded.resize(had + produced);
        offset += static_cast<qsizetype>(before - z.avail_in);
        mDecodedOut += produced;
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR)
            return refuse(tr("The answer could not be decoded: its data is damaged."));
        if (result == Z_MEM_ERROR)
            return refuse(tr("The answer could not be decoded: no memory for it."));
        if (mDecodedOut > kFreeExpansionBytes && mDecodedOut > kMostExpansion * mCodedIn)
            return refuse(tr("The answer could not be decoded: it expands more than %1 times its size.")
                              .arg(kMostExpansion));
        if (result == Z_STREAM_END) {
            mEnded = true;
            continue;
        }
        // All input taken and nothing more waiting in zlib: wait for more.
        if (result == Z_BUF_ERROR || (produced < kPiece && offset == mPending.size()))
            break;
    }
    mPending.remove(0, offset);
    return true;
}

bool BodyDecoder::isComplete() const
{
    if (!mError.isEmpty())
        return false;
    if (mCodedIn == 0)
        return true;
    return mEnded && mPending.isEmpty();
}

} // namespace Platform
