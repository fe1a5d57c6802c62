/*
 * Builds the roster page in fixed page coordinates, connects its controls to their handlers and
 * lays it out again whenever its size changes. The constructor's order is binding: CreateControls
 * makes the widgets, connectControls needs them, and ResizeRosterControls moves them to their real
 * places. The grids form one table: name and statistics headers above, dates to the left, all
 * scrolled along with the roster grid. Keys reach Event_KeyDown by two ways, an event filter on
 * the child controls and the page's own keyPressEvent.
 */
#include "roster/panel/cc_Rosters.h"

#include "controls/CaptionHeaderView.h"
#include "controls/EditableListBox.h"
#include "controls/MenuToolButton.h"
#include "controls/ModifierKeyTimer.h"
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/SegmentedButton.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "roster/headers/HeaderScrollLink.h"
#include "roster/headers/RosterHeaderDatesListBox.h"
#include "roster/headers/RosterHeaderListBox.h"
#include "roster/headers/RosterHeaderStatisticsListBox.h"
#include "roster/panel/ShiftBevelButton.h"
#include "roster/panel/ShiftStatsCanvas.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace cc_Rosters {

namespace {

using Edge = PageAnchors::Edge;

// The tool panel sits at (20, 84) on the page; its controls are laid out in
// page coordinates and moved into the panel's own.
constexpr QPoint kPanelOrigin(20, 84);
constexpr int kPanelWidth = 182;
constexpr int kPaletteTop = 203;
// Distance from one palette row to the next; with buttons 22 high it leaves a gap of 5.
constexpr int kPaletteStep = 27;
constexpr int kButtonHeight = 22;
constexpr int kCanvasWidth = 46;
constexpr int kGridBottomMargin = 20;
constexpr int kLeftColumnX = 221;
constexpr int kLeftColumnWidth = 100;
// Equals the left column's 221 plus its width of 100, so the two columns touch without a gap.
constexpr int kRightColumnX = 321;
constexpr int kRightMargin = 20;

// Converts page coordinates to the panel's: the participant list at (20, 126) on the page becomes
// (0, 42) inside the panel. Only for children of the panel's pages, whose own origin is the
// panel's corner.
QRect inPanel(int x, int y, int w, int h)
{
    return {x - kPanelOrigin.x(), y - kPanelOrigin.y(), w, h};
}

// One set of services shared by all pages. As a local static it is made on first use, so it can be
// filled before any page exists.
RosterPageServices& servicesSlot()
{
    static RosterPageServices s;
    return s;
}

QFont smallFont(const QFont& base)
{
    QFont f = base;
    // A 10 point font becomes 8.5, and 7 points stop at the floor of 6. A font sized in pixels
    // reports -1 points and also ends at 6.
    f.setPointSizeF(std::max(6.0, base.pointSizeF() * 0.85));
    return f;
}

QFont boldFont(const QFont& base)
{
    QFont f = base;
    f.setBold(true);
    return f;
}

// Header grids take no clicks (they would select rows) but keep their wheel,
// which scrolls the roster grid.
class ClickEater final : public QObject {
public:
    using QObject::QObject;

protected:
    // Answering true stops the event before the grid sees it; everything else, the wheel included,
    // goes through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

const QString cc_Rosters::kNoShiftsText = QStringLiteral("No shifts in this term");

void cc_Rosters::setServices(RosterPageServices services)
{
    // Replaces the whole set, so members left empty in the new one do not keep their earlier
    // functions. References handed out by services() see the new set.
    servicesSlot() = std::move(services);
}

const RosterPageServices& cc_Rosters::services()
{
    return servicesSlot();
}

cc_Rosters::cc_Rosters(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cc_Rosters"));
    setFocusPolicy(Qt::ClickFocus);
    // The page takes the focus (its keys drive the palette): it is read by its name.
    setAccessibleName(QStringLiteral("Rosters"));
    resize(kPageWidth, kPageHeight);
    CreateControls();
    connectControls();
    // Run by hand because Qt holds back the resize event of a widget that is not shown yet, and
    // the controls would otherwise keep their provisional places.
    ResizeRosterControls();
}

cc_Rosters::~cc_Rosters()
{
    // Runs here while the child controls still exist; the QWidget destructor deletes them after
    // this body.
    Closing();
}

// Makes the controls at their design positions, most of them through mAnchors, which notes the
// edges they keep to. The scroll link, the key watching and the tab order come last because they
// work on controls that must exist by then.
void cc_Rosters::CreateControls()
{
    constexpr int LT = Edge::Left | Edge::Top;

    mRosterFor = mAnchors.addLabel(this, QStringLiteral("lbl_RosterFor"), QStringLiteral("Roster For"),
                                   QRect(20, 20, 75, 20), LT);
    mTerm = new ProgramPopupMenu(this);
    mTerm->setObjectName(QStringLiteral("pum_Term"));
    mAnchors.add(mTerm, QRect(90, 18, 112, 20), LT);
    mRosterFor->setBuddy(mTerm);

    mAction = new MenuToolButton(this);
    mAction->setObjectName(QStringLiteral("btn_Action"));
    mAction->setFocusPolicy(Qt::NoFocus);
    mAction->setText(QStringLiteral("Create"));
    mAction->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mAnchors.add(mAction, QRect(122, 50, 80, 20), LT);
    mExportMenu = new QMenu(mAction);
    mExportMenu->setObjectName(QStringLiteral("ExportMenu"));
    mExportMenu->setAccessibleName(QStringLiteral("Export"));
    // The caption is more than display text: connectControls passes it to the menu handler, so
    // renaming an item changes what that handler receives.
    mExportMenu->addAction(QStringLiteral("By Registrar"))->setObjectName(QStringLiteral("ExportByRegistrar"));
    mExportMenu->addAction(QStringLiteral("By Shift"))->setObjectName(QStringLiteral("ExportByShift"));

    createToolPanel();

    mTitleTerm = mAnchors.addLabel(this, QStringLiteral("lbl_TitleTerm"), QStringLiteral("Term"),
                                   QRect(221, 19, 217, 20), LT, true);
    createGrids();
    mParticipantNumbers = mAnchors.addLabel(this, QStringLiteral("lbl_ParticipantNumbers"),
                                            QStringLiteral("Reg Numbers"), QRect(450, 20, 361, 20), LT);
    mParticipantNumbers->setFont(smallFont(font()));
    mMode = mAnchors.addLabel(this, QStringLiteral("lbl_Mode"), QStringLiteral("Allocation Mode"),
                              QRect(856, 20, 224, 20), LT | Edge::Right, true);
    mMode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    mModifierTimer = new ModifierKeyTimer(this);
    mModifierTimer->setObjectName(QStringLiteral("RosterModifierKeyTimer"));
    mModifierTimer->setInterval(100);

    mValidate = new QToolButton(this);
    mValidate->setObjectName(QStringLiteral("btn_Validate"));
    mValidate->setText(QStringLiteral("Validate"));
    mValidate->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mAnchors.add(mValidate, QRect(37, 50, 80, 20), LT);

    // The roster grid leads. The two headers above it follow sideways and the dates follow up and
    // down, while the two field columns at the left follow neither way.
    mScrollLink = new HeaderScrollLink(mRoster, this);
    mScrollLink->followHorizontally(mRegistrars);
    mScrollLink->followHorizontally(mHeader);
    mScrollLink->followVertically(mDates);
    // All five side grids pass the wheel on, including those that do not follow. The casts give
    // the list a single element type.
    for (RosterHeaderListBox* header : {mRegistrarFields, mRegistrars, static_cast<RosterHeaderListBox*>(mHeaderFields),
                                        static_cast<RosterHeaderListBox*>(mHeader), static_cast<RosterHeaderListBox*>(mDates)})
        mScrollLink->forwardWheel(header);

    // Takes in the widgets that exist at this moment, down to viewports and scroll bars. A control
    // made later has to be given to watchKeys separately.
    for (QWidget* w : findChildren<QWidget*>())
        watchKeys(w);
    orderTabs();
}

void cc_Rosters::createToolPanel()
{
    mControls = new QStackedWidget(this);
    mControls->setObjectName(QStringLiteral("pp_Controls"));
    // Anchored at top and bottom, so the panel's height follows the page; ResizeRosterControls
    // divides that height among the controls inside.
    mAnchors.add(mControls, QRect(kPanelOrigin.x(), kPanelOrigin.y(), kPanelWidth, 446),
                 Edge::Left | Edge::Top | Edge::Bottom);
    auto* participants = new QWidget(mControls);
    auto* tools = new QWidget(mControls);
    auto* validation = new QWidget(mControls);
    participants->setObjectName(QStringLiteral("pp_Controls_Participants"));
    tools->setObjectName(QStringLiteral("pp_Controls_Tools"));
    validation->setObjectName(QStringLiteral("pp_Controls_Validation"));
    // The order of adding fixes the page numbers: 0 participants, 1 tools, 2 validation.
    mControls->addWidget(participants);
    mControls->addWidget(tools);
    mControls->addWidget(validation);

    // Labels inside the panel are placed by ResizeRosterControls or stay put, so they are made
    // here and not registered with mAnchors. Plain text keeps markup in a caption from being
    // interpreted.
    auto label = [](QWidget* parent, const QString& name, const QString& text, const QRect& r) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(r);
        return l;
    };

