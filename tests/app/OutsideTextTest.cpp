// Every kind of message, label and tool tip that quotes a text from outside
// (a file name, a name from the document, an answer from a server) shows it
// as typed: never read as markup.
#include "controls/EditableListBox.h"
#include "controls/PageAnchors.h"
#include "core/Module_Database.h"
#include "editors/cc_Registrars.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/QtServices.h"
#include "platform/widgets/ShownText.h"
#include "roster/grid/RosterListBox.h"
#include "roster/model/Records.h"
#include "roster/panel/ShiftBevelButton.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxWait.h"
#include "update/window/MessageLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a user reads of a text on screen, and whether it was taken as plain text.
struct Seen {
    bool plain = false;
    QString read;
};

QString readAsRichText(const QString& text)
{
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

Seen seenOn(const QLabel* label)
{
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return {label->textFormat() == Qt::PlainText, rich ? readAsRichText(label->text()) : label->text()};
}

// A tool tip has no format of its own: Qt reads it as rich text when it looks
// like markup. Shown as plain text, what is read is what is drawn, word
// joiners (which draw as nothing) aside.
Seen seenAsToolTip(const QString& tip)
{
    if (Qt::mightBeRichText(tip))
        return {false, readAsRichText(tip)};
    return {true, QString(tip).remove(QChar(0x2060))};
}

// Shows a real message box through the program's dialog service and reads
// the label `labelName` while it is up.
Seen seenInMessageBox(const std::function<void(Platform::QtDialogService&)>& show, const char* labelName)
{
    Seen seen;
    const auto answer = TestSupport::whenMessageBoxShows([&](QMessageBox* box) {
        if (const auto* label = box->findChild<QLabel*>(QLatin1String(labelName)))
            seen = seenOn(label);
        box->buttons().constFirst()->click();
    });
    Platform::QtDialogService service;
    show(service);
    return seen;
}

class OutsideText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory()); }
    void TearDown() override
    {
        QToolTip::hideText();
        Module_Database::setMainDatabase(nullptr);
    }
};

TEST_F(OutsideText, IsShownAsTypedInEveryKindOfMessage)
{
    QWidget page;
    page.resize(400, 300);
    PageAnchors anchors(QSize(400, 300));

    const struct {
        const char* what;
        std::function<Seen(const QString&)> show;
    } kinds[] = {
        {"a message's text",
         [](const QString& typed) {
             return seenInMessageBox(
                 [&](Platform::QtDialogService& s) {
                     Platform::MessageDialogSpec request;
                     request.message = QStringLiteral("The file ") + typed + QStringLiteral(" could not be saved.");
                     request.explanation = QStringLiteral("Try another name.");
                     s.showMessageDialog(request);
                 },
                 "qt_msgbox_label");
         }},
        {"a message's explanation",
         [](const QString& typed) {
             return seenInMessageBox(
                 [&](Platform::QtDialogService& s) {
                     Platform::MessageDialogSpec request;
                     request.message = QStringLiteral("The document could not be opened.");
                     request.explanation = typed;
                     s.showMessageDialog(request);
                 },
                 "qt_msgbox_informativelabel");
         }},
        {"a plain message box",
         [](const QString& typed) {
             return seenInMessageBox([&](Platform::QtDialogService& s) { s.messageBox(typed); }, "qt_msgbox_label");
         }},
        {"a page's caption",
         [&](const QString& typed) {
             return seenOn(anchors.addLabel(&page, QStringLiteral("lbl_Caption"), typed, QRect(0, 0, 200, 20), 0, false));
         }},
        {"a name on a label",
         [&](const QString& typed) {
             QLabel label(&page);
             Platform::showOn(&label, Platform::ShownText::name(typed));
             return seenOn(&label);
         }},
        {"a registrar's name as the page's title",
         [](const QString& typed) {
             Module_Database::db().ExecuteSQL("INSERT INTO Registrars(LastName, FirstName) VALUES(?, 'Ada')", {typed});
             cc_Registrars::cc_Registrars registrars;
             registrars.show();
             registrars.Opened();
             registrars.lb_Registrars()->setSelectedRow(registrars.lb_Registrars()->rowCount() - 1);
             return seenOn(registrars.lbl_TitleRegistrar());
         }},
        {"a list cell's tool tip",
         [&](const QString& typed) {
             Platform::ListBox list(&page);
             list.setColumnCount(1);
             list.addRow({QStringLiteral("cell")});
             list.setCellToolTip(0, 0, typed);
             const QAbstractItemModel* cells = static_cast<QAbstractItemView&>(list).model();
             return seenAsToolTip(cells->index(0, 0).data(Qt::ToolTipRole).toString());
         }},
        {"a tool tip shown for a control",
         [&](const QString& typed) {
             page.show();
             Platform::showToolTip(page.mapToGlobal(QPoint(10, 10)), Platform::ShownText::name(typed), &page);
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->inherits("QTipLabel"))
                     return seenAsToolTip(static_cast<QLabel*>(w)->text());
             return Seen{};
         }},
        {"the tool tip of a message cut short",
         [&](const QString& typed) {
             Vane::MessageLabel label(&page);
             label.resize(60, 20);
             label.setMessage(typed + QStringLiteral(" was refused by the server, which answered at length."));
             return seenAsToolTip(label.toolTip());
         }},
        {"the tool tip of a shift's button",
         [&](const QString& typed) {
             Roster::ShiftBevelButton button(&page);
             button.resize(60, 32);
             Roster::ShiftRecord shift;
             shift.Name = typed + QStringLiteral(" with a long name");
             button.Initialize(shift);
             return seenAsToolTip(button.toolTip());
         }},
    };

    const QString typed[] = {
        QStringLiteral("<b>x</b>.kvdblite"),
        QStringLiteral("<i>Lee</i>"),
        QStringLiteral("&lt;tag&gt; & co"),
        QStringLiteral("<table><tr><td><table><tr><td>deep"),
    };
    for (const auto& kind : kinds) {
        for (const QString& text : typed) {
            const Seen seen = kind.show(text);
            EXPECT_TRUE(seen.plain) << kind.what << ": " << text.toStdString();
            EXPECT_TRUE(seen.read.contains(text)) << kind.what << ": " << text.toStdString() << " read as "
                                                  << seen.read.toStdString();
        }
    }
}

