#pragma once

#include "roster/panel/cc_Rosters.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SampleDocument.h"

#include <QAction>
#include <QMap>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The roster page on a fresh document, with the shell's seams answered by the
// test: Edit items of its own, a recorded text window and menu handlers that
// run as a menu shortcut would (only while the item is enabled).
class PageTest : public TestSupport::DocumentTest {
protected:
    using Page = cc_Rosters::cc_Rosters;
    using Stages = cc_Rosters::cc_Rosters::Stages;

    struct ShownText {
        QString title;
        QString text;
        int width = 0;
        int height = 0;
    };

    void SetUp() override;
    void TearDown() override;

    // A new page, shown and opened as the main window does it.
    void open();
    // Stage 1 -> 2 -> 3 through the action button, with every registrar ticked.
    void createRoster();
    void click(QWidget* w);
    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void key(QWidget* target, int key);
    // Runs the item's command as its shortcut would: nothing while it is disabled.
    bool shortcut(const QString& item);
    bool enabled(const QString& item) const { return mActions.at(item)->isEnabled(); }
    QString stored(std::int64_t termID, const QString& column) const;
    // Selects the term list's row quietly and raises the change as a user's choice would.
    void chooseTerm(int row);

    TestSupport::SampleDocument doc;
    std::unique_ptr<Page> page;
    std::vector<ShownText> texts;
    std::map<QString, std::function<bool()>> handlers;
    int menusOpeningHooks = 0;
    // What reached the application's unhandled-exception event.
    std::shared_ptr<QStringList> unhandled = std::make_shared<QStringList>();

private:
    std::map<QString, std::unique_ptr<QAction>> mActions;
};
