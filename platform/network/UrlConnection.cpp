#include "platform/network/UrlConnection.h"

#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/network/AuthChallenge.h"
#include "platform/network/BodyDecoder.h"
#include "platform/network/HttpText.h"
#include "platform/network/TlsSettings.h"

#include <QAuthenticator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace Platform {

namespace {
// The most header lines of an answer that Qt's HTTP reader keeps.
constexpr int kQtsMostHeaderLines = 100;

bool isHttpsScheme(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isSecure(const QUrl& url)
{
    return url.isValid() && isHttpsScheme(url) && !url.host().isEmpty();
}

// The error Qt itself gives an answer of this status (QNetworkReply's
// documentation pairs them); any other error of a reply with a status is a
// failure of the transfer or of decoding the body, not the server's answer.
QNetworkReply::NetworkError statusError(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status > 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 400)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

// The headers that speak for the caller to one server.
bool isCredentialHeader(const QByteArray& name)
{
    for (const char* credential : {"Authorization", "Proxy-Authorization", "Cookie"}) {
        if (name.compare(credential, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Qt's manager keeps every cookie a server sets and sends it with the later
// requests to that server; here a request carries only the headers its
// caller set.
class KeepsNoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

UrlConnection::UrlConnection(QObject* parent) : QObject(parent)
{
    makeManager();
    mSilence.setSingleShot(true);
    mOverall.setSingleShot(true);
    connect(&mSilence, &QTimer::timeout, this, [this] {
        fail(UrlErrorTimeout, tr("The server did not answer within %1 seconds.").arg(mLimits.transferTimeoutMs / 1000.0));
    });
    connect(&mOverall, &QTimer::timeout, this, [this] {
        fail(UrlErrorTimeout, tr("The request took longer than %1 seconds.").arg(mLimits.overallTimeoutMs / 1000.0));
    });
}

UrlConnection::~UrlConnection()
{
    release();
}

void UrlConnection::makeManager()
{
    if (mManager)
        mManager->deleteLater();
    mManager = new QNetworkAccessManager(this);
    mManager->setCookieJar(new KeepsNoCookies(mManager));
    connect(mManager, &QNetworkAccessManager::authenticationRequired, this, &UrlConnection::onAuthenticationRequired);
}

void UrlConnection::setRequestHeader(const QByteArray& name, const QByteArray& value)
{
    // Qt sends names and values as they are: a line break in either would
    // split one header into several the server reads as sent.
    QString refusal;
    if (!HttpText::isToken(name))
        refusal = tr("The request header \"%1\" cannot be sent: its name is not a valid header name.");
    else if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
        refusal = tr("The request header \"%1\" cannot be sent: its value holds a line break or a zero byte.");
    mRefusedHeaders.remove(name);
    if (refusal.isEmpty()) {
        mHeaders.set(name, value);
        return;
    }
    mHeaders.remove(name);
    mRefusedHeaders.set(name, refusal.arg(HttpText::shown(name)).toUtf8());
}

void UrlConnection::clearRequestHeaders()
{
    mHeaders.clear();
    mRefusedHeaders.clear();
}

QByteArray UrlConnection::requestHeader(const QByteArray& name) const
{
    return mHeaders.value(name);
}

void UrlConnection::setRequestContent(const QByteArray& body, const QByteArray& mimeType)
{
    mContent = body;
    mContentType = mimeType;
}

void UrlConnection::send(const QByteArray& method, const QUrl& url)
{
    begin(method, url, QString(), QString(), false);
}

void UrlConnection::send(const QByteArray& method, const QUrl& url, const QString& filePath)
{
    begin(method, url, QString(), filePath, true);
}

void UrlConnection::send(const QByteArray& method, const QString& address)
{
    begin(method, QUrl(address), address, QString(), false);
}

void UrlConnection::send(const QByteArray& method, const QString& address, const QString& filePath)
{
    begin(method, QUrl(address), address, filePath, true);
}

void UrlConnection::begin(const QByteArray& method, const QUrl& url, const QString& written, const QString& filePath,
                          bool toFile)
{
    cancel();
    if (mHandedCredentials) {
        // Qt keeps what a challenge was answered with on its connections to
        // that server and would send it again with the next request unasked.
        makeManager();
        mHandedCredentials = false;
    }
    mBusy = true;
    const quint64 generation = ++mGeneration;
    mMethod = method.toUpper();
    mFirstUrl = url.adjusted(QUrl::RemoveUserInfo);
    mUrl = mFirstUrl;
    mHops = 0;
    mChallenges = 0;
    mOffered.clear();
    mChallengeAuthorization.clear();
    mQtCredentials.reset();
    mResponseHeaders.clear();
    mToFile = toFile;
    mFilePath = filePath;
    // The request's own: a caller's change while it runs reaches none of its
    // later hops, and nothing a hop leaves out is lost for the next request.
    mRequestHeaders = mHeaders;

    // Refusals still arrive from the event loop, like every other outcome.
    auto refuse = [this, generation](int code, const QString& message, quint32 systemError = 0) {
        QTimer::singleShot(0, this, [this, generation, code, message, systemError] {
            if (generation == mGeneration && mBusy)
                fail(code, message, systemError);
        });
    };
    if (!isSecure(url)) {
        refuse(UrlErrorNotSecure, refusalOf(url, written));
        return;
    }
    // Qt sends the method as it is: a space or a line break would start the
    // request line's address or a header line of its own.
    if (!HttpText::isToken(method)) {
        refuse(UrlErrorHeader, tr("The request method \"%1\" cannot be sent: it is not a valid method name.")
                                   .arg(HttpText::shown(method)));
        return;
    }
    if (!mRefusedHeaders.isEmpty()) {
        refuse(UrlErrorHeader, QString::fromUtf8(mRefusedHeaders.lines().constFirst().second));
        return;
    }
    if (toFile) {
        mFile = std::make_unique<QFile>(filePath);
        clearLastErrorCode();
        if (!mFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const quint32 systemError = lastErrorCode();
            const QString reason = mFile->errorString();
            mFile.reset();
            refuse(UrlErrorFile, tr("Could not write %1: %2").arg(filePath, reason), systemError);
            return;
        }
    }
    if (mLimits.overallTimeoutMs > 0)
        mOverall.start(mLimits.overallTimeoutMs);
    startHop();
}

void UrlConnection::startHop()
{
    mRedirecting = false;
    mChallengeAnswered = false;
    mHeadRead = false;
    mSends = 0;
    mBody.clear();
    mDecoder.reset();
    mReceived = 0;
    mTotal = -1;
    // A redirect's or a challenge's own body must not stay in front of the answer's.
    if (mFile && mFile->pos() > 0 && !mFile->isSequential()) {
        mFile->resize(0);
        mFile->seek(0);
    }

    QNetworkRequest request(mUrl);
    request.setSslConfiguration(tlsConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt would decode these itself, but a coded body cut off by the server
    // then reads as whole. A caller's own Accept-Encoding gets the body as sent.
    if (decodesBody())
        request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // Credentials are meant for the server they were given for; a hop that
    // comes back to it carries them again.
    const bool theirServer = isCredentialServer(mUrl);
    for (const auto& header : mRequestHeaders.lines()) {
        if (theirServer || !isCredentialHeader(header.first))
            request.setRawHeader(header.first, header.second);
    }
    // It replaces one the caller set.
    if (!mChallengeAuthorization.isEmpty() && theirServer)
        request.setRawHeader("Authorization", mChallengeAuthorization);
    // A connection of its own for every request, closed after its answer,
    // whatever a caller set: Qt reads the body of a 401 or a 407 out of sight
    // before it tells of the answer at all, and one whose length it dropped
    // with its header lines would be read on until the silence ends it. Nor
    // can bytes that a malformed answer left behind be read as the next one.
    request.setRawHeader("Connection", "close");
    const bool withBody = mMethod == "POST" || mMethod == "PUT";
    if (withBody && !mContentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, mContentType);

    qCDebug(lcNetwork) << mMethod << displayAddress(mUrl);
    // Qt's own HEAD knows that no body follows the answer; as a custom verb
    // it waits for the body a 401 or a 301 announces, until the time-out.
    QNetworkReply* reply = mMethod == "HEAD" ? mManager->head(request)
                           : withBody        ? mManager->sendCustomRequest(request, mMethod, mContent)
                                             : mManager->sendCustomRequest(request, mMethod);
    // Without a bound Qt's network thread buffers whatever the program has
    // not taken yet: a slow disk would hold most of an installer in memory.
    reply->setReadBufferSize(kReadBufferBytes);
    mReply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &UrlConnection::onMetaData);
    // Progress follows readyRead, not downloadProgress: Qt holds that one
    // back for a while after each report, so a burst followed by silence was
    // never reported until the body was complete.
    connect(reply, &QNetworkReply::readyRead, this, &UrlConnection::onReadyRead);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (mLimits.transferTimeoutMs > 0)
            mSilence.start(mLimits.transferTimeoutMs);
        // Qt ends every request with a (0, 0) that tells nothing.
        if (!passingThrough() && (sent > 0 || total > 0))
            emit sendingProgressed(sent, total);
    });
    // Qt sends a request up to three times more when the server hangs up
    // before answering; once more is enough. A new connection is encrypted
    // before the request goes out on it, which is where Qt lets a reply be
    // aborted.
    connect(reply, &QNetworkReply::requestSent, this, [this] { ++mSends; });
    connect(reply, &QNetworkReply::encrypted, this, &UrlConnection::onEncrypted);
    connect(reply, &QNetworkReply::finished, this, &UrlConnection::onFinished);
    if (mLimits.transferTimeoutMs > 0)
        mSilence.start(mLimits.transferTimeoutMs);
}

void UrlConnection::onMetaData()
{
    if (!mReply || mChallengeAnswered)
        return;
    if (!headIsReadable())
        return;
    const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    mRedirecting = mLimits.followRedirects && status >= 300 && status < 400 && status != 304 &&
                   mReply->hasRawHeader("Location");
    if (mRedirecting)
        return;
    if (status == 401) {
        const QPointer<UrlConnection> self(this);
        const quint64 generation = mGeneration;
        const bool answered = takeChallenge();
        if (!self || generation != mGeneration || !mReply)
            return;
        if (answered) {
            // Asked again once this reply has ended, its body skipped: Qt
            // warns of a 401 aborted while it still handles it.
            mChallengeAnswered = true;
            return;
        }
    }
    mResponseHeaders = HttpHeaders(mReply->rawHeaderPairs());
    const QByteArray coding = mReply->rawHeader("Content-Encoding");
    bool known = true;
    const std::optional<BodyDecoder::Coding> decoding = BodyDecoder::codingOf(coding, &known);
    const bool plain = known && !decoding;
    if (decodesBody() && mMethod != "HEAD") {
        if (!known) {
            fail(UrlErrorDecode, tr("The answer is coded as \"%1\", which cannot be decoded.")
                                     .arg(QString::fromLatin1(coding.trimmed().left(40))));
            return;
        }
        if (decoding)
            mDecoder = std::make_unique<BodyDecoder>(*decoding);
    }
    // The answer to a HEAD announces a body it never sends; a coded body's
    // announced length is that of its coded bytes, not of those we are handed.
    const QVariant length = mMethod == "HEAD" || !plain ? QVariant() : mReply->header(QNetworkRequest::ContentLengthHeader);
    if (mLimits.maxBodyBytes >= 0 && length.isValid() && length.toLongLong() > mLimits.maxBodyBytes) {
        failTooLarge();
        return;
    }
    mTotal = length.isValid() && length.toLongLong() >= 0 ? length.toLongLong() : -1;
    emit headersReceived(mUrl, status);
}

bool UrlConnection::headIsReadable()
{
    if (mHeadRead)
        return true;
    mHeadRead = true;
    const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt reads on past a 100 itself, but takes any other interim answer for
    // the final one, which it then never reads.
    if (status >= 100 && status < 200) {
        fail(UrlErrorAnswerHead,
             tr("The server sent the interim answer %1, after which its final answer cannot be read.").arg(status));
        return false;
    }
    // Qt's reader keeps no header line of a head it could not read whole:
    // more than 100 lines, one too long, a name that is no token or a line
    // without a colon. It then reads the body on as if nothing had framed
    // it: coded bytes as a whole answer, or until the server closes. An
    // answer with no header line looks the same.
    if (mReply->rawHeaderPairs().isEmpty()) {
        fail(UrlErrorAnswerHead, tr("The answer's header lines cannot be read: there are none, more than %1, or one "
                                    "is too long or is not a header line.")
                                     .arg(kQtsMostHeaderLines));
        return false;
    }
    if (mReply->hasRawHeader("Content-Length")) {
        const QString fault = HttpText::lengthFault(mReply->rawHeader("Content-Length"));
        if (!fault.isEmpty()) {
            fail(UrlErrorAnswerHead, fault);
            return false;
        }
    }
    return true;
}

bool UrlConnection::onReadyRead()
{
    if (!mReply)
        return false;
    // Everything waiting is taken now: Qt reads on from the server only as
    // its buffer empties, and says readyRead again only when it did.
    for (;;) {
        if (mLimits.transferTimeoutMs > 0)
            mSilence.start(mLimits.transferTimeoutMs);
        const QByteArray slice = mReply->read(kSliceBytes);
        if (slice.isEmpty())
            break;
        if (passingThrough())
            continue;
        if (!mDecoder) {
            if (!take(slice))
                return false;
            continue;
        }
        mDecoder->feed(slice);
        for (;;) {
            QByteArray piece;
            if (!mDecoder->decode(decodingRoom(), piece)) {
                // A copy: a handler of the failure may start a request, which drops the decoder.
                const QString error = mDecoder->error();
                fail(UrlErrorDecode, error);
                return false;
            }
            if (piece.isEmpty())
                break;
            if (!take(piece))
                return false;
        }
    }
    return true;
}

qsizetype UrlConnection::decodingRoom() const
{
    // Never past the cap's first byte: the body is judged where it passes
    // the cap, wherever the bytes of a read happened to end.
    if (mLimits.maxBodyBytes < 0)
        return kSliceBytes;
    return static_cast<qsizetype>(std::clamp<qint64>(mLimits.maxBodyBytes - mReceived + 1, 1, kSliceBytes));
}

bool UrlConnection::exceedsCap(qint64 more) const
{
    return mLimits.maxBodyBytes >= 0 && mReceived + more > mLimits.maxBodyBytes;
}

void UrlConnection::failTooLarge()
{
    fail(UrlErrorTooLarge, tr("The answer is larger than %1 bytes.").arg(mLimits.maxBodyBytes));
}

void UrlConnection::failPastCap()
{
    // What it decoded to so far against the coded bytes that made it: a
    // bomb is named as one however its bytes arrived, and nothing more of
    // it is read.
    if (mDecoder && mDecoder->hasExpandedBeyondBound()) {
        fail(UrlErrorDecode, BodyDecoder::expansionError());
        return;
    }
    failTooLarge();
}

bool UrlConnection::take(const QByteArray& piece)
{
    if (exceedsCap(piece.size())) {
        failPastCap();
        return false;
    }
    mReceived += piece.size();
    if (mFile) {
        clearLastErrorCode();
        if (mFile->write(piece) != piece.size()) {
            const quint32 systemError = lastErrorCode();
            fail(UrlErrorFile, tr("Could not write %1: %2").arg(mFilePath, mFile->errorString()), systemError);
            return false;
        }
    } else {
        mBody += piece;
    }
    const QPointer<UrlConnection> self(this);
    const quint64 generation = mGeneration;
    // A server that sends more than it announced has no total.
    emit receivingProgressed(mReceived, mTotal >= mReceived ? mTotal : -1, piece);
    return self && generation == mGeneration && mReply;
}

void UrlConnection::onFinished()
{
    if (!mReply)
        return;
    // A 401 or 407 Qt read out of sight may come with no metaDataChanged.
    if (mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0 && !mChallengeAnswered &&
        !headIsReadable())
        return;
    if (!onReadyRead())
        return; // the last bytes broke a limit, or a progress handler ended the request
    const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (mRedirecting) {
        redirect(mReply->rawHeader("Location"), status);
        return;
    }
    if (mChallengeAnswered) {
        dropReply();
        startHop();
        return;
    }
    // Qt flags 4xx and 5xx answers as errors too; those are answers. Any
    // other error (a connection lost after the headers, a body that could not
    // be decoded) leaves the body incomplete or wrong.
    const QNetworkReply::NetworkError error = mReply->error();
    if (status > 0 && (error == QNetworkReply::NoError || error == statusError(status))) {
        // A coded body carries its own end; a server that closed before it
        // sent part of the answer.
        if (mDecoder && !mDecoder->isComplete()) {
            fail(UrlErrorDecode, brokeOff());
            return;
        }
        answer(status);
        return;
    }
    // The answer had begun: the server closed before the length or the last
    // chunk it announced, which is the same fault as a coded body cut short.
    if (status > 0 && error == QNetworkReply::RemoteHostClosedError) {
        fail(static_cast<int>(error), brokeOff());
        return;
    }
    fail(static_cast<int>(error), redacted(mReply->errorString()));
}

QString UrlConnection::brokeOff()
{
    return tr("The answer broke off before its end.");
}

void UrlConnection::onEncrypted()
{
    if (!mReply || mSends < 2)
        return;
    const quint64 generation = mGeneration;
    dropReply();
    // Reported from the event loop, as every outcome is, not inside Qt's signal.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == mGeneration && mBusy)
            fail(QNetworkReply::RemoteHostClosedError, tr("The server closed the connection without answering."));
    });
}

void UrlConnection::redirect(const QByteArray& location, int status)
{
    if (++mHops > mLimits.maxRedirects) {
        fail(UrlErrorRedirect, tr("The server redirected the request more than %1 times.").arg(mLimits.maxRedirects));
        return;
    }
    const QUrl next = mUrl.resolved(QUrl::fromEncoded(location)).adjusted(QUrl::RemoveUserInfo);
    if (!isSecure(next)) {
        if (next.isValid() && !isHttpsScheme(next))
            fail(UrlErrorRedirect, tr("The server redirected the request to an address that is not secure: %1")
                                       .arg(displayAddress(next)));
        else
            fail(UrlErrorRedirect, tr("The server redirected the request to an address that is not valid: %1")
                                       .arg(HttpText::shownAddress(QString::fromLatin1(location))));
        return;
    }
    if (status == 303 || ((status == 301 || status == 302) && mMethod == "POST")) {
        mMethod = "GET";
        mContent.clear();
    }
    dropReply();
    mUrl = next;
    emit redirected(next, status);
    startHop();
}

void UrlConnection::answer(int status)
{
    const QUrl url = mUrl;
    const QByteArray body = mBody;
    QString filePath;
    if (mFile) {
        clearLastErrorCode();
        const bool flushed = mFile->flush();
        const quint32 systemError = flushed ? 0 : lastErrorCode();
        const bool ok = flushed && mFile->error() == QFileDevice::NoError;
        const QString reason = mFile->errorString();
        mFile->close();
        if (!ok) {
            fail(UrlErrorFile, tr("Could not write %1: %2").arg(mFilePath, reason), systemError);
            return;
        }
        filePath = mFilePath;
    }
    const bool toFile = mToFile;
    release();
    if (toFile)
        emit fileReceived(url, status, filePath);
    else
        emit contentReceived(url, status, body);
}

void UrlConnection::fail(int code, const QString& message, quint32 systemError)
{
    qCDebug(lcNetwork) << "request failed" << code << message << systemError;
    release();
    emit errorOccurred(code, message, systemError);
}

void UrlConnection::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // Leaving the authenticator empty declines: the 401 reaches the reply,
    // where takeChallenge reads the server's challenge.
    if (!reply || reply != mReply || !authenticator || !mQtCredentials)
        return;
    authenticator->setUser(QString::fromUtf8(mQtCredentials->first));
    authenticator->setPassword(QString::fromUtf8(mQtCredentials->second));
    mQtCredentials.reset();
    mHandedCredentials = true;
}

bool UrlConnection::takeChallenge()
{
    const QList<AuthChallenge> challenges = AuthChallenge::parse(mReply->rawHeader("WWW-Authenticate"));
    if (challenges.isEmpty())
        return false;
    const QString shown = displayAddress(mUrl);
    if (!isCredentialServer(mUrl) || !isSecure(mUrl)) {
        qCDebug(lcNetwork) << "challenge declined: not the server its credentials are meant for" << shown;
        return false;
    }
    if (++mChallenges > kMostChallenges) {
        qCDebug(lcNetwork) << "challenge declined: asked" << kMostChallenges << "times already" << shown;
        return false;
    }
    if (!mChallengeHandler) {
        qCDebug(lcNetwork) << "challenge declined: nobody answers it" << shown;
        return false;
    }
    // Basic is the one answered here, in the bytes it is given; Qt answers
    // the others.
    const AuthChallenge* chosen = nullptr;
    for (const AuthChallenge& challenge : challenges) {
        if (challenge.isScheme("Basic")) {
            chosen = &challenge;
            break;
        }
        if (!chosen && (challenge.isScheme("Digest") || challenge.isScheme("NTLM") || challenge.isScheme("Negotiate")))
            chosen = &challenge;
    }
    if (!chosen) {
        qCDebug(lcNetwork) << "challenge declined: no scheme that can be answered" << shown;
        return false;
    }
    const QPointer<UrlConnection> self(this);
    const quint64 generation = mGeneration;
    QByteArray userName;
    QByteArray password;
    const bool answered = mChallengeHandler(chosen->realm(), chosen->parameters, userName, password);
    if (!self || generation != mGeneration || !mReply)
        return false;
    if (!answered || (userName.isEmpty() && password.isEmpty())) {
        qCDebug(lcNetwork) << "challenge declined by its handler" << shown;
        return false;
    }
    // Credentials the server refused once would be refused again, for ever.
    if (!mOffered.insert({userName, password}).second) {
        qCDebug(lcNetwork) << "challenge declined: these credentials were refused already" << shown;
        return false;
    }
    qCDebug(lcNetwork) << "challenge answered" << shown;
    if (chosen->isScheme("Basic")) {
        mChallengeAuthorization = "Basic " + (userName + ':' + password).toBase64();
        mQtCredentials.reset();
    } else {
        mChallengeAuthorization.clear();
        mQtCredentials = std::make_pair(userName, password);
    }
    return true;
}

bool UrlConnection::isCredentialServer(const QUrl& url) const
{
    return isSameServer(url, mCredentialOrigin.isEmpty() ? mFirstUrl : mCredentialOrigin);
}

bool UrlConnection::isSameServer(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

QString UrlConnection::refusalOf(const QUrl& url, const QString& written)
{
    if (url.isValid() && !isHttpsScheme(url))
        return tr("Only secure (https) addresses can be used: %1").arg(displayAddress(url));
    // QUrl keeps nothing of a text it could not read; the caller's text shows it.
    const QString shown = url.isValid() ? displayAddress(url) : HttpText::shownAddress(written);
    if (HttpText::holdsLineBreak(written))
        return tr("This address is not valid, as it holds a line break: %1").arg(shown);
    if (shown.isEmpty())
        return tr("This address is not valid.");
    return tr("This address is not valid: %1").arg(shown);
}

void UrlConnection::dropReply()
{
    if (QNetworkReply* reply = mReply) {
        mReply = nullptr;
        // Disconnect before aborting, so the old reply's error cannot end a
        // request started after it.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UrlConnection::cancel()
{
    release();
}

void UrlConnection::release()
{
    mSilence.stop();
    mOverall.stop();
    dropReply();
    if (mFile) {
        mFile->close();
        mFile.reset();
    }
    mBody.clear();
    mOffered.clear();
    mChallengeAuthorization.clear();
    mQtCredentials.reset();
    mBusy = false;
    ++mGeneration;
}

QString UrlConnection::displayAddress(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString UrlConnection::redacted(QString text) const
{
    for (const QUrl& url : {mUrl, mFirstUrl}) {
        const QString shown = displayAddress(url);
        for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
            if (!form.isEmpty())
                text.replace(form, shown);
        }
        const QString query = url.query(QUrl::FullyEncoded);
        if (!query.isEmpty())
            text.replace(query, QStringLiteral("…"));
        const QString plainQuery = url.query(QUrl::FullyDecoded);
        if (!plainQuery.isEmpty())
            text.replace(plainQuery, QStringLiteral("…"));
    }
    return text;
}

} // namespace Platform
