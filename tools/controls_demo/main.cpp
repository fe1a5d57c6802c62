// A page-sized window with the reusable controls, for trying them by hand.
// With a file name argument it renders the window (and an open date picker)
// into that PNG and exits.
#include "controls/CalendarChooserButton.h"
#include "controls/EditableListBox.h"
#include "controls/ProgramCheckBox.h"
#include "controls/ProgramComboBox.h"
#include "controls/ProgramPopupMenu.h"
#include "controls/ProgramTextField.h"
#include "controls/win_DatePicker.h"
#include "platform/widgets/QtServices.h"

#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

// Builds a fixed layout of controls with sample values, every one a child of the page, so the
// page's destruction frees them. The page is declared after the application object and is
// therefore destroyed before it. Without an argument the program stays in the event loop until it
// is closed. With one, two nested timers open the date picker, paint it and the page into one
// image, save that and quit the loop.
int main(int argc, char** argv)
{
    Platform::GuardedApplication app(argc, argv);
    Platform::installQtServices();

    QWidget page;
    page.resize(1100, 550);
    page.setWindowTitle(QStringLiteral("Controls"));

    auto* list = new EditableListBox(&page);
    list->setGeometry(20, 20, 600, 400);
    list->setColumnCount(4);
    list->setColumnWidths(QStringLiteral("*,120,60,30"));
    // One comma-separated field for each of the four columns, as in the widths above: the first
    // two are empty, the third is Edit and the fourth trash. A change to the column count means
    // changing both strings and the rows below.
    list->BuiltInButtonColumns = QStringLiteral(",,Edit,trash");
    list->ConfirmTrash = true;
    list->SetBuiltInButtons();
    const QStringList names{"Ada Byron", "Grace Hopper", "Alan Turing", "Edsger Dijkstra", "Barbara Liskov"};
    // One arg() call fills both %1 places, so i = 0 gives "1 (BTY1)". The last two columns get
    // empty text because the built-in buttons are named for them.
    for (int i = 0; i < names.size(); ++i)
        list->addRow({names[i], QStringLiteral("%1 (BTY%1)").arg(i % 5 + 1), QString(), QString()});

    auto* name = new ProgramTextField(&page);
    name->setGeometry(650, 20, 200, 24);
    name->SetValueOnly(QStringLiteral("Night cover"));
    auto* all = new ProgramCheckBox(QStringLiteral("All levels"), &page);
    all->setGeometry(650, 60, 200, 24);
    all->SetValueOnly(true);
    auto* kind = new ProgramPopupMenu(&page);
    kind->setGeometry(650, 100, 200, 24);
    for (const char* k : {"Weekday", "Weekend", "Public Holiday", "Night Shift", "Day Session (non-OT)"})
        kind->AddRow(QString::fromLatin1(k));
    kind->SetListIndexOnly(3);
    auto* leave = new ProgramComboBox(&page);
    leave->setGeometry(650, 140, 200, 24);
    leave->AddRow(QStringLiteral("Annual"));
    leave->AddRow(QStringLiteral("Conference"));
    leave->SetTextOnly(QStringLiteral("Conference"));
    auto* date = new ProgramTextField(&page);
    date->setGeometry(650, 180, 160, 24);
    date->SetDateValueOnly(QDate(2026, 3, 16));
    auto* chooser = new CalendarChooserButton(&page);
    chooser->setGeometry(815, 180, 24, 24);
    QObject::connect(chooser, &CalendarChooserButton::ReceivedDate, date,
                     [date](const QDate& d) { date->SetDateValue(d); });

    page.show();
    if (argc < 2)
        return QApplication::exec();

    const QString file = QString::fromLocal8Bit(argv[1]);
    // The timers fire only once exec() below is running. Capturing by reference is sound because
    // main's frame, which holds page, chooser and file, lasts until exec() returns.
    QTimer::singleShot(100, [&] {
        chooser->SetupDatePicker(QDate(2026, 3, 16), false);
        // The second wait gives the event loop time to show and lay out the picker before it is
        // grabbed.
        QTimer::singleShot(100, [&] {
            QImage shot = page.grab().toImage();
            if (auto* picker = chooser->DatePicker()) {
                QPainter p(&shot);
                // Turns the picker's top left corner into page coordinates by way of the screen,
                // which works whether or not the picker is a window of its own. Parts that reach
                // past the page's edge are clipped from the picture.
                const QPoint at = page.mapFromGlobal(picker->mapToGlobal(QPoint(0, 0)));
                p.drawPixmap(at, picker->grab());
            }
            shot.save(file);
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
