/*
 * Runs an editor page for rules about combining shifts, showing one kind of rule at a time. The
 * kind pop-up decides which rows are read, how the list is laid out and which fields the form
 * shows. RefreshListbox() decodes the stored rows into mSourceDict and tags each list row with its
 * database key; a selection turns that tag into mSelectedID, from which RefreshSingleSelection()
 * fills the form. Adding, saving and deleting go through RecordEditorPage::WriteDocument() and,
 * once that succeeds, rebuild the list from the table. Opened() has to run first, because it gives
 * the pop-ups their rows.
 */
#include "editors/cc_ShiftRules.h"

#include "core/Module_Database.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/CaptionHeaderView.h"
#include "editors/RecordEditorPage.h"
#include "editors/ShownNames.h"
#include "platform/Services.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ShownText.h"
#include "roster/model/Roster.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

namespace cc_ShiftRules {

using ShiftRuleRecord::Kind;

const QString cc_ShiftRules::kFillAllFields = QStringLiteral("Please fill in all fields");
const QString cc_ShiftRules::kSelectTwoFields = QStringLiteral("Please select at least 2 fields");
// Three marks for three cases: a rule of which nothing can be shown, an id that no longer has a
// shift, and a single field that is lost in a rule otherwise partly legible.
const QString cc_ShiftRules::kUnreadableRule = QStringLiteral("(unreadable rule)");
const QString cc_ShiftRules::kMissingShift = QStringLiteral("(missing shift)");
const QString cc_ShiftRules::kUnreadableValue = QStringLiteral("(unreadable)");

namespace {

// The three parts describe the same columns and must agree in number. For AllowTogether there are
// four headers, four widths in "50,*,*,20", and three commas in ",,,trash", which leave three
// empty slots and put the trash button in the fourth column.
struct KindLayout {
    QStringList headers;
    QString widths;
    QString buttons;
};

KindLayout layoutFor(Kind kind)
{
    switch (kind) {
    case Kind::AllowTogether:
        return {{QStringLiteral("Rule No"), QStringLiteral("Shift 1"), QStringLiteral("Shift 2"), QStringLiteral(" ")},
                QStringLiteral("50,*,*,20"),
                QStringLiteral(",,,trash")};
    case Kind::EquivalentShifts:
        return {{QStringLiteral("Rule No"), QStringLiteral("W/day"), QStringLiteral("W/end"), QStringLiteral("Pub Hol"),
                 QStringLiteral(" ")},
                QStringLiteral("50,*,*,*,20"),
                QStringLiteral(",,,,trash")};
    // An unknown kind shares the five-column layout, which fits RefreshListbox(): it adds the
    // extra value cell for any kind but AllowTogether.
    case Kind::MinSumLevel:
    case Kind::Unknown:
        break;
    }
    return {{QStringLiteral("Rule No"), QStringLiteral("Shift 1"), QStringLiteral("Shift 2"),
             QStringLiteral("Min Combined Years"), QStringLiteral(" ")},
            QStringLiteral("50,*,*,120,20"),
            QStringLiteral(",,,,trash")};
}

bool chosen(const ProgramPopupMenu* menu)
{
    return menu->currentIndex() > -1;
}

// Call this only when chosen() is true; with nothing picked the index is -1 and there is no row
// whose tag could be read. SaveRecord() checks before each use, and optionalTag() does so itself.
std::int64_t chosenTag(const ProgramPopupMenu* menu)
{
    return menu->RowTag(menu->currentIndex()).toLongLong();
}

// Keeps "nothing picked" apart from a real id, which the equivalent-shifts encoder needs because
// one of its three fields may stay open.
std::optional<std::int64_t> optionalTag(const ProgramPopupMenu* menu)
{
    if (!chosen(menu))
        return std::nullopt;
    return chosenTag(menu);
}

// std::int64_t is long on some platforms and long long on others, whereas qint64 is long long.
// Naming the type gives numeric tags one QVariant type, both when they are stored and when
// SelectRowTagValue() looks for them.
QVariant tagOf(std::int64_t value)
{
    return QVariant::fromValue<qint64>(value);
}

} // namespace

cc_ShiftRules::cc_ShiftRules(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cc_ShiftRules"));
    // The rectangles below are given for this page size. mAnchors takes each one with the edges it
    // is tied to, and resizeEvent() passes it the new size, so a control placed without mAnchors
    // would not follow the page.
    resize(kPageWidth, kPageHeight);

    auto label = [&](const QString& name, const QString& text, const QRect& r, int edges, bool bold = false) {
        return mAnchors.addLabel(this, name, text, r, edges, bold);
    };
    // The rule fields are created disabled and only the kind pop-up enabled; ToggleControls()
    // opens the others once a rule is selected.
    auto popup = [this](const QString& name, const QRect& rect, int edges, bool enabled) {
        auto* p = new ProgramPopupMenu(this);
        p->setObjectName(name);
        p->setEnabled(enabled);
        mAnchors.add(p, rect, edges);
        return p;
    };
    auto button = [this](const QString& name, const QString& text, const QRect& rect) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        mAnchors.add(b, rect, PageAnchors::Bottom | PageAnchors::Right);
        return b;
    };
    const int topRight = PageAnchors::Top | PageAnchors::Right;
    const int topLeft = PageAnchors::Top | PageAnchors::Left;

