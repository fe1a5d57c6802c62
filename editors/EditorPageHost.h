#pragma once

#include <QVBoxLayout>

// Puts an editor page into the main window's page type without this folder
// depending on the shell: PageBase is the shell's page class, with the hooks
// Opened and Closing, and Page an editor page. The host fills itself with the
// page and passes both hooks on.
template <class PageBase, class Page>
class EditorPageHost final : public PageBase {
public:
    EditorPageHost() : mPage(new Page(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(mPage);
        this->setObjectName(mPage->objectName() + QStringLiteral("_Host"));
    }

    void Opened() override { mPage->Opened(); }
    void Closing() override { mPage->Closing(); }

    Page* page() const { return mPage; }

private:
    Page* mPage;
};
