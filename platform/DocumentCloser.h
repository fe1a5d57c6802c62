#pragma once

#include <memory>

// Closing the open document before the program hands over to another one
// (an installer) and quits. The application installs its own closer, which
// asks to save a document that was never saved; without one there is no
// document to close.
namespace Platform {

class DocumentCloser {
public:
    virtual ~DocumentCloser() = default;
    // Closes the document; false when the user chose to keep it open, and
    // then nothing was closed.
    virtual bool closeDocument() = 0;
    // Opens again what closeDocument closed, when the hand-over failed.
    virtual void reopenDocument() = 0;
};

DocumentCloser& documentCloser();
// Returns the closer it replaced, so a test can put it back.
std::shared_ptr<DocumentCloser> setDocumentCloser(std::shared_ptr<DocumentCloser> closer);

} // namespace Platform
