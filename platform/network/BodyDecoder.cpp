/*
 * Inflates a gzip or deflate body through zlib in bounded pieces. feed() queues coded bytes and
 * decode() moves them through the stream into the caller's buffer, so the caller alternates the
 * two and asks isComplete() once the input has ended. The zlib stream is opened only when the
 * first bytes are there, because a deflate body shows its form in them. The first error stays: it
 * drops the queue, and later feeds and decodes do nothing.
 */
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
        // inflateEnd() may only follow an inflateInit2() that succeeded, which is what the flag
        // records.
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
    // The whole value is compared, so a list such as "gzip, deflate" names no single coding and
    // comes back as unknown.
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

QString BodyDecoder::expansionError()
{
    return tr("The answer could not be decoded: it expands more than %1 times its size.").arg(kMostExpansion);
}

BodyDecoder::BodyDecoder(Coding coding) : mCoding(coding), mStream(std::make_unique<Stream>()) {}

// Defined here, where Stream is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::refuse(const QString& error)
{
    mError = error;
    mPending.clear();
    mPendingAt = 0;
    return false;
}

bool BodyDecoder::start(bool rawDeflate)
{
    // Also called between gzip members: the old stream's memory is released before its state is
    // overwritten.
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

void BodyDecoder::feed(const QByteArray& coded)
{
    if (!mError.isEmpty() || coded.isEmpty())
        return;
    // Drops what zlib has already taken before adding more, so the queue does not grow with the
    // length of the body.
    if (mPendingAt > 0) {
        mPending.remove(0, mPendingAt);
        mPendingAt = 0;
    }
    // Shared, not copied, when nothing else waits.
    if (mPending.isEmpty())
        mPending = coded;
    else
        mPending += coded;
    mCodedIn += coded.size();
}

bool BodyDecoder::decode(qsizetype most, QByteArray& decoded)
{
    decoded.clear();
    if (!mError.isEmpty())
        return false;
    if (!mStarted) {
        // "deflate" is meant to be zlib's wrapped form, but some servers send
        // it bare: the first two bytes tell (a zlib header is a multiple of 31).
        if (mCoding == Coding::Deflate) {
            // One byte cannot tell the form yet. That is no failure: nothing is handed out until a
            // second one comes.
            if (mPending.size() < 2)
                return true;
            const auto first = static_cast<quint8>(mPending[0]);
            const auto second = static_cast<quint8>(mPending[1]);
            // For example 78 9C: the low four bits of 78 are 8, and 0x789C is 30876 = 31 * 996, so
            // it is wrapped. With 4B the low bits are 11, so the data is taken as bare.
            const bool wrapped = (first & 0x0F) == 8 && ((first << 8) | second) % 31 == 0;
            if (!start(!wrapped))
                return false;
        } else if (mPending.isEmpty()) {
            return true;
        } else if (!start(false)) {
            return false;
        }
    }
    // At least 1, so that a call can make progress; at most 2^30, so that the room fits zlib's
    // unsigned counters.
    most = std::clamp<qsizetype>(most, 1, 1 << 30);
    const auto fail = [this, &decoded](const QString& error) {
        decoded.clear();
        return refuse(error);
    };
    z_stream& z = mStream->z;
    decoded.resize(most);
    qsizetype filled = 0;
    for (;;) {
        if (mEnded) {
            if (mPendingAt == mPending.size())
                break;
            // Several gzip members may follow one another in one body;
            // anything else after the end is not part of it.
            if (mCoding != Coding::Gzip)
                return fail(tr("The answer could not be decoded: it goes on after the end of its data."));
            // With no room left, the next member is opened by the next call.
            if (filled == most)
                break;
            if (!start(false)) {
                decoded.clear();
                return false;
            }
        }
        // Full: what zlib still holds comes with the next piece.
        if (filled == most)
            break;
        // zlib only reads its input; constData keeps a shared buffer from being copied.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mPending.constData() + mPendingAt));
        z.avail_in = static_cast<uInt>(std::min<qsizetype>(mPending.size() - mPendingAt, 1 << 30));
        const uInt before = z.avail_in;
        const qsizetype room = most - filled;
        z.next_out = reinterpret_cast<Bytef*>(decoded.data() + filled);
        z.avail_out = static_cast<uInt>(room);
        const int result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = room - static_cast<qsizetype>(z.avail_out);
        filled += produced;
        // zlib counts avail_in down, so the difference is what it took. The bound below rests on
        // this count, not on what was fed.
        mPendingAt += static_cast<qsizetype>(before - z.avail_in);
        mCodedTaken += static_cast<qint64>(before - z.avail_in);
        mDecodedOut += produced;
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR)
            return fail(tr("The answer could not be decoded: its data is damaged."));
        if (result == Z_MEM_ERROR)
            return fail(tr("The answer could not be decoded: no memory for it."));
        // 11 MiB (11534336 bytes) from 100000 coded bytes is refused, as 100 times that is
        // 10000000; from 120000 it passes.
        if (mDecodedOut > kFreeExpansionBytes && hasExpandedBeyondBound())
            return fail(expansionError());
        if (result == Z_STREAM_END) {
            mEnded = true;
            continue;
        }
        // All input taken and nothing more waiting in zlib: wait for more.
        if (result == Z_BUF_ERROR || (filled < most && mPendingAt == mPending.size()))
            break;
    }
    decoded.truncate(filled);
    if (mPendingAt == mPending.size()) {
        mPending.clear();
        mPendingAt = 0;
    }
    return true;
}

bool BodyDecoder::isComplete() const
{
    if (!mError.isEmpty())
        return false;
    if (mCodedIn == 0)
        return true;
    // A body that broke off makes decode() succeed but never sets mEnded, so the loss shows only
    // here.
    return mEnded && mPendingAt == mPending.size();
}

} // namespace Platform
