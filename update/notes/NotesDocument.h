#pragma once

#include <QTextDocument>

namespace Vane {

// The release notes' document. It loads no resource at all: without this a
// text document reads any local file that a picture or style sheet of the
// page names, whatever its viewer answers.
class NotesDocument final : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace Vane
