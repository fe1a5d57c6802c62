#pragma once

#include "roster/grid/RosterListBox.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SampleDocument.h"

#include <QDate>
#include <QPoint>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The grid with its protected parts reachable and the refusal tooltip caught.
class TestGrid : public RosterListBox {
public:
    using RosterListBox::AppendToRosterSnapshots;
    using RosterListBox::clearMarkers;
    using RosterListBox::MarkerHolder;
    using RosterListBox::putMarker;
    using RosterListBox::SelectCells;
    using RosterListBox::setCellSelectColumnEnd;
    using RosterListBox::setCellSelectColumnStart;
    using RosterListBox::setCellSelectRowEnd;
    using RosterListBox::setCellSelectRowStart;
    using RosterListBox::snapshotOf;

    std::vector<std::pair<QPoint, QString>> tooltips;

protected:
    void showRefusalTooltip(const QPoint& globalPos, const QString& text) override
    {
        tooltips.emplace_back(globalPos, text);
    }
};

// Term Monday 2024-03-04 to Friday 2024-03-29 (rows 0-25). Columns: Alpha
// (level 3), Bravo (1), Charlie (2), Delta (5). Holidays Wednesday 03-13 and
// Sunday 03-17; Charlie has annual leave on 03-20.
class GridTest : public TestSupport::DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static int row(const char* sqlDate);
    QDate day(int r) const { return QDate(2024, 3, 4).addDays(r); }
    Roster::Shift shift(const char* name) { return Roster::Shift(shifts[name]); }
    std::shared_ptr<Roster::Registrar> registrar(int column) { return Roster::Reg(QStringLiteral("index"), column); }
    QString stored(const QString& column) const;
    // The column's registrar in the daily roster for the shift that day, or -1.
    int holderColumn(int r, const char* shiftName);

    void show();
    QPoint centre(int r, int c) const { return grid->cellRect(r, c).center(); }
    void hover(int r, int c);
    void click(int r, int c);
    void choose(const char* shiftName) { grid->SetActiveShift(shift(shiftName)); }

    TestSupport::SampleDocument doc;
    std::map<std::string, std::int64_t> shifts;
    std::vector<std::int64_t> regs;
    std::int64_t term = 0;
    std::unique_ptr<TestGrid> grid;

    std::vector<std::vector<std::int64_t>> assigned;
    std::vector<std::vector<std::int64_t>> cleared;
    std::vector<QString> reports;
};
