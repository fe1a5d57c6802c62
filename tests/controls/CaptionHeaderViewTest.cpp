/*
 * Checks that the captions set on a column header reach an assistive tool as the accessible names
 * of the list's column headers. Each case builds a five-column list, installs the header, applies
 * one or more caption lists and compares the names read through Qt's accessibility interface with
 * those expected.
 */
#include "controls/EditableListBox.h"
#include "controls/CaptionHeaderView.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

// What an assistive tool reads for the list's column headers, left to right.
QStringList headerNames(QWidget* list)
{
    QStringList names;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    if (!table)
        return names;
    // The table's children include cells as well as headers, so the role decides what is
    // collected.
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* child = table->child(i);
        if (child && child->role() == QAccessible::ColumnHeader)
            names << child->text(QAccessible::Name);
    }
    return names;
}

TEST(CaptionHeaderViewTest, SectionsReadTheirCaptionsToAssistiveTools)
{
    struct Case {
        const char* name;
        QList<QStringList> captionsInTurn; // the last one stands
        QStringList heard;
    };
    const Case cases[] = {
        {"registrar list", {{"Name", "Level", "Transition", "Notes", ""}}, {"Name", "Level", "Transition", "Notes", ""}},
        // A page that relabels its columns leaves none of the old captions behind.
        {"relabelled", {{"Name", "Level", "Transition", "Notes", "x"}, {"Shift", "Partner"}},
         {"Shift", "Partner", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditableListBox list;
        list.setColumnCount(5);
        auto* header = new CaptionHeaderView(&list);
        list.setHorizontalHeader(header);
        // The same header takes the lists in turn: after five captions, setting two must blank
        // sections 2 to 4, not leave "Transition", "Notes" and "x" there.
        for (const QStringList& captions : c.captionsInTurn)
            header->setCaptions(captions);
        header->show();
        list.resize(400, 200);
        list.addRow({"Ng, Ada", "2 (BTY2)", "start", "", ""});
        list.show();
        EXPECT_EQ(headerNames(&list), c.heard);
        EXPECT_EQ(header->caption(1), c.heard[1]);
    }
}

} // namespace
