#include "platform/network/UrlConnection.h"
#include "tests/support/TlsTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <memory>

// 200 MB into a file while the file's writer is slower than the line: what
// the process holds meanwhile is what the download keeps in memory. The body
// is made piece by piece by a server on a thread of its own, so it never sits
// whole in this process.

namespace {

constexpr qint64 kBodyBytes = 200'000'000;
constexpr qsizetype kPiece = 64 * 1024;
// The writer takes about 64 MB a second, well below what loopback TLS carries.
constexpr qint64 kWriterMicrosecondsPerKiB = 16;

// A field of /proc/self/status in KiB; -1 where there is none.
qint64 statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Sets the peak (VmHWM) back to what is resident now, so each run reports its own.
bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Text of a few words in a random order: it compresses about as well as an
// installer's mixed content, far from a bomb.
class TextSource {
public:
    QByteArray next(qsizetype size)
    {
        static const char* const kWords[] = {"roster ", "shift ", "registrar ", "night ", "term ", "leave ",
                                             "ward ",   "day ",   "on-call ",   "swap ",  "rule ", "level ",
                                             "block ",  "rest ",  "holiday ",   "\n"};
        QByteArray text;
        text.reserve(size + 16);
        while (text.size() < size) {
            mState ^= mState << 13;
            mState ^= mState >> 7;
            mState ^= mState << 17;
            text += kWords[mState & 15];
        }
        text.truncate(size);
        return text;
    }

private:
    quint64 mState = 0x9E3779B97F4A7C15ull;
};

// The text above, `total` bytes of it, as one gzip stream made as it is asked for.
class GzipSource {
public:
    explicit GzipSource(qint64 total) : mTotal(total)
    {
        mOpen = deflateInit2(&mZ, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~GzipSource()
    {
        if (mOpen)
            deflateEnd(&mZ);
    }
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    QByteArray next()
    {
        if (!mOpen || mFinished)
            return {};
        QByteArray out(kPiece, '\0');
        mZ.next_out = reinterpret_cast<Bytef*>(out.data());
        mZ.avail_out = static_cast<uInt>(out.size());
        while (mZ.avail_out > 0) {
            if (mZ.avail_in == 0 && mFed < mTotal) {
                mInput = mText.next(static_cast<qsizetype>(std::min<qint64>(kPiece, mTotal - mFed)));
                mFed += mInput.size();
                mZ.next_in = reinterpret_cast<Bytef*>(mInput.data());
                mZ.avail_in = static_cast<uInt>(mInput.size());
            }
            const int result = deflate(&mZ, mFed == mTotal ? Z_FINISH : Z_NO_FLUSH);
            if (result != Z_OK && result != Z_BUF_ERROR) {
                mFinished = true;
                break;
            }
        }
        out.truncate(out.size() - static_cast<qsizetype>(mZ.avail_out));
        return out;
    }

private:
    z_stream mZ{};
    bool mOpen = false;
    bool mFinished = false;
    qint64 mTotal;
    qint64 mFed = 0;
    QByteArray mInput;
    TextSource mText;
};

// The loopback server on a thread of its own: "/plain" answers kBodyBytes of
// text with its length, "/gzip" the same text gzip-coded, without a length.
class ServerThread {
public:
    ServerThread()
    {
        mThread.start();
        mAnchor = new QObject;
        mAnchor->moveToThread(&mThread);
        QMetaObject::invokeMethod(
            mAnchor,
            [this] {
                mServer = new TestSupport::TlsTestServer;
                mServer->setHandler([](const TestSupport::HttpRequestRecord& request) {
                    TestSupport::HttpResponse response;
                    if (request.path() == QLatin1String("/small")) {
                        response.body = "warm";
                    } else if (request.path() == QLatin1String("/gzip")) {
                        auto source = std::make_shared<GzipSource>(kBodyBytes);
                        response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
                        response.generate = [source](qint64) { return source->next(); };
                    } else {
                        auto text = std::make_shared<TextSource>();
                        response.generatedLength = kBodyBytes;
                        response.generate = [text](qint64 made) {
                            return text->next(static_cast<qsizetype>(std::min<qint64>(kPiece, kBodyBytes - made)));
                        };
                    }
                    return response;
                });
                mBase = mServer->url(QString());
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(mAnchor, [this] { delete mServer; }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
        delete mAnchor;
    }
    QUrl url(const QString& path) const { return QUrl(mBase.toString() + path); }

private:
    QThread mThread;
    QObject* mAnchor = nullptr;
    TestSupport::TlsTestServer* mServer = nullptr;
    QUrl mBase;
};

std::unique_ptr<ServerThread> gServer;

struct Outcome {
    bool done = false;
    bool ok = false;
    QString message;
};

Outcome download(Platform::UrlConnection& connection, const QUrl& url, const QString& path)
{
    Outcome outcome;
    QEventLoop loop;
    QObject context;
    QObject::connect(&connection, &Platform::UrlConnection::fileReceived, &context, [&](const QUrl&, int status) {
        outcome = {true, status == 200, QStringLiteral("status %1").arg(status)};
        loop.quit();
    });
    QObject::connect(&connection, &Platform::UrlConnection::errorOccurred, &context,
                     [&](int, const QString& message) {
                         outcome = {true, false, message};
                         loop.quit();
                     });
    connection.send("GET", url, path);
    if (!outcome.done)
        loop.exec();
    return outcome;
}

void BM_DownloadIntoFileWithSlowWriter(benchmark::State& state)
{
    const bool coded = state.range(0) != 0;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Setup.exe"));
    Platform::UrlConnection connection;
    // As the installer's download: no size cap, only silence ends it.
    Platform::UrlLimits limits;
    limits.maxBodyBytes = -1;
    limits.transferTimeoutMs = 15000;
    connection.setLimits(limits);
    if (!download(connection, gServer->url(QStringLiteral("/small")), path).ok) {
        state.SkipWithError("the warm-up request failed");
        return;
    }
    qint64 largestPiece = 0;
    QObject::connect(&connection, &Platform::UrlConnection::receivingProgressed,
                     [&](qint64, qint64, const QByteArray& piece) {
                         largestPiece = std::max<qint64>(largestPiece, piece.size());
                         QThread::usleep(static_cast<unsigned long>(piece.size() * kWriterMicrosecondsPerKiB / 1024));
                     });
    const bool peakReset = resetPeak();
    qint64 growthKiB = 0;
    for (auto _ : state) {
        if (peakReset)
            resetPeak();
        const qint64 before = statusKiB("VmRSS");
        const Outcome outcome = download(connection, gServer->url(coded ? QStringLiteral("/gzip") : QStringLiteral("/plain")), path);
        growthKiB = std::max(growthKiB, statusKiB("VmHWM") - before);
        if (!outcome.ok) {
            state.SkipWithError(outcome.message.toStdString().c_str());
            return;
        }
        if (QFileInfo(path).size() != kBodyBytes) {
            state.SkipWithError("the file does not hold the whole body");
            return;
        }
        QFile::remove(path);
    }
    const auto bytes = [](double value) {
        return benchmark::Counter(value, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
    };
    state.counters["peak_growth"] = bytes(static_cast<double>(growthKiB) * 1024.0);
    state.counters["largest_piece"] = bytes(static_cast<double>(largestPiece));
    // 0: the kernel could not reset the peak, which then counts from the start.
    state.counters["peak_per_run"] = peakReset ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBodyBytes);
}
BENCHMARK(BM_DownloadIntoFileWithSlowWriter)
    ->ArgName("gzip")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::TestCertificates::instance();
    TestSupport::TrustTestCa trust;
    gServer = std::make_unique<ServerThread>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gServer.reset();
    return 0;
}