    // The same kind as the first row of the pop-up in pum_Type_Open(), so the list already has the
    // matching headers before any rule is read.
    const KindLayout initial = layoutFor(Kind::MinSumLevel);
    mList = new EditableListBox(this);
    mList->setObjectName(QStringLiteral("lb_List"));
    mList->setColumnCount(static_cast<int>(initial.headers.size()));
    mHeader = new CaptionHeaderView(mList);
    mList->setHorizontalHeader(mHeader);
    mHeader->setCaptions(initial.headers);
    mHeader->show();
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mList->BuiltInButtonColumns = initial.buttons;
    mList->ConfirmTrash = true;
    // Names the rule by the number shown in column 0, not by its database key: a rule with key 17
    // that is listed third is called "Rule 3".
    mList->RowName = [this](int row) { return QStringLiteral("Rule ") + mList->cellText(row, 0); };
    mAnchors.add(mList, QRect(20, 74, 482, 424), PageAnchors::All);
    mList->setColumnWidths(initial.widths);
    mList->Open();

    mTitleList = label(QStringLiteral("lbl_TitleList"), QStringLiteral("Shift Rule List"), QRect(20, 20, 130, 20),
                       topLeft, true);
    mTitleSingle = label(QStringLiteral("lbl_TitleSingle"), QStringLiteral("Rule"), QRect(525, 20, 254, 20), topRight, true);
    mLabelShift1 = label(QStringLiteral("lbl_Shift1"), QStringLiteral("Shift 1"), QRect(524, 99, 151, 20), topRight);
    mLabelMinSumLevel = label(QStringLiteral("lbl_MinSumLevel"), QStringLiteral("Minimum Combined Years"),
                              QRect(525, 155, 166, 20), topRight);
    mNew = button(QStringLiteral("btn_New"), QStringLiteral("New"), QRect(422, 510, 80, 20));
    mType = popup(QStringLiteral("pum_Type"), QRect(148, 19, 200, 20), topLeft, true);
    mLabelShift2 = label(QStringLiteral("lbl_Shift2"), QStringLiteral("Shift 2"), QRect(707, 99, 151, 20), topRight);
    mShift1 = popup(QStringLiteral("pum_Shift1"), QRect(525, 123, 170, 20), topRight, false);
    mShift2 = popup(QStringLiteral("pum_Shift2"), QRect(707, 123, 170, 20), topRight, false);
    mMinSumLevel = popup(QStringLiteral("pum_MinSumLevel"), QRect(525, 180, 61, 20), topRight, false);
    mSave = button(QStringLiteral("btn_Save"), QStringLiteral("Save"), QRect(998, 510, 80, 20));
    mExplanation = label(QStringLiteral("lbl_RuleExplanation"), QStringLiteral("Rule Explanation"),
                         QRect(148, 42, 354, 28), topLeft);
    mExplanation->setFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    mExplanation->setWordWrap(true);
    mExplanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mLabelShift3 = label(QStringLiteral("lbl_Shift3"), QStringLiteral("Shift 3"), QRect(889, 99, 151, 20), topRight);
    mShift3 = popup(QStringLiteral("pum_Shift3"), QRect(889, 123, 170, 20), topRight, false);

