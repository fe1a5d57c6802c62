/*
 * Builds the sample term that the header tests run on and gives them helpers to assign shifts,
 * paint one cell and compare colours. SetUp works in a fixed order: registrars, holidays and
 * shifts go into the document, the term is created and loaded from them, and the roster grid is
 * filled last. The ids returned on the way are kept in regs and shifts, which the lookups by name
 * and the tests rely on.
 */
#include "tests/roster/headers/HeaderFixture.h"

#include <QPainter>

#include <cstdlib>

void HeaderTest::SetUp()
{
    DocumentTest::SetUp();
    // The ids are kept in the order of adding, which is also the column order, so regs[1] is Bravo
    // in column 1.
    regs.push_back(doc.addRegistrar(QStringLiteral("Alpha"), QStringLiteral("Ann"), 3, QStringLiteral("start"),
                                    QStringLiteral("Part-time")));
    regs.push_back(doc.addRegistrar(QStringLiteral("Bravo"), QStringLiteral("Ben"), 1));
    regs.push_back(doc.addRegistrar(QStringLiteral("Charlie"), QStringLiteral("Cat"), 2));
    regs.push_back(doc.addRegistrar(QStringLiteral("Delta"), QStringLiteral("Dan"), 5));
    doc.addHoliday(QStringLiteral("2024-03-13"), QStringLiteral("Midweek Day"));
    doc.addHoliday(QStringLiteral("2024-03-17"), QStringLiteral("Sunday Day"));
    auto add = [&](const char* name, std::int64_t type, std::int64_t start, std::int64_t duration,
                   std::int64_t participants) {
        TestSupport::ShiftSpec s;
        s.name = QString::fromLatin1(name);
        s.shortName = s.name.left(2);
        s.type = type;
        s.blockStartDay = start;
        s.duration = duration;
        s.participants = participants;
        shifts[name] = doc.addShift(s);
    };
    add("Night", 510, 0, 1, 31);
    add("Weekend", 12, 7, 2, 31);
    add("Weekday", 496, 2, 5, 31);
    add("Senior", 510, 0, 1, 24);
    term = doc.addTerm(2024, 1, QStringLiteral("2024-03-04"), QStringLiteral("2024-03-17"));
    Roster::setCurrentTermID(term);
    // A failure here leaves SetUp with grid still null. GoogleTest then skips the test body but
    // still runs TearDown, where resetting an empty pointer does nothing.
    ASSERT_EQ(Roster::InitializeTerm(regs), Roster::InitializeTermResult::Created);
    Roster::LoadCurrentTerm();
    grid = std::make_unique<RosterListBox>();
    grid->InitializeDailyRoster();
}

void HeaderTest::TearDown()
{
    // Reverse order of SetUp: the grid goes while the model it shows still exists, and the
    // document is torn down last.
    grid.reset();
    Roster::ResetModel();
    DocumentTest::TearDown();
}

// The index in the term's shift list is the row. A name that was never added is looked up as id 0,
// because operator[] inserts a zero, and gives -1 if no shift has that id.
int HeaderTest::shiftRow(const char* name)
{
    const auto& termShifts = Roster::CurrentTermShifts();
    for (size_t i = 0; i < termShifts.size(); ++i)
        if (termShifts[i]->Shift_ID == shifts[name])
            return static_cast<int>(i);
    return -1;
}

void HeaderTest::assign(int row, int column, const char* shiftName)
{
    Roster::ActionScope scope;
    grid->AppendShift(row, column, shift(shiftName), Roster::DailyAllocation::AllocationTypes::ByShiftType);
    scope.commit();
}

QImage HeaderTest::paintCell(Platform::ListBox& list, int row, int column, int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before a translucent colour is
    // painted on it.
    img.fill(Qt::white);
    QPainter p(&img);
    list.paintCell(p, row, column, QRect(0, 0, w, h));
    p.end();
    return img;
}

QColor HeaderTest::over(Platform::Color top, const QColor& under)
{
    const QColor c = Platform::toQColor(top);
    const double a = c.alphaF();
    // Blends one channel and rounds to nearest by adding 0.5: a top of 0 over 255 at alpha 0.5
    // gives 127.5 + 0.5 = 128.
    auto mix = [a](int t, int u) { return static_cast<int>(t * a + u * (1.0 - a) + 0.5); };
    return QColor(mix(c.red(), under.red()), mix(c.green(), under.green()), mix(c.blue(), under.blue()));
}

QColor HeaderTest::overWhite(Platform::Color c)
{
    return over(c, QColor(Qt::white));
}

bool HeaderTest::near(const QColor& a, const QColor& b, int tolerance)
{
    // Channels are compared one by one, and a difference equal to the tolerance still counts as
    // near.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

bool HeaderTest::hasColorIn(const QImage& img, const QRect& area, const QColor& c, int tolerance)
{
    // QRect's bottom and right are the last pixels inside it, hence <=. The area must lie within
    // the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(img.pixelColor(x, y), c, tolerance))
                return true;
    return false;
}
