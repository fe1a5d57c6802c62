#pragma once

#include "update/engine/UpdateEntryEvents.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace Vane {

class HTTPSocketAsync;

// The release notes and the picture of an update entry. The notes come from
// the manifest as HTML, or as an address on a first line or in a leading HTML
// comment, from which the page itself is fetched while the text after the
// address is shown. The picture is fetched from its address the first time it
// is asked for, once.
class ReleaseNotesAndPicture {
public:
    ReleaseNotesAndPicture();
    ~ReleaseNotesAndPicture();
    // A copy takes the texts and the picture, never a fetch in flight or the listeners.
    ReleaseNotesAndPicture(const ReleaseNotesAndPicture& other);
    ReleaseNotesAndPicture& operator=(const ReleaseNotesAndPicture& other);

    // The notes as the manifest gave them, without a leading address; the
    // placeholder when they were blank.
    QString ReleaseNotes() const { return mReleaseNotes; }
    // Recognises a leading address and starts fetching its page; empties the fetched notes.
    void SetReleaseNotes(const QString& value);
    // The fetched page as text; empty until one has arrived.
    QString ReleaseNotesFromURL() const { return mReleaseNotesFromURL; }
    // The fetched page when there is one, else the manifest's notes.
    QString DisplayReleaseNotes() const;

    // The picture; null until it has arrived. The first read with an address
    // starts the one fetch; later reads never send again.
    QImage Image(const QString& imageURL, std::int64_t imageScale);
    bool ImageRequested() const { return mImageRequested; }

    UpdateEntryEvents& Events();

    struct LeadingAddress {
        bool found = false;
        QString address;
        // What follows the address, trimmed.
        QString rest;
    };
    static LeadingAddress FindLeadingAddress(const QString& value);
    // "<b>NO UPDATE INFORMATION</b>".
    static QString Placeholder();
    // The page's text in the encoding a browser would read it in: its
    // byte-order mark, the charset of the answer's Content-Type, or its meta
    // declaration; UTF-8 when none names an encoding.
    static QString DecodeNotesPage(const QByteArray& content, const QByteArray& contentType = {});
    // A PNG or JPEG picture of at most kMaxPictureSide pixels a side; with a
    // scale above 1 its logical size is divided by the scale. Null for
    // anything else, and for a scale that leaves no logical size.
    static QImage DecodePicture(const QByteArray& content, std::int64_t imageScale);
    static constexpr int kMaxPictureSide = 8192;

private:
    void NotesPageReceived(int httpStatus, const QByteArray& content, const QByteArray& contentType);
    void PictureReceived(int httpStatus, const QByteArray& content, std::int64_t imageScale);

    QString mReleaseNotes;
    QString mReleaseNotesFromURL;
    QImage mImage;
    bool mImageRequested = false;
    std::unique_ptr<HTTPSocketAsync> mReleaseNotesSocket;
    std::unique_ptr<HTTPSocketAsync> mImageSocket;
    std::unique_ptr<UpdateEntryEvents> mEvents;
};

} // namespace Vane
