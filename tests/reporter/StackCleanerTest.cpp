/*
 * Checks how raw stack frames become readable signatures, first one frame at a time, then as a
 * list, then on the stack of an exception that is really thrown. A mangled frame has the form
 * name%result%parameters; a frame that cannot be read gives an empty string, and the list versions
 * leave it out while keeping the order of the rest. The last test depends on the platform's own
 * backtrace, so it looks for a function name and does not compare whole lines.
 */
#include "reporter/ZUR_StackCleaner.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

// Outside the anonymous namespace: an exported function.
namespace kvreportertest {
// Must not be inlined: the last test needs it to have a stack frame of its own, or its name could
// be missing.
[[gnu::noinline]] void failInsideNamedFunction()
{
    throw IOException(QStringLiteral("disk gone"));
}
} // namespace kvreportertest

namespace {

struct FrameCase {
    const char* frame;
    const char* readable; // "" when the frame is dropped
};

TEST(StackCleanerTest, CleansEachFrameOfTheGrammarAndDropsTheRest)
{
    // In "Vane.DidLastUpdateSucceed%b%&s&i8<Vane.BitTypes>" the b makes it a Function that returns
    // boolean, &s is a byref string, and &i8 a byref int64 whose bracketed type name is left out.
    // An empty result makes a Sub. A first parameter is dropped as the object itself when its type
    // equals the text before the first dot, so o<App> goes, but o<Vane.UpdateChecker> stays
    // because that text is only "Vane". After the dot, $ turns the first parameter into "extends",
    // = the last into "assigns", * gives "paramarray" and # makes an Event.
    const FrameCase cases[] = {
        {"App.Event_UnhandledException%b%o<App>o<RuntimeException>",
         "Function App.Event_UnhandledException( RuntimeException ) as boolean"},
        {"ZUR_StackCleaner.$CleanStack%A1s%o<RuntimeException>",
         "Function ZUR_StackCleaner.CleanStack( extends RuntimeException ) as string()"},
        {"RosterListBox.=SetActiveShift%%o<RosterListBox>o<Roster.Shift>",
         "Sub RosterListBox.SetActiveShift( assigns Roster.Shift )"},
        {"Listbox.*AddRow%%o<Listbox>A1s", "Sub Listbox.AddRow( paramarray string() )"},
        {"Vane.DidLastUpdateSucceed%b%&s&i8<Vane.BitTypes>",
         "Function Vane.DidLastUpdateSucceed( byref string, byref int64 ) as boolean"},
        {"modAlerts.Alert%i8%i8<modAlerts.AlertTypes>ssssso<Window>",
         "Function modAlerts.Alert( int64, string, string, string, string, string, Window ) as int64"},
        {"Vane.UpdateChecker.ExecuteAsync%%o<Vane.UpdateChecker>", "Sub Vane.UpdateChecker.ExecuteAsync( Vane.UpdateChecker )"},
        {"MemoryBlock.UInt16Value%u2%o<MemoryBlock>i8", "Function MemoryBlock.UInt16Value( int64 ) as uint16"},
        {"Graphics.DrawPolygon%%o<Graphics>A1f8", "Sub Graphics.DrawPolygon( double() )"},
        {"Window.BackColor.Get%c%o<Window>i4", "Function Window.BackColor.Get( int32 ) as color"},
        {"Module_Global.=$AllowRedraw%%o<PagePanel>b", "Sub Module_Global.AllowRedraw( extends PagePanel, assigns boolean )"},
        // The marks and the codes the table names.
        {"MainWindow.#Open%%o<MainWindow>", "Event MainWindow.Open()"},
        {"Grid.#CellClick%b%o<Grid>i4i4", "Event Grid.CellClick( int32, int32 ) as boolean"},
        {"Tools.Mix%f4%u1u8f8i1c", "Function Tools.Mix( uint8, uint64, double, int8, color ) as single"},
        {"Tools.Swap%%&A2s", "Sub Tools.Swap( byref string(,) )"},
        {"Tools.Odd%%ixf9zq<Some.Enum>b", "Sub Tools.Odd( int0, boolean )"},
        {"Tools.Blank%%", "Sub Tools.Blank()"},
        {"Tools.Self%%o<Tools>", "Sub Tools.Self()"},
        {"Tools.$Nothing%%", "Sub Tools.Nothing()"},
        {"Tools.=*Nothing%%", "Sub Tools.Nothing()"},
        {"Tools.Extra%s%b%ignored%fields", "Function Tools.Extra( boolean ) as string"},
        // Results and prefixes that name no type still clean.
        {"Module_Global.$GetValue%v%o<Dictionary>vv", "Sub Module_Global.GetValue( extends Dictionary )"},
        {"Roster.DailyRosterEntry.ShiftArray%A1v%o<Roster.DailyRosterEntry>",
         "Sub Roster.DailyRosterEntry.ShiftArray( Roster.DailyRosterEntry )"},
        // Start-up frames and frames outside the grammar.
        {"_Main", ""},
        {"% main", ""},
        {"_NewAppInstance", ""},
        {"App.Open%b", ""},
        {"PlainName", ""},
        {"", ""},
    };
    for (const FrameCase& c : cases)
        EXPECT_EQ(ZUR_StackCleaner::CleanMangledFunction(QString::fromUtf8(c.frame)), QString::fromUtf8(c.readable))
            << c.frame;
}

TEST(StackCleanerTest, KeepsNamedCxxFramesInOrderAndDropsTheUnreadable)
{
    // Dropped are the exception's own constructor, the frames with only an address, the event loop
    // and the start-up functions. A plain C name such as qt_message_output stays, and so does a
    // function in an anonymous namespace.
    const QStringList frames{
        "IOException::RuntimeException(QString, int)",
        "/work/bin/kestrovane(+0x1f2e4) [0x55d1c0a1f2e4]",
        "Roster::Registrar::CanStartShift(QDate const&, int)",
        "RosterListBox.=SetActiveShift%%o<RosterListBox>o<Roster.Shift>",
        "[0x7f21aa001234]",
        "(anonymous namespace)::saveTheCell(int)",
        "(+0x1f2e4) [0x1f2e4]",
        "cc_Rosters::setup()::{lambda()#1}::operator()() const",
        "qt_message_output",
        "QCoreApplication::exec()",
        "_Main",
        "main",
        "__libc_start_call_main",
        "_start",
    };
    const QStringList expected{
        "Roster::Registrar::CanStartShift(QDate const&, int)",
        "Sub RosterListBox.SetActiveShift( assigns Roster.Shift )",
        "(anonymous namespace)::saveTheCell(int)",
        "cc_Rosters::setup()::{lambda()#1}::operator()() const",
        "qt_message_output",
    };
    EXPECT_EQ(ZUR_StackCleaner::CleanFrames(frames), expected);
    // When no frame is readable the result is an empty list, not a list of empty strings.
    EXPECT_TRUE(ZUR_StackCleaner::CleanFrames({"_Main", "% main", "x(+0x10) [0x10]", "App.Open%b"}).isEmpty());
}

TEST(StackCleanerTest, ARealStackStartsWhereTheExceptionWasThrown)
{
    try {
        kvreportertest::failInsideNamedFunction();
        // Reached only if nothing was thrown; without it the test would pass with no check made.
        FAIL();
    } catch (const RuntimeException& e) {
        const QStringList frames = ZUR_StackCleaner::CleanStack(e);
        // An assertion that ends the test, because constFirst() below needs a list with at least
        // one entry.
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_TRUE(frames.constFirst().contains("failInsideNamedFunction")) << frames.join("\n").toStdString();
        for (const QString& frame : frames) {
            EXPECT_FALSE(frame.contains("[0x")) << frame.toStdString();
            EXPECT_NE(frame, "main");
        }
    }
}

} // namespace