    // A screen reader names each field by its label, the list by its title.
    mLabelShift1->setBuddy(mShift1);
    mLabelShift2->setBuddy(mShift2);
    mLabelShift3->setBuddy(mShift3);
    mLabelMinSumLevel->setBuddy(mMinSumLevel);
    mList->setAccessibleName(mTitleList->text());
    Platform::addUnseenLabel(mType, QStringLiteral("Rule Type"));

    // Each call puts its second widget directly after its first, so the calls form a chain and
    // their order matters. To insert a field, split the pair around it into two calls.
    setTabOrder(mList, mNew);
    setTabOrder(mNew, mType);
    setTabOrder(mType, mShift1);
    setTabOrder(mShift1, mShift2);
    setTabOrder(mShift2, mMinSumLevel);
    setTabOrder(mMinSumLevel, mSave);
    setTabOrder(mSave, mShift3);

    // Qt does not support exceptions leaving a slot, and code reached from these handlers can
    // throw, as PopulateShiftPUM() does. A new handler should go through Platform::guard() in the
    // same way.
    connect(mList, &EditableListBox::ChangeTriggered, this, [this] { Platform::guard([&] { lb_List_ChangeTriggered(); }); });
    connect(mList, &EditableListBox::ButtonPressed, this, [this](const QString& name, int row, int column) {
        Platform::guard([&] { lb_List_ButtonPressed(name, row, column); });
    });
    connect(mNew, &QPushButton::clicked, this, [this] { Platform::guard([&] { btn_New_Action(); }); });
    connect(mType, &ProgramPopupMenu::ChangeTriggered, this, [this] { Platform::guard([&] { pum_Type_ChangeTriggered(); }); });
    connect(mSave, &QPushButton::clicked, this, [this] { Platform::guard([&] { btn_Save_Action(); }); });
}

cc_ShiftRules::~cc_ShiftRules() = default;

void cc_ShiftRules::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mAnchors.apply(size());
}

void cc_ShiftRules::Opened()
{
    // The pop-ups get their rows before the last rebuild, so the rule it
    // selects finds every pop-up filled.
    Platform::guard([&] {
        pum_MinSumLevel_Open();
        // The shift pop-ups get their rows in pum_Type_ChangeTriggered(), so they depend on a kind
        // being selected here.
        pum_Type_Open();
        RefreshListbox();
    });
}

void cc_ShiftRules::Closing()
{
    // The roster model rebuilds the map from the table on its next read.
    Roster::setMinSumLevelDict(nullptr);
}

// Returns the row's tag, not its caption: "MinSumLevel" rather than "Minimum Seniority".
// kindFromText() understands this text and AddNew() stores it in the Type column, so captions can
// change without touching the data. Empty when no kind is selected.
QString cc_ShiftRules::shownKind() const
{
    const int index = mType->currentIndex();
    return index < 0 ? QString() : mType->RowTag(index).toString();
}

// An id of 0 means no shift and gives an empty cell. The lookup covers shifts of all types, so a
// rule still shows the name of a shift that the pop-ups for its kind would not offer.
Platform::ShownText cc_ShiftRules::shiftName(std::int64_t id) const
{
    if (id == 0)
        return QString();
    const auto shifts = Roster::ShiftDict(Roster::Shift::All);
    if (const auto* record = shifts->find(id))
        return EditorNames::name((*record)->Name);
    // Deleting a shift leaves the rules that name it.
    return kMissingShift;
}

// The row order is a contract with pum_Type_ChangeTriggered(), which switches on the index: 0 is
// MinSumLevel, 1 AllowTogether, 2 EquivalentShifts. Insert a new kind at the end, or change both
// places together.
void cc_ShiftRules::pum_Type_Open()
{
    mType->RemoveAllRows();
    mType->AddRow(QStringLiteral("Minimum Seniority"), QStringLiteral("MinSumLevel"));
    mType->AddRow(QStringLiteral("Allow Together"), QStringLiteral("AllowTogether"));
    // Groups of equivalent shifts are not offered for new rules, but a
    // document that holds some gets their kind, so each can be seen,
    // corrected or deleted; one that cannot be read is named on the Rosters page.
    if (!storedRows(Kind::EquivalentShifts).empty())
        mType->AddRow(QStringLiteral("Equivalent Shifts"), QStringLiteral("EquivalentShifts"));
    mType->setCurrentIndex(0);
}

