/*
 * Checks the text of the generated replacement scripts without carrying out a replacement. For
 * Windows, a small model of cmd.exe reads the SET lines back into names and values, and further
 * checks go through labels, jumps, error tests and the order of steps. For the shells, quoted
 * words are read back by a real /bin/sh, and whole scripts are given to it for a syntax check. The
 * tests start from one sample script and change the fields they need.
 */
#include "update/install/ReplacementScript.h"

#include "platform/Exceptions.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Platform::ScriptKind;
using Vane::ReplacementScript;

// How cmd.exe reads one `SET "NAME=value"` line of a batch file while delayed
// expansion is off: percent signs first (%% is one %, a lone % would expand a
// variable), then quotes and carets (outside quotes ^ takes the next character
// literally, and & | < > would end the command), then SET keeps what lies
// between the first and the last quote.
struct SetLine {
    QString name;
    QString value;
    // Empty when the line could be read; otherwise it says why not, and name and value stay empty.
    QString fault;
};

// Works in three passes, each on the result of the one before. For example, SET "A=50%% & x"
// becomes SET "A=50% & x", the & passes because it is inside quotes, and the result is name A with
// value 50% & x.
SetLine readSetLine(const QString& line)
{
    SetLine out;
    QString expanded;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) != QLatin1Char('%')) {
            expanded += line.at(i);
        } else if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('%')) {
            expanded += QLatin1Char('%');
            // Skips the second % of the pair, which would otherwise be taken for a lone one.
            ++i;
        } else {
            out.fault = QStringLiteral("a lone % expands a variable");
            return out;
        }
    }
    QString command;
    // Quotes switch the meaning of the characters after them: inside, a caret and the separators
    // are plain text.
    bool inQuotes = false;
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        const QChar c = expanded.at(i);
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            command += c;
        } else if (!inQuotes && c == QLatin1Char('^') && i + 1 < expanded.size()) {
            // The character after the caret is taken unseen, so ^" outside quotes does not open a
            // quoted part. A caret at the very end of the line has nothing to take and is kept as
            // it is.
            command += expanded.at(++i);
        } else if (!inQuotes && QStringView(u"&|<>").contains(c)) {
            out.fault = QStringLiteral("a command separator outside quotes");
            return out;
        } else {
            command += c;
        }
    }
    if (!command.startsWith(QLatin1String("SET \""))) {
        out.fault = QStringLiteral("not a quoted SET");
        return out;
    }
    // Four characters are "SET " with its space, so the argument begins at the opening quote.
    const QString argument = command.mid(4);
    // The last quote closes the argument, so quotes within a value are kept: "A=x"y" gives x"y. If
    // the closing quote is missing, the last one is the opening quote at 0, and the rest is
    // reported as text after it.
    const qsizetype last = argument.lastIndexOf(QLatin1Char('"'));
    if (!argument.mid(last + 1).trimmed().isEmpty()) {
        out.fault = QStringLiteral("text after the closing quote");
        return out;
    }
    const QString inner = argument.mid(1, last - 1);
    // The first = ends the name, so a value may contain further ones.
    const qsizetype equals = inner.indexOf(QLatin1Char('='));
    out.name = inner.left(equals);
    out.value = inner.mid(equals + 1);
    return out;
}

// A complete Windows example. It leaves the executable paths inside a bundle unset; the Mac test
// fills them in.
ReplacementScript sampleScript()
{
    ReplacementScript s;
    s.AppName = QStringLiteral("Kestrovane.exe");
    s.AppParent = QStringLiteral("C:\\Program Files\\Kestrovane");
    s.AppVersion = QStringLiteral("1.3.4 (232)_64-bit");
    s.AppProcessId = 4242;
    s.NewAppName = QStringLiteral("Kestrovane.exe");
    s.NewAppParent = QStringLiteral("C:\\Temp\\dl\\unpacked\\Kestrovane");
    s.TempFolder = QStringLiteral("C:\\Program Files\\Kestrovane\\Kestrovane.exe-tempfolder");
    s.DecompressedFolder = QStringLiteral("C:\\Temp\\dl\\unpacked");
    // Month, day, hour, minute and second are all below ten, so a missing leading zero would show
    // in the formatted dates.
    s.StartedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 4));
    // The names are not in alphabetical order, which lets a test see that the script keeps the
    // order of the list.
    s.OtherItems = QStringList{QStringLiteral("Shared Libs"), QStringLiteral("Resources")};
    return s;
}