    // Participants.
    mParticipantsLabel = label(participants, QStringLiteral("lbl_Participants"), QStringLiteral("Participants"),
                               inPanel(20, 84, 100, 20));
    mParticipantsLabel->setFont(boldFont(font()));
    mSelectAll = new ProgramCheckBox(QStringLiteral("Select All"), participants);
    mSelectAll->setObjectName(QStringLiteral("chk_SelectAll"));
    mSelectAll->setGeometry(inPanel(20, 104, 84, 20));
    mSelectedNo = label(participants, QStringLiteral("lbl_SelectedNo"), QStringLiteral("0 Selected"),
                        inPanel(118, 104, 81, 20));
    mSelectedNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mSelectedNo->setFont(smallFont(font()));
    mParticipants = new EditableListBox(participants);
    mParticipants->setObjectName(QStringLiteral("lb_Participants"));
    mParticipants->setAccessibleName(mParticipantsLabel->text());
    mParticipants->setGeometry(inPanel(20, 126, 182, 404));
    mParticipants->setColumnCount(3);
    auto* participantsHeader = new CaptionHeaderView(mParticipants);
    mParticipants->setHorizontalHeader(participantsHeader);
    participantsHeader->setCaptions({QStringLiteral(" "), QStringLiteral("Name"), QStringLiteral("Year")});
    participantsHeader->show();
    // After the header swap: the widths are section sizes of the new header.
    mParticipants->setColumnWidths(QStringLiteral("20,*,40"));
    mParticipants->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Editing tools.
    mAllocationTypeLabel = label(tools, QStringLiteral("lbl_AllocationType"), QStringLiteral("Shift Allocation"),
                                 inPanel(20, 84, 103, 20));
    mAllocationType = new SegmentedButton(tools);
    mAllocationType->setObjectName(QStringLiteral("sb_AllocationType"));
    mAllocationType->setGeometry(inPanel(59, 104, 104, 24));
    mAllocationType->addSegment(QStringLiteral("Block"), 52, true);
    mAllocationType->addSegment(QStringLiteral("Single"), 52);
    mAllocationType->ResizeSegmentsToFit();
    mHelp = new QToolButton(tools);
    mHelp->setObjectName(QStringLiteral("bb_Help"));
    mHelp->setText(QStringLiteral("?"));
    mHelp->setToolTip(QStringLiteral("Help"));
    mHelp->setAccessibleName(QStringLiteral("Help"));
    mHelp->setGeometry(inPanel(174, 102, 26, 22));
    mRuleValidationLabel = label(tools, QStringLiteral("lbl_RuleValidation"), QStringLiteral("Rule Validation"),
                                 inPanel(20, 128, 103, 20));
    mRuleValidation = new SegmentedButton(tools);
    mRuleValidation->setObjectName(QStringLiteral("sb_RuleValidation"));
    mRuleValidation->setGeometry(inPanel(59, 149, 104, 24));
    mRuleValidation->addSegment(QStringLiteral("On"), 52, true);
    mRuleValidation->addSegment(QStringLiteral("Off"), 52);
    mRuleValidation->ResizeSegmentsToFit();
    mShiftSelectionLabel = label(tools, QStringLiteral("lbl_ShiftSelection"), QStringLiteral("Shift Selection"),
                                 inPanel(20, 175, 103, 20));

