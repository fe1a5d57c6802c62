#pragma once

#include <QObject>

namespace Vane {

// What an update entry announces when its fetched release notes or its
// picture have arrived; the update window listens to the entry it shows.
class UpdateEntryEvents final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void ReleaseNotesReceived();
    void ImageReceived();
};

} // namespace Vane