// Qt's file dialog asks itself before it replaces a file, in a message box
// of its own that quotes the file's name.
TEST_F(OutsideText, IsShownAsTypedInTheSaveDialogsOwnQuestion)
{
    QTemporaryDir folder;
    const QString name = QStringLiteral("<b>x<b> &lt;y&gt;.kvdblite");
    TestSupport::writeFile(folder.filePath(name), "old");
    Seen seen;
    // The dialog is accepted with the name of the file that is there, the
    // question answered No, and the dialog, shown again, left.
    enum class Step { Accept, Answer, Leave, Done } step = Step::Accept;
    const auto poll = TestSupport::whileModalWindowsShow([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (step == Step::Accept && dialog) {
            step = Step::Answer;
            // From the event loop: the question runs a loop of its own.
            QMetaObject::invokeMethod(dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); }, Qt::QueuedConnection);
        } else if (step == Step::Answer && box) {
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                seen = seenOn(label);
            step = Step::Leave;
            box->button(QMessageBox::No)->click();
        } else if (step == Step::Leave && dialog) {
            step = Step::Done;
            dialog->reject();
        }
    });
    Platform::FileDialogSpec request;
    request.directory = folder.path();
    request.suggestedName = name;
    EXPECT_TRUE(Platform::QtDialogService().chooseSaveFile(request).isEmpty());
    EXPECT_EQ(step, Step::Done);
    EXPECT_TRUE(seen.plain);
    EXPECT_TRUE(seen.read.startsWith(name)) << seen.read.toStdString();
    EXPECT_EQ(TestSupport::readFile(folder.filePath(name)), QByteArray("old"));
}

// The grid's reason for a refused click names shifts and registrars.
class RefusalTip final : public RosterListBox {
public:
    using RosterListBox::showRefusalTooltip;
};

TEST_F(OutsideText, IsShownAsTypedInTheGridsRefusal)
{
    RefusalTip grid;
    grid.show();
    grid.showRefusalTooltip(grid.mapToGlobal(QPoint(5, 5)), QStringLiteral("<i>Lee</i> already works <b>Night</b>"));
    QString tip;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel"))
            tip = static_cast<QLabel*>(w)->text();
    EXPECT_EQ(seenAsToolTip(tip).read, QStringLiteral("<i>Lee</i> already works <b>Night</b>"));
}

} // namespace
