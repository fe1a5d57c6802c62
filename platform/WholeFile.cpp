#include "platform/WholeFile.h"

#include "platform/FileNames.h"

#include <QSaveFile>

namespace Platform {

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile follows a link by its text, which misreads ".." after a
    // folder link: it is given the file the system would write.
    const LinkedFile target = linkedFile(path);
    if (target.path.isEmpty()) {
        if (error)
            *error = target.reason;
        return false;
    }
    QSaveFile file(target.path);
    const auto failed = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // Flushed here, not by commit(): commit() misses a failure of its own
    // final flush (a full disk) and puts the short file over the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        failed();
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return failed();
    return true;
}

} // namespace Platform
