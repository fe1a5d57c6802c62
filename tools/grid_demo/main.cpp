// grid_demo [--screenshot file.png]: the roster grid on the generated sample
// term. Pick a shift and a mode; hover to see the block, click to assign.
#include "core/Module_Database.h"
#include "platform/Services.h"
#include "platform/widgets/QtServices.h"
#include "roster/grid/RosterListBox.h"
#include "tools/support/SampleTerm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace Roster;

namespace {

// Shows a generated term in the roster grid, for use by hand or as a picture. The sample is loaded
// once the application object exists and before the window is built, because the shift list and
// the grid are filled from the current term. A slot step of 2 offers the shifts at even indexes to
// registrars and leaves the odd ones free, and main relies on that when it picks its starting
// shift. With a screenshot name, main sends one mouse move, saves the window and exits instead of
// entering the event loop.
void loadSampleTerm()
{
    SampleTerm::FillOptions options;
    options.slotStep = 2;
    options.checkRules = true;
    SampleTerm::loadFilledLargeTerm(options);
}

} // namespace

int main(int argc, char** argv)
{
    Platform::GuardedApplication app(argc, argv);
    Platform::installQtServices();
    QString screenshot;
    // Stops one short of the end so that argv[i + 1] exists: a --screenshot with no name after it
    // is ignored and the window opens as usual. If the option is repeated, the last name counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--screenshot"))
            screenshot = QString::fromLocal8Bit(argv[i + 1]);

    loadSampleTerm();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Roster grid"));
    auto* layout = new QVBoxLayout(&window);
    auto* controls = new QHBoxLayout;
    auto* shifts = new QComboBox;
    // Items go in with the order of CurrentTermShifts(), so a shift's index there is also its
    // index in this list. The ID travels as item data for chooseShift to read back.
    for (const auto& record : CurrentTermShifts())
        shifts->addItem(record->Name + QStringLiteral(" (") + record->ShortName + QStringLiteral(")"),
                        static_cast<qlonglong>(record->Shift_ID));
    auto* modes = new QComboBox;
    // The index of an item is cast straight to RosterListBox::Modes below, so these must stay in
    // the order of that enum.
    modes->addItems({QStringLiteral("Assign"), QStringLiteral("Clear"), QStringLiteral("Select"),
                     QStringLiteral("Validation"), QStringLiteral("Leave")});
    auto* undo = new QPushButton(QStringLiteral("Undo"));
    auto* status = new QLabel;
    controls->addWidget(shifts);
    controls->addWidget(modes);
    controls->addWidget(undo);
    controls->addWidget(status, 1);
    layout->addLayout(controls);
    auto* grid = new RosterListBox;
    layout->addWidget(grid, 1);

    grid->InitializeDailyRoster();
    auto chooseShift = [grid, shifts] {
        grid->SetActiveShift(Shift(shifts->currentData().toLongLong()));
        grid->RecalculateHighlights();
    };
    QObject::connect(shifts, &QComboBox::currentIndexChanged, grid, chooseShift);
    QObject::connect(modes, &QComboBox::currentIndexChanged, grid,
                     [grid](int i) { grid->setMode(static_cast<RosterListBox::Modes>(i)); });
    QObject::connect(undo, &QPushButton::clicked, grid, [grid] { Platform::guard([&] { grid->EditUndoHandler(); }); });
    auto report = [status](const char* what) {
        // This lambda outlives the call that makes it, so it copies the label pointer and the text
        // pointer. The text must be a literal or something else that lives as long as the
        // connection.
        return [status, what](const std::vector<std::int64_t>& ids) {
            status->setText(QStringLiteral("%1: %2 shift id(s)").arg(QLatin1String(what)).arg(ids.size()));
        };
    };
    QObject::connect(grid, &RosterListBox::ShiftsAssigned, status, report("assigned"));
    QObject::connect(grid, &RosterListBox::ShiftsCleared, status, report("cleared"));
    // Start on the longest block of the shifts left free above.
    int longest = 1;
    // Looks at odd indexes only, the ones the sample fill skipped. The comparison is strict, so
    // among equally long shifts the first wins: durations of 4, 8 and 8 at indexes 1, 3 and 5 give
    // 3.
    for (int i = 1; i < static_cast<int>(CurrentTermShifts().size()); i += 2)
        if (CurrentTermShifts()[static_cast<size_t>(i)]->Duration > CurrentTermShifts()[static_cast<size_t>(longest)]->Duration)
            longest = i;
    const QSignalBlocker quiet(shifts);
    shifts->setCurrentIndex(longest);
    chooseShift();

    window.resize(1100, 760);
    window.show();
    if (screenshot.isEmpty())
        return app.exec();

    // Hover a cell the real way, then render the window.
    QCoreApplication::processEvents();
    // The pending events had to be handled first, since cellRect depends on the layout the shown
    // window has been given.
    const QPoint at = grid->cellRect(17, 6).center();
    QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The viewport, not the grid itself, receives mouse events in a Qt scroll area, and the
    // position is in its coordinates. sendEvent returns after the move is handled, and the next
    // call lets queued repaints run before the grab.
    QCoreApplication::sendEvent(grid->viewport(), &move);
    QCoreApplication::processEvents();
    const bool saved = window.grab().save(screenshot);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(screenshot));
    return saved ? 0 : 1;
}