// The key order fixes the rule numbers and puts the row with the highest key last, where AddNew()
// looks for the rule it has just inserted. With the stored types MinSumLevel, AllowTogether and
// minsumlevel, asking for MinSumLevel returns the first and third rows, listed as 1 and 2.
std::vector<RowSet::Row> cc_ShiftRules::storedRows(ShiftRuleRecord::Kind kind) const
{
    // The kind is matched here as the roster model matches it (letter case
    // ignored), so every rule the roster reads is listed, and numbered as it
    // numbers them.
    const RowSet rows = Module_Database::db().SelectSQL(QStringLiteral("SELECT ") + PrimaryKeyName()
                                                        + QStringLiteral(", Type, Rule FROM ") + TableName()
                                                        + QStringLiteral(" ORDER BY ") + PrimaryKeyName());
    std::vector<RowSet::Row> ofKind;
    for (const auto& row : rows)
        if (ShiftRuleRecord::kindFromText(row.text("Type")) == kind)
            ofKind.push_back(row);
    return ofKind;
}

void cc_ShiftRules::pum_MinSumLevel_Open()
{
    mMinSumLevel->RemoveAllRows();
    // Caption and tag are the same number, from 1 to 10. A stored minimum outside that range has
    // no row here to select.
    for (int n = 1; n <= 10; ++n)
        mMinSumLevel->AddRow(QString::number(n), tagOf(n));
}

void cc_ShiftRules::pum_Type_ChangeTriggered()
{
    auto labels = [this](const QString& a, const QString& b, const QString& c) {
        mLabelShift1->setText(a);
        mLabelShift2->setText(b);
        mLabelShift3->setText(c);
    };
    switch (mType->currentIndex()) {
    // The third shift pop-up is not refilled for this kind or the next, since ToggleControls()
    // hides it for both.
    case 0:
        mExplanation->setText(
            QStringLiteral("Set the minimum sum of years of training for registrars doing simultaneous shifts"));
        labels(QStringLiteral("Shift 1"), QStringLiteral("Shift 2"), QStringLiteral("Shift 3"));
        PopulateShiftPUM(1, Roster::Shift::All);
        PopulateShiftPUM(2, Roster::Shift::All);
        break;
    // The two pop-ups offer different shifts here, the first those of type NonOT and the second
    // weekday shifts, so the order of the pair matters when such a rule is shown again.
    case 1:
        mExplanation->setText(QStringLiteral("Set shifts that a single registrar can be allocated to on the same day"));
        labels(QStringLiteral("Shift 1"), QStringLiteral("Shift 2"), QStringLiteral("Shift 3"));
        PopulateShiftPUM(1, Roster::Shift::NonOT);
        PopulateShiftPUM(2, Roster::Shift::Weekday);
        break;
    case 2:
        mExplanation->setText(QStringLiteral("Group equivalent weekday, weekend and pub hol shifts together"));
        labels(QStringLiteral("Weekday Shift"), QStringLiteral("Weekend Shift"), QStringLiteral("Pub Hol Shift"));
        PopulateShiftPUM(1, Roster::Shift::Weekday);
        PopulateShiftPUM(2, Roster::Shift::Weekend);
        PopulateShiftPUM(3, Roster::Shift::PublicHoliday);
        break;
    default:
        break;
    }
    // Has to follow the filling of the pop-ups: the rebuild selects a rule, and its shifts can be
    // picked in the form only if their rows are already there.
    RefreshListbox();
}