// Splits at CRLF, so a bare newline stays inside an item; the Windows test looks for those
// separately.
QStringList lines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

// The SET lines that stand before delayed expansion is switched on, by variable.
QMap<QString, SetLine> valueLines(const QString& text)
{
    QMap<QString, SetLine> values;
    for (const QString& line : lines(text)) {
        // Later SET lines contain !NAME! references, which readSetLine does not expand, so they
        // cannot be compared with plain values.
        if (line.startsWith(QLatin1String("SETLOCAL EnableDelayedExpansion")))
            break;
        if (line.startsWith(QLatin1String("SET "))) {
            const SetLine read = readSetLine(line);
            // An unreadable line has no name, so its whole text serves as the key. This way
            // several faulty lines stay apart in the map, and a loop over it finds each fault.
            values.insert(read.fault.isEmpty() ? read.name : line, read);
        }
    }
    return values;
}

// Lets a real shell assign the word and print it back. The word goes into the command as it
// stands, so it must already be quoted. printf %s adds no newline, and the quotes around $X
// prevent splitting, so the output can be compared exactly.
QString shellRead(const QString& word)
{
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("X=") + word + QStringLiteral("; printf %s \"$X\"")});
    sh.waitForFinished();
    return QString::fromUtf8(sh.readAllStandardOutput());
}

// Puts each awkward value into the script and reads it back: it must return unchanged, and no SET
// line may show a fault.
TEST(ReplacementScript, NoCharacterOfAValueBreaksOutOfItsQuotes)
{
    // The values cover separators, percent signs, carets, exclamation marks, paired and unpaired
    // quotes, and shell substitutions. The one with @@ looks like a placeholder of the script's
    // template and must come out as text, not be filled in.
    const QStringList hostile = {
        QStringLiteral("C:\\Users\\Tom & Jerry\\Kestrovane"),
        QStringLiteral("C:\\100% sure\\%PATH%\\x"),
        QStringLiteral("C:\\caret^here\\^"),
        QStringLiteral("C:\\bang!x!\\!PATH!"),
        QStringLiteral("C:\\a\"&calc&\"b"),
        QStringLiteral("C:\\a\"b\"c&d|e>f<g^h(i)j%k!l"),
        QStringLiteral("\""),
        QStringLiteral("ends in a quote\""),
        QStringLiteral("C:\\@@TEMP_FOLDER@@"),
        QStringLiteral("It's $(touch pwned) `x` ;"),
    };
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());
        ReplacementScript s = sampleScript();
        s.AppName = s.AppParent = s.NewAppName = s.NewAppParent = s.TempFolder = s.DecompressedFolder = value;
        // The harmless second item shows that an awkward first one does not spoil the line after
        // it.
        s.OtherItems = QStringList{value, QStringLiteral("Resources")};

        const QMap<QString, SetLine> values = valueLines(s.Text(ScriptKind::WindowsBatch));
        for (const char* name : {"APP_NAME", "APP_PARENT", "NEW_APP_NAME", "NEW_APP_PARENT", "TEMP_FOLDER_PATH",
                                 "DECOMPRESSED_FOLDER_PATH", "OTHER_NAME_0"}) {
            const SetLine read = values.value(QString::fromLatin1(name));
            EXPECT_EQ(read.value, value) << name;
        }
        EXPECT_EQ(values.value(QStringLiteral("OTHER_NAME_1")).value, QStringLiteral("Resources"));
        // Goes through the whole map, so lines that could not be read and have no name are caught
        // too.
        for (const SetLine& read : values)
            EXPECT_TRUE(read.fault.isEmpty()) << read.fault.toStdString();

        // The same values must also survive the quoting for sh, judged here by the shell itself.
        EXPECT_EQ(shellRead(ReplacementScript::ShellQuote(value)), value);
    }

    ReplacementScript s = sampleScript();
    // A batch line ends at the line break even inside quotes, and the rest would be read as a
    // command, so Text has to refuse such a value.
    s.AppParent = QStringLiteral("C:\\line\r\nbreak");
    EXPECT_THROW(s.Text(ScriptKind::WindowsBatch), IOException);
}