    // The palette scrolls once it holds more shifts than fit above the reset
    // button and the slider.
    mPaletteArea = new QScrollArea(tools);
    mPaletteArea->setObjectName(QStringLiteral("PaletteArea"));
    mPaletteArea->setFrameShape(QFrame::NoFrame);
    mPaletteArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mPaletteArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The palette's size is set by ResizeRosterControls, so the scroll area must not stretch it to
    // its own.
    mPaletteArea->setWidgetResizable(false);
    // Its buttons take the focus, the area itself is no stop of its own.
    mPaletteArea->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    mPalette = new QWidget;
    mPalette->setObjectName(QStringLiteral("Palette"));
    mPaletteArea->setWidget(mPalette);
    // One row high for now; the real height depends on the number of shifts and is worked out in
    // ResizeRosterControls.
    mPaletteArea->setGeometry(inPanel(20, kPaletteTop, kPanelWidth, kButtonHeight));
    mNoShifts = new QLabel(kNoShiftsText, mPalette);
    mNoShifts->setObjectName(QStringLiteral("lbl_NoShifts"));
    mNoShifts->hide();
    // One button and one canvas are made up front. connectControls takes the front button without
    // testing for an empty list, and the layout uses one index for both lists, so buttons and
    // canvases must be added in pairs.
    auto* first = new Roster::ShiftBevelButton(mPalette);
    first->setObjectName(QStringLiteral("bb_Shift"));
    first->setFont(smallFont(font()));
    mShiftButtons.push_back(first);
    auto* firstCanvas = new Roster::ShiftStatsCanvas(mPalette);
    firstCanvas->setObjectName(QStringLiteral("sc_Shift"));
    mShiftCanvases.push_back(firstCanvas);