// Fills shift pop-up 1, 2 or 3 with the shifts of the given type, tagged with their ids. Another
// number throws before any rows are removed.
void cc_ShiftRules::PopulateShiftPUM(int popup, std::int64_t types)
{
    ProgramPopupMenu* menu = popup == 1 ? mShift1 : popup == 2 ? mShift2 : popup == 3 ? mShift3 : nullptr;
    if (!menu)
        throw OutOfBoundsException(QStringLiteral("There is no shift pop-up %1.").arg(popup));
    menu->RemoveAllRows();
    // types is a number, so the condition text cannot carry anything else.
    QString condition;
    // Shift::All is tested first, as it would otherwise be compared like an ordinary type. Zero
    // asks for everything except NonOT, and any other number for exactly that type. Each condition
    // ends in a space because ORDER BY is appended straight after it.
    if (types == Roster::Shift::All)
        condition = QStringLiteral("TRUE ");
    else if (types == 0)
        condition = QStringLiteral("Type <> ") + QString::number(Roster::Shift::NonOT) + QStringLiteral(" ");
    else
        condition = QStringLiteral("Type = ") + QString::number(types) + QStringLiteral(" ");
    const RowSet rows = Module_Database::db().SelectSQL(QStringLiteral("SELECT Shift_ID, Name, Type FROM Shifts ")
                                                        + QStringLiteral("WHERE ") + condition
                                                        + QStringLiteral("ORDER BY Type, Name"));
    // The name passes through EditorNames::name() as in shiftName(), so a shift reads the same in
    // the pop-up and in the list.
    for (const auto& row : rows)
        menu->AddRow(EditorNames::name(row.text("Name")), tagOf(row.integer("Shift_ID")));
}

// Rebuilds the list from the table and ends with the last rule selected, whatever was selected
// before. A caller that wants another selection must set it after this call, as the delete handler
// does.
void cc_ShiftRules::RefreshListbox()
{
    // The ordinary removal, so a selection that disappears reaches the form.
    mList->removeAllRows();
    if (mType->currentIndex() < 0)
        return;
    const QString kindText = shownKind();
    const Kind kind = ShiftRuleRecord::kindFromText(kindText);

    const std::vector<RowSet::Row> rows = storedRows(kind);
    mSourceDict = RuleDict();

    const KindLayout layout = layoutFor(kind);
    // Columns, buttons and captions are switched to the kind before rows are added, because the
    // number of cells per row depends on the kind too.
    mList->setColumnCount(static_cast<int>(layout.headers.size()));
    mList->SetBuiltInButtons(layout.buttons);
    mHeader->setCaptions(layout.headers);
    mList->setColumnWidths(layout.widths);

    // Numbers the rules within their kind: keys 4, 9 and 12 appear as 1, 2 and 3. The number is
    // for reading only; the key needed to save or delete travels in the row tag.
    int counter = 1;
    for (const auto& row : rows) {
        const std::int64_t key = row.integer(PrimaryKeyName());
        RuleEntry entry{row.text("Type"), ShiftRuleRecord::decode(kind, row.text("Rule"))};
        const ShiftRuleRecord::Values& v = entry.values;

        QList<Platform::ShownText> cells{QString::number(counter)};
        // Nothing of the rule could be decoded, so placeholders fill the row. With the number that
        // makes three cells for AllowTogether and four for other kinds, one short of the column
        // count, which leaves the trash column without text.
        if (!v.readable && !v.stored.isObject) {
            // Listed all the same, so it can be overwritten or deleted.
            cells << kUnreadableRule << QString();
            if (kind != Kind::AllowTogether)
                cells << QString();
        } else {
            // A spoiled rule shows what can be read of it and marks the rest.
            const bool spoiled = !v.readable;
            // A missing id has two meanings. In a spoiled rule it was lost and is marked; in a
            // readable one it was left open, becomes 0 and gives an empty cell. An id that is
            // present is looked up in either case.
            auto shiftCell = [&](const std::optional<std::int64_t>& id) -> Platform::ShownText {
                if (spoiled && !id)
                    return kUnreadableValue;
                return shiftName(id.value_or(0));
            };
            cells << shiftCell(v.stored.Shift1) << shiftCell(v.stored.Shift2);
            if (kind == Kind::EquivalentShifts)
                cells << shiftCell(v.stored.Shift3);
            else if (kind != Kind::AllowTogether) {
                // A readable rule with no positive minimum shows an empty cell instead of 0, while
                // 7 shows as "7". In a spoiled rule a missing minimum is marked, so the two cases
                // can be told apart.
                if (spoiled && !v.stored.MinSumLevel)
                    cells << kUnreadableValue;
                else
                    cells << (v.MinSumLevel() > 0 ? QString::number(v.MinSumLevel()) : QString());
            }
        }
        const int index = mList->addShownRow(cells);
        mList->setRowTag(index, tagOf(key));
        mSourceDict[key] = entry;
        ++counter;
    }

    // Selecting waits until the tags and mSourceDict are complete, because the selection handler
    // reads the key from the one and the rule from the other.
    mList->setSelectedRow(mList->lastRowIndex());
    // No rule of the kind: no selection change was reported, yet the form
    // must not stay ready to save.
    if (mList->selectedRow() < 0) {
        mSelectedID = -1;
        RefreshSingleSelection();
    }
}