// Checks the layout rules of the batch file line by line, so an edit to its template that breaks
// one of them fails here without a Windows machine.
TEST(ReplacementScript, WindowsScriptHasNoBlocksAndTestsEachCommandAtOnce)
{
    const QString text = sampleScript().Text(ScriptKind::WindowsBatch);
    ASSERT_TRUE(text.startsWith(QLatin1String("@ECHO OFF\r\n")));
    // Finds a newline without a carriage return before it; cmd.exe expects CRLF, and lines()
    // relies on it.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_FALSE(text.contains(QLatin1String("@@")));
    EXPECT_FALSE(text.contains(QLatin1String("PSEUDO-ARRAY")));
    // The form of %DATE% and %TIME% depends on the regional settings, so the times must come from
    // StartedAt.
    EXPECT_FALSE(text.contains(QLatin1String("%DATE")));
    EXPECT_FALSE(text.contains(QLatin1String("%TIME")));
    EXPECT_FALSE(text.contains(QLatin1String("PID_FILE")));

    const QStringList all = lines(text);
    const qsizetype enable = all.indexOf(QStringLiteral("SETLOCAL EnableDelayedExpansion"));
    // The checks below divide the file at this line, so there is no point in going on without it.
    ASSERT_GT(enable, 0);
    const QStringList body = all.mid(enable);
    EXPECT_FALSE(body.join(QLatin1Char('\n')).contains(QLatin1Char('%')))
        << "values are read only as !NAME! once delayed expansion is on";

    const QMap<QString, SetLine> values = valueLines(text);
    EXPECT_EQ(values.value(QStringLiteral("APP_PID")).value, QStringLiteral("4242"));
    // StartedAt gives both forms: 2024-03-05 09:07:04 for reading, and 20240305090704 for names,
    // where spaces and colons would be in the way.
    EXPECT_EQ(values.value(QStringLiteral("TODAY_DATE")).value, QStringLiteral("2024-03-05 09:07:04"));
    EXPECT_EQ(values.value(QStringLiteral("BACKUP_STAMP")).value, QStringLiteral("20240305090704"));
    EXPECT_EQ(values.value(QStringLiteral("APP_VERSION")).value, QStringLiteral("1.3.4 (232)_64-bit"));
    EXPECT_EQ(values.value(QStringLiteral("OTHER_NAME_0")).value, QStringLiteral("Shared Libs"));
    EXPECT_EQ(values.value(QStringLiteral("OTHER_NAME_1")).value, QStringLiteral("Resources"));

    // A label has to fill its line, while a jump may follow a condition: "IF ERRORLEVEL 1 GOTO
    // backup_not_made" yields backup_not_made.
    static const QRegularExpression kLabel(QStringLiteral("^:([a-z_]+[0-9]*)$"));
    static const QRegularExpression kGoto(QStringLiteral("GOTO ([a-z_]+[0-9]*)$"));
    QStringList labels;
    QStringList targets;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString line = all.at(i).trimmed();
        // cmd.exe reads a bracketed block as a whole before running it, and a ) within it can
        // close it early, so the script uses jumps instead.
        EXPECT_FALSE(line.endsWith(QLatin1Char('('))) << "a block opens at line " << i;
        EXPECT_FALSE(line.startsWith(QLatin1Char(')'))) << "a block closes at line " << i;
        if (line.startsWith(QLatin1Char(':'))) {
            const QRegularExpressionMatch m = kLabel.match(line);
            EXPECT_TRUE(m.hasMatch()) << line.toStdString();
            labels << m.captured(1);
        }
        const QRegularExpressionMatch go = kGoto.match(line);
        if (go.hasMatch())
            targets << go.captured(1);
        if (line.contains(QLatin1String("ERRORLEVEL")) && !line.startsWith(QLatin1String("ECHO"))
            && !line.startsWith(QLatin1String("REM"))) {
            // IF ERRORLEVEL 1 is true for 1 and above, so one form covers every positive error
            // code.
            EXPECT_TRUE(line.startsWith(QLatin1String("IF ERRORLEVEL 1 GOTO "))) << line.toStdString();
            // The line above must be a real command, or the error level tested could belong to an
            // earlier step. The index is in range, because the first line is @ECHO OFF and
            // contains no ERRORLEVEL.
            const QString before = all.at(i - 1).trimmed();
            EXPECT_FALSE(before.startsWith(QLatin1String("ECHO")) || before.startsWith(QLatin1String("REM"))
                         || before.startsWith(QLatin1Char(':')) || before.isEmpty())
                << "line " << i << " does not test the command just before it";
        }
        // A literal ! would start a variable under delayed expansion.
        if (i > enable && !line.startsWith(QLatin1String("REM"))) {
            QString rest = line;
            // Takes out the references and the escaped marks; whatever ! is left is a mistake.
            // "...FAILED^! (Error !ERRORLEVEL!)" loses !ERRORLEVEL! and then ^!, and nothing
            // remains.
            rest.remove(QRegularExpression(QStringLiteral("!\\w+!"))).remove(QStringLiteral("^!"));
            EXPECT_FALSE(rest.contains(QLatin1Char('!'))) << line.toStdString();
        }
    }
    // Runs after the loop because jumps may go forward to labels not yet collected. A jump to an
    // unknown label would abort the batch file halfway.
    for (const QString& target : targets)
        EXPECT_TRUE(labels.contains(target)) << target.toStdString();
    // Each item has its own numbered copy of the steps, so the two sample items need labels ending
    // in 0 and in 1.
    for (const char* label : {"copy_file_0", "copy_folder_0", "finished_with_0", "copy_file_1", "finished_with_1"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(label))) << label;
    EXPECT_LT(all.indexOf(QStringLiteral("SET \"THIS_ITEM=!OTHER_NAME_0!\"")),
              all.indexOf(QStringLiteral("SET \"THIS_ITEM=!OTHER_NAME_1!\"")));

    // The backup folder is made and checked before the first file is touched.
    const auto firstLine = [&](const QString& start) {
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all.at(i).startsWith(start))
                return i;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // requires.
        return qsizetype(-1);
    };
    const qsizetype mkdir = firstLine(QStringLiteral("mkdir \"!BACKUP_PARENT!\""));
    const qsizetype check = firstLine(QStringLiteral("IF NOT EXIST \"!BACKUP_PARENT!\\*\" GOTO backup_not_made"));
    ASSERT_GE(mkdir, 0);
    // The error test must be the very next line, so that it judges mkdir itself; the check for the
    // folder comes as a second safeguard.
    EXPECT_EQ(all.at(mkdir + 1), QStringLiteral("IF ERRORLEVEL 1 GOTO backup_not_made"));
    EXPECT_GT(check, mkdir);
    // These are the commands that copy, move or delete, so failing to make the backup folder must
    // divert the script before the first of them.
    for (const char* step : {"COPY ", "MOVE ", "\"!SYSTEM_FOLDER!\\xcopy.exe\"", "RMDIR "})
        EXPECT_GT(firstLine(QString::fromLatin1(step)), check) << step;

    // A folder item is backed up whole under its own name; COPY would flatten
    // its files into the backup, and the restore could not bring it back.
    const qsizetype folderTest = all.indexOf(QStringLiteral("IF EXIST \"!THIS_PATH!\\*\" GOTO copy_folder_0"));
    EXPECT_GE(folderTest, 0);
    // A plain IF EXIST is also true for a folder, so it has to come second; in the other order a
    // folder would go to copy_file_0.
    EXPECT_EQ(all.value(folderTest + 1), QStringLiteral("IF EXIST \"!THIS_PATH!\" GOTO copy_file_0"));
    EXPECT_TRUE(all.contains(QStringLiteral(
        "\"!SYSTEM_FOLDER!\\xcopy.exe\" /g /y /e /k /h /i \"!THIS_PATH!\" \"!BACKUP_PARENT!\\!THIS_ITEM!\" >> \"!LOGGER!\" 2>&1")));
    // Non-ASCII paths are read as the UTF-8 they are written in, and the temp
    // folder is not the working folder when it is removed.
    EXPECT_EQ(all.value(1), QStringLiteral("CHCP 65001 >NUL"));
    EXPECT_LT(firstLine(QStringLiteral("CD /D \"!APP_PARENT!\"")), firstLine(QStringLiteral("RMDIR /S /Q \"!TEMP_FOLDER_PATH!\"")));
    // START takes its first quoted argument as a window title, so the empty pair of quotes keeps
    // the program's path from being taken for one.
    EXPECT_TRUE(all.contains(QStringLiteral("START \"\" \"!APP_PARENT!\\!NEW_APP_NAME!\" --vane-success !APP_VERSION!")));
    EXPECT_TRUE(all.contains(QStringLiteral("START \"\" \"!APP_PATH!\" --vane-fail")));
    EXPECT_TRUE(all.contains(QStringLiteral("ECHO \"...FAILED^! (Error !ERRORLEVEL!)\" >> \"!LOGGER!\" 2>&1")));
    EXPECT_TRUE(all.contains(QStringLiteral(
        "\"!SYSTEM_FOLDER!\\tasklist.exe\" /FI \"PID eq !APP_PID!\" /NH > \"!TASK_LIST!\" 2>NUL")));
}

