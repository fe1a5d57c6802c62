/*
 * Turns the notes value and picture address of an entry into displayable text and an image,
 * fetching over HTTP where needed. SetReleaseNotes splits off a leading address and keeps the text
 * behind it, which is shown until NotesPageReceived stores a decoded page. Image returns whatever
 * is held, and PictureReceived fills mImage for later calls. Sockets and the event object are made
 * on first need, and an answer that cannot be used leaves the stored notes and picture as they
 * were.
 */
#include "update/engine/ReleaseNotesAndPicture.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "update/engine/NotesPageEncoding.h"
#include "update/engine/VaneLocale.h"
#include "update/net/HTTPSocketAsync.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

namespace Vane {

// Defined here because the unique_ptr members need the complete HTTPSocketAsync, which the header
// only forward-declares.
ReleaseNotesAndPicture::ReleaseNotesAndPicture() = default;

ReleaseNotesAndPicture::~ReleaseNotesAndPicture()
{
    // A fetch still running must never report to an entry that is gone.
    if (mImageSocket)
        mImageSocket->Disconnect();
    if (mReleaseNotesSocket)
        mReleaseNotesSocket->Disconnect();
}

// The request flag is not taken over: a copy made before the picture arrived starts at false and
// can send its own fetch.
ReleaseNotesAndPicture::ReleaseNotesAndPicture(const ReleaseNotesAndPicture& other)
    : mReleaseNotes(other.mReleaseNotes), mReleaseNotesFromURL(other.mReleaseNotesFromURL), mImage(other.mImage)
{
}

// The target keeps its own sockets, request flag and event object, so listeners already connected
// to it stay connected; no event is raised.
ReleaseNotesAndPicture& ReleaseNotesAndPicture::operator=(const ReleaseNotesAndPicture& other)
{
    if (this != &other) {
        mReleaseNotes = other.mReleaseNotes;
        mReleaseNotesFromURL = other.mReleaseNotesFromURL;
        mImage = other.mImage;
    }
    return *this;
}

QString ReleaseNotesAndPicture::Placeholder()
{
    static const QString kPlaceholder = QStringLiteral("<b>") + VaneLocale::kNoUpdateInfoMessage() + QStringLiteral("</b>");
    return kPlaceholder;
}

ReleaseNotesAndPicture::LeadingAddress ReleaseNotesAndPicture::FindLeadingAddress(const QString& value)
{
    // The branch reset (?| gives both forms the same group 1 for the address, leaving group 2 for
    // the rest. \A ties the match to the very start, with only spaces before it, even though m is
    // set. The plain form needs a line break after the address, so a value that is nothing but an
    // address is not recognised; the comment form needs none.
    static const QRegularExpression kAddress(QStringLiteral(
        "(?mi-Us)\\A\\x20*(?|(?:(http[^\\s]+)\\x20*\\R)|(?:<!--\\s*(http[^\\s]*)\\s*-->))([\\s\\S]*)"));
    LeadingAddress result;
    const QRegularExpressionMatch match = kAddress.match(value);
    if (!match.hasMatch())
        return result;
    result.found = true;
    result.address = match.captured(1).trimmed();
    result.rest = match.captured(2).trimmed();
    return result;
}

void ReleaseNotesAndPicture::SetReleaseNotes(const QString& value)
{
    mReleaseNotes = value;
    // DisplayReleaseNotes prefers the fetched page, so one left from an earlier value would hide
    // the new notes.
    mReleaseNotesFromURL.clear();
    QString notes = value;
    const LeadingAddress leading = FindLeadingAddress(value);
    if (leading.found) {
        notes = leading.rest;
        if (!mReleaseNotesSocket) {
            mReleaseNotesSocket = std::make_unique<HTTPSocketAsync>();
            mReleaseNotesSocket->setLimits(HTTPSocketAsync::ReleaseNotesLimits());
            // Connected only when the socket is made; doing so on each call would handle one page
            // several times. The lambda holds this, which is why a socket belongs to one entry and
            // is not copied.
            QObject::connect(mReleaseNotesSocket.get(), &HTTPSocketAsync::PageReceived, mReleaseNotesSocket.get(),
                             [this](const QUrl&, int status, const QByteArray& content) {
                                 Platform::guard(
                                     [&] { NotesPageReceived(status, content, mReleaseNotesSocket->ContentType()); });
                             });
        }
        mReleaseNotesSocket->Get(leading.address);
    }
    // Also reached when an address has nothing after it: the placeholder then shows until the page
    // arrives.
    if (notes.trimmed().isEmpty())
        notes = Placeholder();
    mReleaseNotes = notes;
}

QString ReleaseNotesAndPicture::DisplayReleaseNotes() const
{
    return mReleaseNotesFromURL.isEmpty() ? mReleaseNotes : mReleaseNotesFromURL;
}

QString ReleaseNotesAndPicture::DecodeNotesPage(const QByteArray& content, const QByteArray& contentType)
{
    return NotesPageEncoding::Decode(content, contentType);
}

void ReleaseNotesAndPicture::NotesPageReceived(int httpStatus, const QByteArray& content, const QByteArray& contentType)
{
    // Only a page that was found is shown; an error page is not release notes.
    if (httpStatus != 200 || content.trimmed().isEmpty()) {
        qCDebug(lcUpdate) << "release notes ignored: HTTP status" << httpStatus << "with" << content.size() << "bytes";
        return;
    }
    const QString text = DecodeNotesPage(content, contentType);
    // Bytes that are not blank can still decode to blank text, such as a UTF-8 page of no-break
    // spaces.
    if (text.trimmed().isEmpty())
        return;
    mReleaseNotesFromURL = text;
    if (mEvents)
        emit mEvents->ReleaseNotesReceived();
}

QImage ReleaseNotesAndPicture::Image(const QString& imageURL, std::int64_t imageScale)
{
    if (!mImage.isNull() || mImageRequested)
        return mImage;
    // A blank address leaves mImageRequested unset, so a later call that has one can still fetch.
    const QString address = imageURL.trimmed();
    if (address.isEmpty())
        return mImage;
    // Set before the fetch starts, so a start that throws is not tried again on the next read.
    mImageRequested = true;
    try {
        if (!mImageSocket) {
            mImageSocket = std::make_unique<HTTPSocketAsync>();
            mImageSocket->setLimits(HTTPSocketAsync::PictureLimits());
            // The scale of the call that made the socket is the one applied; later calls cannot
            // change it.
            QObject::connect(mImageSocket.get(), &HTTPSocketAsync::PageReceived, mImageSocket.get(),
                             [this, imageScale](const QUrl&, int status, const QByteArray& content) {
                                 Platform::guard([&] { PictureReceived(status, content, imageScale); });
                             });
        }
        mImageSocket->Get(address);
    } catch (const RuntimeException& e) {
        qCDebug(lcUpdate) << "the picture fetch could not start:" << e.Message();
    }
    return mImage;
}

QImage ReleaseNotesAndPicture::DecodePicture(const QByteArray& content, std::int64_t imageScale)
{
    QByteArray format;
    if (content.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        format = QByteArrayLiteral("png");
    else if (content.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        format = QByteArrayLiteral("jpeg");
    else
        return QImage();
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The size comes from the header: a huge picture is refused before it is decoded.
    const QSize size = reader.size();
    // A side of exactly 8192 passes; a header that yields no size is refused too.
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (imageScale > 1) {
        // Integer division finds a side smaller than the scale: 300x200 at scale 2 becomes 150x100
        // logical pixels, while at 250 the height gives 0 and the picture is dropped. The pixels
        // themselves are not resampled.
        if (image.width() / imageScale == 0 || image.height() / imageScale == 0)
            return QImage();
        image.setDevicePixelRatio(static_cast<qreal>(imageScale));
    }
    return image;
}

void ReleaseNotesAndPicture::PictureReceived(int httpStatus, const QByteArray& content, std::int64_t imageScale)
{
    // Unlike for notes, 404 is the only status that rules an answer out; others are judged by
    // whether their bytes decode.
    if (httpStatus == 404 || content.isEmpty())
        return;
    const QImage image = DecodePicture(content, imageScale);
    // A picture that cannot be used raises nothing: the entry keeps none.
    if (image.isNull()) {
        qCDebug(lcUpdate) << "the picture could not be decoded:" << content.size() << "bytes";
        return;
    }
    // Stored before the event, so a listener that calls Image from its handler gets the new
    // picture.
    mImage = image;
    if (mEvents)
        emit mEvents->ImageReceived();
}

UpdateEntryEvents& ReleaseNotesAndPicture::Events()
{
    // Until someone asks for it there is no event object, and the handlers skip the signal but
    // still store their result.
    if (!mEvents)
        mEvents = std::make_unique<UpdateEntryEvents>();
    return *mEvents;
}

} // namespace Vane