void cc_ShiftRules::lb_List_ChangeTriggered()
{
    const int row = mList->selectedRow();
    // Takes the key from the tag, so mSelectedID stays tied to the database row and not to a list
    // position. -1 stands for no selection.
    mSelectedID = row < 0 ? -1 : mList->rowTag(row).toLongLong();
    RefreshSingleSelection();
}

void cc_ShiftRules::RefreshSingleSelection()
{
    const auto it = mSourceDict.find(mSelectedID);
    // Covers both an empty selection and a key without a decoded rule. The form is then disabled
    // and cleared, so no values of an earlier rule stay on show.
    if (mList->selectedRow() < 0 || it == mSourceDict.end()) {
        ToggleControls(false, true);
        mTitleSingle->setText(QStringLiteral("No Selection"));
        return;
    }
    ToggleControls(true, false);
    const ShiftRuleRecord::Values& v = it->second.values;
    // The kind comes from the rule's own Type, whereas ToggleControls() goes by the pop-up. They
    // agree because RefreshListbox() loads only rows of the kind on show.
    switch (ShiftRuleRecord::kindFromText(it->second.Type)) {
    case Kind::MinSumLevel:
        mTitleSingle->setText(QStringLiteral("Minimum Seniority Rule"));
        mShift1->SelectRowTagValue(tagOf(v.Shift1()));
        mShift2->SelectRowTagValue(tagOf(v.Shift2()));
        mMinSumLevel->SelectRowTagValue(tagOf(v.MinSumLevel()));
        break;
    case Kind::AllowTogether:
        mTitleSingle->setText(QStringLiteral("Allow Together"));
        mShift1->SelectRowTagValue(tagOf(v.Shift1()));
        mShift2->SelectRowTagValue(tagOf(v.Shift2()));
        break;
    case Kind::EquivalentShifts:
        mTitleSingle->setText(QStringLiteral("Equivalent Shifts"));
        mShift1->SelectRowTagValue(tagOf(v.Shift1()));
        mShift2->SelectRowTagValue(tagOf(v.Shift2()));
        mShift3->SelectRowTagValue(tagOf(v.Shift3()));
        break;
    case Kind::Unknown:
        break;
    }
}

// Three separate effects: the shown kind decides which fields are visible, enable opens or locks
// the form, and clear empties it. An unknown kind leaves the visibility as it was.
void cc_ShiftRules::ToggleControls(bool enable, bool clear)
{
    switch (ShiftRuleRecord::kindFromText(shownKind())) {
    case Kind::MinSumLevel:
        mLabelMinSumLevel->setVisible(true);
        mMinSumLevel->setVisible(true);
        mLabelShift3->setVisible(false);
        mShift3->setVisible(false);
        break;
    case Kind::AllowTogether:
        mLabelMinSumLevel->setVisible(false);
        mMinSumLevel->setVisible(false);
        mLabelShift3->setVisible(false);
        mShift3->setVisible(false);
        break;
    case Kind::EquivalentShifts:
        mLabelMinSumLevel->setVisible(false);
        mMinSumLevel->setVisible(false);
        mLabelShift3->setVisible(true);
        mShift3->setVisible(true);
        break;
    case Kind::Unknown:
        break;
    }
    // Hidden pop-ups are switched along with the visible ones, so a field has the right state when
    // a change of kind brings it into view.
    for (QWidget* w : {static_cast<QWidget*>(mMinSumLevel), static_cast<QWidget*>(mShift1),
                       static_cast<QWidget*>(mShift2), static_cast<QWidget*>(mShift3), static_cast<QWidget*>(mSave)})
        w->setEnabled(enable);
    if (clear) {
        for (ProgramPopupMenu* p : {mMinSumLevel, mShift1, mShift2, mShift3})
            p->SetListIndexOnly(-1);
    }
}