// An empty list must leave neither numbered names nor unfilled placeholders behind, in the batch
// file or in the sh script.
TEST(ReplacementScript, WithoutOtherItemsTheItemStepsVanish)
{
    ReplacementScript s = sampleScript();
    s.OtherItems.clear();
    for (const ScriptKind kind : {ScriptKind::WindowsBatch, ScriptKind::PosixShell}) {
        const QString text = s.Text(kind);
        EXPECT_FALSE(text.contains(QLatin1String("OTHER_NAME_0")));
        EXPECT_FALSE(text.contains(QLatin1String("PSEUDO-ARRAY")));
        EXPECT_FALSE(text.contains(QLatin1String("@@")));
    }
    const QString windows = s.Text(ScriptKind::WindowsBatch);
    EXPECT_FALSE(windows.contains(QLatin1String("THIS_ITEM")));
    // Items count from 0, so -1 is the last index of an empty list.
    EXPECT_TRUE(s.Text(ScriptKind::PosixShell).contains(QLatin1String("\nNEW_APP_OTHER_UB=-1\n")));
}

// AppName is the bundle folder here, and the executables are given as paths inside it.
TEST(ReplacementScript, MacScriptReplacesTheBundleWhole)
{
    ReplacementScript s = sampleScript();
    s.AppName = QStringLiteral("Kestrovane.app");
    s.AppParent = QStringLiteral("/Applications");
    s.AppExecutable = QStringLiteral("Contents/MacOS/Kestrovane");
    s.NewAppName = QStringLiteral("Kestrovane.app");
    s.NewAppParent = QStringLiteral("/private/tmp/It's $(x)");
    s.NewAppExecutable = QStringLiteral("Contents/MacOS/Kestrovane");
    const QString text = s.Text(ScriptKind::MacShell);
    ASSERT_TRUE(text.startsWith(QLatin1String("#!/bin/sh\n")));
    // sh does not treat a carriage return as part of the line end, so one would become part of the
    // last word on its line.
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    EXPECT_FALSE(text.contains(QLatin1String("@@")));
    // The sample still lists two other items, so the Mac script has to ignore them by itself.
    EXPECT_TRUE(text.contains(QLatin1String("\nNEW_APP_OTHER_UB=-1\n"))) << "a bundle has no other items";
    EXPECT_FALSE(text.contains(QLatin1String("NEW_APP_OTHER_NAME_0")));
    EXPECT_TRUE(text.contains(QLatin1String("\nAPP_NAME='Kestrovane.app'\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\nAPP_EXECUTABLE='Contents/MacOS/Kestrovane'\n")));
    // The apostrophe is closed, escaped and reopened, while $(x) stays literal between single
    // quotes.
    EXPECT_TRUE(text.contains(QLatin1String("\nNEW_APP_PARENT='/private/tmp/It'\\''s $(x)'\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\nAPP_PID='4242'\n")));
    EXPECT_EQ(ReplacementScript::FileName(ScriptKind::MacShell), QStringLiteral("vane_updater.sh"));

    for (const ScriptKind kind : {ScriptKind::PosixShell, ScriptKind::MacShell}) {
        QProcess sh;
        // With -n the shell parses its input without running any of it, so the script can be
        // checked on the test machine.
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-n")});
        sh.write(s.Text(kind).toUtf8());
        // sh reads the script from standard input until it ends; with the channel left open it
        // would keep waiting and the test would time out.
        sh.closeWriteChannel();
        ASSERT_TRUE(sh.waitForFinished());
        EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    }
}

} // namespace