    mResetTerm = new QPushButton(QStringLiteral("Reset Term"), tools);
    mResetTerm->setObjectName(QStringLiteral("btn_resetTerm"));
    mResetTerm->setGeometry(inPanel(20, 457, 86, 20));
    mColumnWidthLabel = label(tools, QStringLiteral("lbl_ColumnWidth"), QStringLiteral("Col Width"),
                              inPanel(28, 487, 68, 20));
    mColumnWidth = new QSlider(Qt::Horizontal, tools);
    mColumnWidth->setObjectName(QStringLiteral("sl_ColumnWidth"));
    mColumnWidth->setGeometry(inPanel(102, 487, 100, 23));
    mColumnWidth->setRange(40, 80);
    // Set before connectControls runs, so the starting value does not call the slider's handler.
    mColumnWidth->setValue(kDefaultColumnWidth);
    mColumnWidth->setSingleStep(1);
    mColumnWidth->setPageStep(5);
    mColumnWidth->setTracking(true);
    mColumnWidth->setAccessibleName(QStringLiteral("Col Width"));
    mAllocationTypeLabel->setBuddy(mAllocationType);
    mRuleValidationLabel->setBuddy(mRuleValidation);
    mShiftSelectionLabel->setBuddy(mPaletteArea);

    // Validation view.
    mExitValidation = new QPushButton(QStringLiteral("Exit Validation"), validation);
    mExitValidation->setObjectName(QStringLiteral("btn_ExitValidation"));
    mExitValidation->setGeometry(inPanel(36, 94, 106, 20));
    // Inside a dialog Qt would let Enter press an auto-default button; this one is to be pressed
    // on purpose.
    mExitValidation->setAutoDefault(false);
    mExitValidation->setDefault(false);