// Inserts a row that has a Type but no parameters yet; those are written when SaveRecord() stores
// the form. Without a selected kind nothing is inserted, and after a refused write the list stays
// as it is.
void cc_ShiftRules::AddNew()
{
    const QString kind = shownKind();
    if (kind.isEmpty())
        return;
    const bool inserted = RecordEditorPage::WriteDocument(this, [&] {
        Module_Database::db().ExecuteSQL(
            QStringLiteral("INSERT INTO ") + TableName() + QStringLiteral("(Type) VALUES(?)"), {SqlValue(kind)});
    });
    if (!inserted)
        return;
    RefreshListbox();
    mList->setSelectedRow(mList->lastRowIndex());
}

// Checks the form, encodes it as text for the rule's kind and stores that under the selected key.
// Each check returns before the write, so an incomplete form leaves the stored rule untouched.
// Without a decoded rule for the key nothing happens.
void cc_ShiftRules::SaveRecord()
{
    const std::int64_t key = mSelectedID;
    const auto it = mSourceDict.find(key);
    if (it == mSourceDict.end())
        return;

    QString text;
    switch (ShiftRuleRecord::kindFromText(it->second.Type)) {
    case Kind::MinSumLevel:
        if (!chosen(mShift1) || !chosen(mShift2) || !chosen(mMinSumLevel)) {
            Platform::dialogs().messageBox(kFillAllFields, this);
            return;
        }
        text = ShiftRuleRecord::encodeMinSumLevel(chosenTag(mShift1), chosenTag(mShift2), chosenTag(mMinSumLevel));
        break;
    case Kind::AllowTogether:
        if (!chosen(mShift1) || !chosen(mShift2)) {
            Platform::dialogs().messageBox(kFillAllFields, this);
            return;
        }
        text = ShiftRuleRecord::encodeAllowTogether(chosenTag(mShift1), chosenTag(mShift2));
        break;
    case Kind::EquivalentShifts:
        // Counts the filled fields, as each test adds 0 or 1. A weekday and a public holiday shift
        // give 1 + 0 + 1 = 2 and pass; a weekday shift alone gives 1 and brings up the message,
        // since a group needs two members.
        if (int(chosen(mShift1)) + int(chosen(mShift2)) + int(chosen(mShift3)) < 2) {
            Platform::dialogs().messageBox(kSelectTwoFields, this);
            return;
        }
        text = ShiftRuleRecord::encodeEquivalentShifts(optionalTag(mShift1), optionalTag(mShift2), optionalTag(mShift3));
        break;
    case Kind::Unknown:
        // A kind this page cannot write: its stored parameters are kept.
        return;
    }

    // Refused, the form keeps the user's choices for another try.
    const bool saved = RecordEditorPage::WriteDocument(this, [&] {
        // Replaces the parameters and leaves Type alone, so saving cannot turn a rule into another
        // kind. The text and the key are bound as values; only the fixed table and column names
        // are joined into the statement.
        Module_Database::db().ExecuteSQL(QStringLiteral("UPDATE ") + TableName()
                                             + QStringLiteral(" SET Rule = ? WHERE ") + PrimaryKeyName()
                                             + QStringLiteral(" = ?"),
                                         {SqlValue(text), SqlValue(static_cast<long long>(key))});
    });
    if (!saved)
        return;
    RefreshListbox();
}

void cc_ShiftRules::lb_List_ButtonPressed(const QString& name, int row, int /*column*/)
{
    // A release outside the rows names no rule.
    if (name != QLatin1String("trash") || row < 0 || row >= mList->rowCount())
        return;
    // Reads the key from the row whose button was pressed, which need not be the selected row. It
    // must be taken before the rebuild, which replaces the rows and their tags.
    const std::int64_t key = mList->rowTag(row).toLongLong();
    const bool deleted = RecordEditorPage::WriteDocument(
        this, [&] { RecordEditorPage::DeleteByKey(TableName(), PrimaryKeyName(), key); });
    if (!deleted)
        return;
    RefreshListbox();
    // The rebuild has just selected the last rule, so the selection is dropped afterwards; in the
    // reverse order the form would end up showing a rule the user did not pick.
    mList->setSelectedRow(-1);
}

void cc_ShiftRules::btn_New_Action()
{
    AddNew();
}

// The checks sit in SaveRecord(), not here, so a save started from code meets the same conditions
// as a click.
void cc_ShiftRules::btn_Save_Action()
{
    SaveRecord();
}

} // namespace cc_ShiftRules
