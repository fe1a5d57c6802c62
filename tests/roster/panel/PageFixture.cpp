/*
 * Builds and clears the surroundings in which the page tests run. SetUp puts the page's services
 * in place before a page exists; open then makes the page, and the helpers drive it with simulated
 * mouse and key events. What the page sends out is collected in the fixture's members, and stored
 * reads the database directly, so a test can compare the screen with the document.
 */
#include "tests/roster/panel/PageFixture.h"

#include "controls/EditableListBox.h"
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramPopupMenu.h"
#include "core/Module_Database.h"
#include "platform/Services.h"
#include "roster/model/Roster.h"

#include <QTest>
#include <QToolButton>

void PageTest::SetUp()
{
    DocumentTest::SetUp();
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        mActions[QString::fromLatin1(name)] = std::make_unique<QAction>(QString::fromLatin1(name));
    cc_Rosters::RosterPageServices s;
    s.showText = [this](const QString& title, const QString& text, int w, int h) { texts.push_back({title, text, w, h}); };
    s.menuShortcutKey = [] { return QStringLiteral("ctl"); };
    // The fixture keeps ownership of the actions and hands out plain pointers; a name it does not
    // hold gives null.
    s.menuItem = [this](const QString& name) -> QAction* {
        const auto it = mActions.find(name);
        return it == mActions.end() ? nullptr : it->second.get();
    };
    s.addMenuHandler = [this](const QString& name, QObject*, std::function<bool()> h) { handlers[name] = std::move(h); };
    s.onMenusOpening = [this](QObject*, std::function<void()>) { ++menusOpeningHooks; };
    Page::setServices(std::move(s));
    // The handler holds its own share of the list, so it does not depend on the fixture object.
    Platform::setUnhandledExceptionHandler([list = unhandled](const RuntimeException& e) {
        *list << e.Message();
        return true;
    });
}

void PageTest::TearDown()
{
    // The page goes first, while its services are still in place. They capture this fixture, so
    // they are replaced before it is destroyed.
    page.reset();
    Page::setServices({});
    Platform::setUnhandledExceptionHandler(nullptr);
    DocumentTest::TearDown();
}

void PageTest::open()
{
    // Destroys the old page before the new one is built, so two pages do not exist side by side.
    page.reset();
    page = std::make_unique<Page>();
    page->show();
    page->Opened();
}

void PageTest::createRoster()
{
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_EQ(page->CurrentStage(), Stages::CreateRoster);
    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::ChooseParticipants);
    click(page->chk_SelectAll());
    click(page->btn_Action());
    ASSERT_EQ(page->CurrentStage(), Stages::EditRoster);
}

void PageTest::click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void PageTest::clickCell(int row, int column, Qt::KeyboardModifiers modifiers)
{
    RosterListBox* grid = page->lb_Roster();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->cellRect(row, column).center());
}

void PageTest::key(QWidget* target, int k)
{
    QTest::keyClick(target, static_cast<Qt::Key>(k));
}

bool PageTest::shortcut(const QString& item)
{
    // The lookup throws for a name that SetUp did not create.
    if (!enabled(item))
        return false;
    const auto it = handlers.find(item);
    return it != handlers.end() && it->second();
}

QString PageTest::stored(std::int64_t termID, const QString& column) const
{
    // A column name cannot be bound as a parameter, so it is joined into the statement; the term's
    // ID is bound.
    const RowSet rows =
        Module_Database::db().SelectSQL("SELECT " + column + " AS v FROM Terms WHERE Term_ID = ?", {static_cast<long long>(termID)});
    // A missing term gives a null string, which compares equal to "".
    return rows.rowCount() ? rows[0].text("v") : QString();
}

void PageTest::chooseTerm(int row)
{
    page->pum_Term()->setCurrentIndex(row);
}
