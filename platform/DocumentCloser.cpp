/*
 * Holds one process-wide closer, at first a do-nothing one that reports success, so callers never
 * meet a null.
 */
#include "platform/DocumentCloser.h"

#include "platform/Exceptions.h"

namespace Platform {
namespace {

class NoDocument final : public DocumentCloser {
public:
    bool closeDocument() override { return true; }
    void reopenDocument() override {}
};

std::shared_ptr<DocumentCloser>& slot()
{
    static std::shared_ptr<DocumentCloser> closer = std::make_shared<NoDocument>();
    return closer;
}

} // namespace

// The reference shares no ownership: it can dangle once setDocumentCloser's returned pointer is
// dropped.
DocumentCloser& documentCloser()
{
    return *slot();
}

std::shared_ptr<DocumentCloser> setDocumentCloser(std::shared_ptr<DocumentCloser> closer)
{
    if (!closer)
        throw NilObjectException(QStringLiteral("A platform service cannot be Nil."));
    // After the swap the parameter holds the previous closer.
    std::swap(slot(), closer);
    return closer;
}

} // namespace Platform