    mControls->setCurrentIndex(0);
}

void cc_Rosters::orderTabs()
{
    // The layout's Tab order, not the order the controls were made in; the
    // panel shows one of its pages at a time, and Tab passes hidden controls.
    std::vector<QWidget*> chain{mTerm, mSelectAll, mParticipants};
    // The palette buttons come right after the participants. Buttons added to the list later get
    // their place only when this method runs again.
    chain.insert(chain.end(), mShiftButtons.begin(), mShiftButtons.end());
    chain.insert(chain.end(), {mAllocationType, mRuleValidation, mHelp, mResetTerm, mColumnWidth, mExitValidation,
                               mRoster, mValidate});
    // Each call links only one pair, so the pairs must overlap: A to B, then B to C.
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Makes the roster grid and the five grids around it. The positions match the design size; all but
// the column origins are worked out again by ResizeRosterControls. The order of creation also sets
// which widget lies on top where two overlap.
void cc_Rosters::createGrids()
{
    const QFont gridFont = smallFont(font());
    auto* eater = new ClickEater(this);
    // Common set-up of the header grids. As a generic lambda it returns the grid with its own
    // type, so each result can go straight into its member.
    auto header = [&](auto* grid, const QString& name, const QRect& r) {
        grid->setObjectName(name);
        grid->setFont(gridFont);
        grid->setGeometry(r);
        grid->setFocusPolicy(Qt::NoFocus);
        // Installed on the viewport, since that is the widget of a scrolling view that receives
        // the mouse events.
        grid->viewport()->installEventFilter(eater);
        return grid;
    };
    mRegistrarFields = header(new RosterHeaderListBox(this), QStringLiteral("lb_RegistrarFields"), QRect(221, 51, 100, 47));
    mRegistrarFields->setColumnCount(1);
    mRegistrarFields->addRow({QStringLiteral("Surname")});
    mRegistrarFields->addRow({QStringLiteral("First Name")});
    mRegistrarFields->addRow({QStringLiteral("Year")});
    mRegistrarFields->setColumnAlignment(0, Qt::AlignRight);
    mRegistrarFields->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mRegistrarFields->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    mRegistrars = header(new RosterHeaderListBox(this), QStringLiteral("lb_Registrars"), QRect(321, 51, 759, 47));
    mRegistrars->setColumnCount(1);
    mRegistrars->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on to match the roster grid's own vertical bar: both viewports are then equally wide,
    // and columns and sideways scroll range stay aligned.
    mRegistrars->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    mRoster = new RosterListBox(this);
    mRoster->setObjectName(QStringLiteral("lb_Roster"));
    mRoster->setFont(gridFont);
    // The height of 274 is provisional; stacking moves the grid up to the lower edge of the
    // statistics header.
    mRoster->setGeometry(321, 274, 759, 276);
    mRoster->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mRoster->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    mHeaderFields = header(new RosterHeaderStatisticsListBox(this), QStringLiteral("lb_HeaderFields"),
                           QRect(221, 98, 100, 82));
    mHeaderFields->setColumnCount(1);
    mHeaderFields->setColumnAlignment(0, Qt::AlignRight);
    mHeaderFields->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mHeaderFields->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    mHeader = header(new RosterHeaderStatisticsListBox(this), QStringLiteral("lb_Header"), QRect(321, 98, 759, 82));
    mHeader->setColumnCount(1);
    mHeader->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown for the same reason as in mRegistrars, to keep the viewport as wide as the roster's.
    mHeader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    mDates = header(new RosterHeaderDatesListBox(this), QStringLiteral("lb_Dates"), QRect(221, 274, 100, 276));
    // Its counterpart is the roster grid's horizontal bar. With both shown the viewports are
    // equally high, so each date stays beside its row down to the last one.
    mDates->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mDates->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Named for a screen reader by what each shows.
    mRegistrarFields->setAccessibleName(QStringLiteral("Registrar fields"));
    mRegistrars->setAccessibleName(QStringLiteral("Registrars"));
    mRoster->setAccessibleName(QStringLiteral("Roster"));
    mHeaderFields->setAccessibleName(QStringLiteral("Shifts"));
    mHeader->setAccessibleName(QStringLiteral("Shift statistics"));
    mDates->setAccessibleName(QStringLiteral("Dates"));
}

// Ties each signal to its handler. The handlers run inside guard because Qt does not support an
// exception leaving a slot. Call it once only: a second call would connect everything twice and
// run each handler two times per signal.
void cc_Rosters::connectControls()
{
    using Platform::guard;
    connect(mTerm, &ProgramPopupMenu::ChangeTriggered, this, [this] { guard([&] { pum_Term_ChangeTriggered(); }); });
    connect(mAction, &QToolButton::clicked, this, [this] { guard([&] { btn_Action_Action(); }); });
    connect(mExportMenu, &QMenu::triggered, this,
            [this](QAction* item) { guard([&] { btn_Action_MenuSelected(item->text()); }); });
    connect(mSelectAll, &ProgramCheckBox::Action, this, [this] { guard([&] { chk_SelectAll_Action(); }); });
    connect(mAllocationType, &SegmentedButton::pressed, this,
            [this](int i) { guard([&] { sb_AllocationType_Pressed(i); }); });
    connect(mRuleValidation, &SegmentedButton::pressed, this,
            [this](int i) { guard([&] { sb_RuleValidation_Pressed(i); }); });
    connect(mExitValidation, &QPushButton::clicked, this, [this] { guard([&] { btn_ExitValidation_Action(); }); });
    connect(mHelp, &QToolButton::clicked, this, [this] { guard([&] { bb_Help_Action(); }); });
    connect(mParticipants, &Platform::ListBox::cellAction, this,
            [this](int row, int column) { guard([&] { lb_Participants_CellAction(row, column); }); });
    connect(mResetTerm, &QPushButton::clicked, this, [this] { guard([&] { btn_resetTerm_Action(); }); });
    connect(mColumnWidth, &QSlider::valueChanged, this, [this] { guard([&] { sl_ColumnWidth_ValueChanged(); }); });
    // The painter is usable only while the signal is being sent, so this has to stay a direct
    // connection.
    connect(mRegistrars, &RosterHeaderListBox::CellBackgroundPaint, this,
            [this](QPainter* g, int row, int column) { lb_Registrars_CellBackgroundPaint(g, row, column); });
    connect(mRoster, &RosterListBox::ShiftsAssigned, this,
            [this](const std::vector<std::int64_t>& ids) { guard([&] { lb_Roster_ShiftsChanged(ids); }); });
    connect(mRoster, &RosterListBox::ShiftsCleared, this,
            [this](const std::vector<std::int64_t>& ids) { guard([&] { lb_Roster_ShiftsChanged(ids); }); });
    // A drag or release in select mode changes what Cut and Copy can do.
    connect(mRoster, &RosterListBox::MouseUp, this, [this] { guard([&] { Event_EnableMenuItems(); }); });
    connect(mRoster, &RosterListBox::MouseDrag, this, [this] { guard([&] { Event_EnableMenuItems(); }); });
    connect(mModifierTimer, &ModifierKeyTimer::ShiftKeyDown, this,
            [this] { guard([&] { RosterModifierKeyTimer_ShiftKeyDown(); }); });
    connect(mModifierTimer, &ModifierKeyTimer::ShiftKeyUp, this,
            [this] { guard([&] { RosterModifierKeyTimer_ShiftKeyUp(); }); });
    // Releasing Ctrl or Command ends in the same handler as releasing Shift, whereas pressing them
    // has a handler for each.
    connect(mModifierTimer, &ModifierKeyTimer::CtlCmdKeyUp, this,
            [this] { guard([&] { RosterModifierKeyTimer_ShiftKeyUp(); }); });
    connect(mModifierTimer, &ModifierKeyTimer::CtlCmdKeyDown, this,
            [this] { guard([&] { RosterModifierKeyTimer_CtlCmdKeyDown(); }); });
    connect(mValidate, &QToolButton::clicked, this, [this] { guard([&] { btn_Validate_Action(); }); });
    // clicked does not say which button sent it, so the pointer is captured. This serves the first
    // button only; further ones need a connection of their own.
    connect(mShiftButtons.front(), &QAbstractButton::clicked, this,
            [this, b = mShiftButtons.front()] { guard([&] { bb_Shift_Action(b); }); });
    // Runs inside the grid's own guarded handler, after the user was told.
    mRoster->setStoredRosterReloader([this] { showStoredRoster(); });

    mParticipants->Open();
    // The narrow first column, 20 wide under a blank caption, carries the check boxes.
    mParticipants->setColumnType(0, Platform::ListBoxColumnType::CheckBox);
    // Started last, so the first tick finds the controls made and the handlers connected.
    mModifierTimer->start();
}

// Puts the page's key filter on a widget unless it is one of four controls that use keys
// themselves, or lies inside one. The inside test matters because a list's viewport and scroll
// bars are widgets too.
void cc_Rosters::watchKeys(QWidget* w)
{
    // The term list, the slider and the participant list keep their own keys.
    for (QWidget* own : {static_cast<QWidget*>(mTerm), static_cast<QWidget*>(mColumnWidth),
                         static_cast<QWidget*>(mParticipants), static_cast<QWidget*>(mSelectAll)})
        if (own && (w == own || own->isAncestorOf(w)))
            return;
    // Calling this again for the same widget does not double the filter, as Qt drops the earlier
    // entry first.
    w->installEventFilter(this);
}

// ---------------------------------------------------------------- geometry

void cc_Rosters::StackControls(QWidget* upper, QWidget* lower)
{
    // Only the vertical place changes. The upper control must already have its final y and height,
    // so chains are stacked from the top down.
    lower->move(lower->x(), upper->y() + upper->height());
}

void cc_Rosters::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Platform::guard([&] { ResizeRosterControls(); });
}

// Lays out the page for its present size. The order counts: anchors first, then the grids from top
// to bottom, then the tool panel, whose height the anchors have just set. Run it again whenever
// the number of shown shifts or a header's height changes, not only after a resize.
void cc_Rosters::ResizeRosterControls()
{
    mAnchors.apply(size());
    const int pageHeight = height();
    // A page 1100 wide gives 1100 - 321 - 20 = 759. On a page narrower than the margins the width
    // stops at 0 and does not turn negative.
    const int rightWidth = std::max(0, width() - kRightColumnX - kRightMargin);

    mRegistrarFields->setGeometry(kLeftColumnX, 51, kLeftColumnWidth, mRegistrarFields->height());
    mRegistrars->setGeometry(kRightColumnX, 51, rightWidth, mRegistrars->height());
    mHeader->resize(rightWidth, mHeader->height());
    // With the names at 51 and 47 high, the statistics go to 98; at 82 high they end at 180, where
    // the roster grid then starts.
    StackControls(mRegistrars, mHeader);
    StackControls(mRegistrarFields, mHeaderFields);
    mRoster->resize(rightWidth, mRoster->height());
    StackControls(mHeader, mRoster);
    StackControls(mHeaderFields, mDates);
    // Measured from the y that stacking has just set, so this cannot move above the StackControls
    // calls. Dates and roster both end 20 above the page's bottom edge.
    mDates->resize(kLeftColumnWidth, std::max(0, pageHeight - mDates->y() - kGridBottomMargin));
    mRoster->resize(rightWidth, std::max(0, pageHeight - mRoster->y() - kGridBottomMargin));

    // The tool panel's own controls, in its coordinates.
    const int panelHeight = mControls->height();
    const QRect list = inPanel(20, 126, 182, 0);
    // A panel 446 high leaves 446 - 42 = 404 for the list.
    mParticipants->setGeometry(list.x(), list.y(), kPanelWidth, std::max(0, panelHeight - list.y()));

    // The bound is the last shown index, so 2 means three shifts and -1 means none. Clamping to
    // paletteCount() keeps the count within the buttons that exist.
    const int shown = static_cast<int>(std::clamp<std::int64_t>(mShiftButtonUbound + 1, 0, paletteCount()));
    // The gap after the last row is taken off again: three shifts need 3 * 27 - 5 = 76. Without
    // shifts one row is kept for the notice.
    const int contentHeight = shown == 0 ? kButtonHeight : shown * kPaletteStep - (kPaletteStep - kButtonHeight);
    const int paletteTop = kPaletteTop - kPanelOrigin.y();
    // Reset button 10 below the palette, slider 20 below the reset button.
    const int below = 10 + mResetTerm->height() + 20 + mColumnWidth->height();
    // What is left for the palette once the controls below it have their space. A panel 446 high
    // with a 20 high button and a 23 high slider gives 446 - 119 - 73 = 254, enough for nine
    // shifts; the tenth makes it scroll.
    const int room = std::max(0, panelHeight - paletteTop - below);
    const int areaHeight = std::min(contentHeight, room);
    const bool scrolls = contentHeight > areaHeight;
    // Room for the scroll bar is taken off only when it is needed. Its size hint is used because
    // the bar itself may not be laid out yet.
    const int contentWidth = kPanelWidth - (scrolls ? mPaletteArea->verticalScrollBar()->sizeHint().width() : 0);
    mPaletteArea->setGeometry(0, paletteTop, kPanelWidth, areaHeight);
    mPalette->resize(contentWidth, contentHeight);
    mNoShifts->setGeometry(0, 0, contentWidth, kButtonHeight);
    // Places all buttons made, not just those counted as shown; row i sits at i * 27 either way.
    // Showing and hiding them is not done here.
    for (int i = 0; i < paletteCount(); ++i) {
        const int y = i * kPaletteStep;
        // At the full width of 182 the button gets 135, then comes a gap of 1 and the canvas from
        // 136 to the edge. A scroll bar narrows the button, not the canvas.
        mShiftButtons[static_cast<size_t>(i)]->setGeometry(0, y, contentWidth - kCanvasWidth - 1, kButtonHeight);
        mShiftCanvases[static_cast<size_t>(i)]->setGeometry(contentWidth - kCanvasWidth, y, kCanvasWidth, kButtonHeight);
    }
    // Follows the visible height, not the content's, so the button moves up with few shifts and
    // stops once the palette scrolls. With three shifts: 119 + 76 + 10 = 205.
    const int resetTop = paletteTop + areaHeight + 10;
    mResetTerm->move(mResetTerm->x(), resetTop);
    const int sliderTop = resetTop + mResetTerm->height() + 20;
    mColumnWidth->move(mColumnWidth->x(), sliderTop);
    mColumnWidthLabel->move(mColumnWidthLabel->x(), sliderTop);
    // Comes after the anchors, which place both labels this call adjusts.
    placeTitle();
}

void cc_Rosters::placeTitle()
{
    // A title with its dates is wider than its design width in most fonts:
    // the participant summary moves right instead of covering it.
    const QRect title = mTitleTerm->geometry();
    const int wanted = mTitleTerm->fontMetrics().horizontalAdvance(mTitleTerm->text()) + 4;
    // Never narrower than the design width of 217, so a short title leaves the labels where they
    // were.
    const int width = std::max(217, wanted);
    mTitleTerm->resize(width, title.height());
    const QRect numbers = mParticipantNumbers->geometry();
    // At the design width 221 + 217 + 12 is exactly 450. A title 300 wide pushes the summary to
    // 533.
    mParticipantNumbers->move(std::max(450, title.x() + width + 12), numbers.y());
}

// ---------------------------------------------------------------- keys

void cc_Rosters::keyPressEvent(QKeyEvent* event)
{
    // Stays false if the handler gives no answer, and the key then takes Qt's usual way. Keys
    // arrive here when the page itself has the focus or when a child control has left them
    // unhandled.
    bool used = false;
    Platform::guard([&] { used = Event_KeyDown(event->key()); });
    if (used)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Sees the events of the watched controls before they do, which lets plain keys drive the page
// while a button or the grid has the focus.
bool cc_Rosters::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only plain keys: Ctrl+arrows and the like stay the control's.
        if ((key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
            bool used = false;
            Platform::guard([&] { used = Event_KeyDown(key->key()); });
            // True ends the event here, so a key the page used does not also act on the focused
            // control. An unused key goes on to that control.
            if (used)
                return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        // Key releases are only logged and then passed on.
        qCDebug(lcRoster) << "roster page key up:" << static_cast<QKeyEvent*>(event)->text();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cc_Rosters
