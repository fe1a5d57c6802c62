/*
 * Checks how editor pages lay out their controls when the page is resized, first with the bare
 * arithmetic of PageAnchors::placed and then on a real cc_Terms page with a document open. The
 * last test puts a page into an EditorPageHost and follows the Opened and Closing calls from the
 * host down to it.
 */
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "editors/EditorPageHost.h"
#include "controls/PageAnchors.h"
#include "editors/cc_Terms.h"
#include "tests/editors/EditorTestSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct AnchorCase {
    const char* name;
    QRect design;
    int edges;
    QRect expected; // on a page grown from 1100 x 550 to 1300 x 650
};

class Anchoring : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(Anchoring, KeepsTheDistanceToTheLockedEdges)
{
    const AnchorCase& c = GetParam();
    EXPECT_EQ(PageAnchors::placed(c.design, c.edges, QSize(1100, 550), QSize(1300, 650)), c.expected);
}

// The page grows by 200 x 100. A control locked to all edges takes that as size, 400 x 424
// becoming 600 x 524; one locked to the right or bottom edge moves by it, x 440 becoming 640.
INSTANTIATE_TEST_SUITE_P(
    Table, Anchoring,
    ::testing::Values(
        AnchorCase{"AllSidesStretches", QRect(20, 74, 400, 424), PageAnchors::All, QRect(20, 74, 600, 524)},
        AnchorCase{"TopRightMovesRight", QRect(440, 74, 88, 20), PageAnchors::Top | PageAnchors::Right,
                   QRect(640, 74, 88, 20)},
        AnchorCase{"BottomRightMovesBoth", QRect(340, 510, 80, 20), PageAnchors::Right | PageAnchors::Bottom,
                   QRect(540, 610, 80, 20)},
        AnchorCase{"TopLeftStays", QRect(20, 20, 288, 20), PageAnchors::Left | PageAnchors::Top,
                   QRect(20, 20, 288, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

// Shrinking by 1000 x 500 would give 400 - 1000 = -600 and 424 - 500 = -76; both are held at 0.
TEST(Anchoring, StretchedControlNeverGoesNegative)
{
    EXPECT_EQ(PageAnchors::placed(QRect(20, 74, 400, 424), PageAnchors::All, QSize(1100, 550), QSize(100, 50)).size(),
              QSize(0, 0));
}

class PageOnDocument : public TestSupport::DocumentTest {};

TEST_F(PageOnDocument, ResizingThePageMovesItsControlsWithTheirAnchors)
{
    cc_Terms::cc_Terms page;
    page.show();
    page.resize(1300, 650);
    EXPECT_EQ(page.lb_List()->geometry(), QRect(20, 74, 600, 524));
    EXPECT_EQ(page.btn_New()->geometry(), QRect(540, 610, 80, 20));
    EXPECT_EQ(page.pum_Year()->geometry(), QRect(640, 74, 88, 20));
    EXPECT_EQ(page.lbl_TitleList()->geometry(), QRect(20, 20, 288, 20));
}

// Stands in for the main window's page class.
class FakeShellPage : public QWidget {
public:
    virtual void Opened() { ++opened; }
    virtual void Closing() { ++closing; }
    int opened = 0;
    int closing = 0;
};

class RecordingTerms : public cc_Terms::cc_Terms {
public:
    using cc_Terms::cc_Terms;
    void Closing() override { ++closed; }
    int closed = 0;
};

// The single row shows that Opened reached the page and loaded its list. The host's base class
// must not get the call as well, hence opened stays 0.
TEST_F(PageOnDocument, HostPassesBothHooksToThePage)
{
    Module_Database::db().ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2025, 2)");
    EditorPageHost<FakeShellPage, RecordingTerms> host;
    host.resize(1300, 650);
    host.show();
    host.Opened();
    host.Closing();
    EXPECT_EQ(host.page()->lb_List()->rowCount(), 1);
    EXPECT_EQ(host.page()->closed, 1);
    EXPECT_EQ(host.opened, 0);
    EXPECT_EQ(host.page()->size(), QSize(1300, 650));
}

} // namespace
