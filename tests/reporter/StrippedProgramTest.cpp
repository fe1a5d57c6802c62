// The report of a real program, made by stripped copies of it run as child
// processes: the Location never presents a toolkit frame as where the error
// happened, and the stack says which of the program's frames went unnamed.
#include "reporter/ZUR_clsBugReporter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(KV_REPORT_OF_A_CLICK);
const QString kThrower = QStringLiteral("(anonymous namespace)::refuseTheAssignment()");

struct ChildRun {
    int exitCode = -1;
    QStringList report;
    QString errors;
};

ChildRun runProgram(const QString& path)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(path, {});
    ChildRun run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.report = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    run.errors = QString::fromUtf8(child.readAllStandardError());
    return run;
}

QStringList stackOf(const QStringList& report)
{
    const qsizetype at = report.indexOf(QStringLiteral("Stack: "));
    if (at < 0)
        return {};
    QStringList stack = report.mid(at + 1);
    while (!stack.isEmpty() && stack.constLast().isEmpty())
        stack.removeLast();
    return stack;
}

// What the program as built says is at `offset`, the functions inlined there
// included, as a developer with the build would look it up.
QString namedInBuild(const QString& addr2line, quintptr offset)
{
    QProcess lookup;
    lookup.start(addr2line, {QStringLiteral("-f"), QStringLiteral("-i"), QStringLiteral("-C"), QStringLiteral("-e"),
                             kProgram, QStringLiteral("0x") + QString::number(offset - 1, 16)});
    lookup.waitForFinished(30000);
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

} // namespace

TEST(StrippedProgramTest, WithoutItsSymbolsTheReportSaysTheProgramsFramesWentUnnamed)
{
    const QString strip = QStandardPaths::findExecutable(QStringLiteral("strip"));
    const QString addr2line = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    if (strip.isEmpty() || addr2line.isEmpty())
        GTEST_SKIP() << "binutils (strip, addr2line) are not installed";
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());

    const struct {
        const char* option; // nullptr: the program as built
        bool named;         // the symbol table is left to name the program's frames
    } cases[] = {
        {nullptr, true},
        {"--strip-debug", true},
        {"--strip-all", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "as built");
        const QString copy = temp.filePath(QStringLiteral("kestrovane-%1").arg(c.option ? c.option + 2 : "built"));
        if (c.option) {
            QProcess stripping;
            stripping.start(strip, {QString::fromLatin1(c.option), QStringLiteral("-o"), copy, kProgram});
            ASSERT_TRUE(stripping.waitForFinished(60000));
            ASSERT_EQ(stripping.exitCode(), 0) << stripping.readAllStandardError().toStdString();
        } else {
            ASSERT_TRUE(QFile::copy(kProgram, copy));
        }

        const ChildRun run = runProgram(copy);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        ASSERT_GE(run.report.size(), 3) << run.report.join('\n').toStdString();
        ASSERT_EQ(run.report[0], "RuntimeException: IOException");
        const QStringList stack = stackOf(run.report);
        ASSERT_FALSE(stack.isEmpty()) << run.report.join('\n').toStdString();
        const qsizetype clicked = stack.indexOf(QStringLiteral("QAbstractButton::clicked(bool)"));
        EXPECT_GT(clicked, 0) << stack.join('\n').toStdString();

        static const QRegularExpression unnamedLine(
            QStringLiteral(R"(^(\d+) frames? of (\S+) left unnamed, as the program's symbols are missing \((.*)\)$)"));
        if (c.named) {
            EXPECT_EQ(run.report[2], "Location: " + kThrower);
            EXPECT_EQ(stack.constFirst(), kThrower);
            for (const QString& line : stack)
                EXPECT_FALSE(unnamedLine.match(line).hasMatch()) << line.toStdString();
            continue;
        }

        EXPECT_EQ(run.report[2], "Location: " + ZUR_clsBugReporter::kUnnamedLocation);
        // Where the error happened, the stack tells of the program's frames with
        // the offsets that name them in the build.
        const QRegularExpressionMatch first = unnamedLine.match(stack.constFirst());
        ASSERT_TRUE(first.hasMatch()) << stack.join('\n').toStdString();
        EXPECT_EQ(first.captured(2), QFileInfo(copy).fileName());
        const QStringList offsets = first.captured(3).split(QStringLiteral(", "));
        EXPECT_EQ(offsets.size(), first.captured(1).toInt());
        QString names;
        for (const QString& offset : offsets) {
            bool ok = false;
            const quintptr value = offset.mid(3).toULongLong(&ok, 16);
            ASSERT_TRUE(ok && offset.startsWith("+0x")) << offset.toStdString();
            names += namedInBuild(addr2line, value);
        }
        EXPECT_TRUE(names.contains(QStringLiteral("refuseTheAssignment"))) << names.toStdString();
        // Nothing of the program's is named, and no frame above the toolkit's
        // but the unnamed ones.
        for (const QString& line : stack.mid(0, clicked))
            EXPECT_TRUE(unnamedLine.match(line).hasMatch()) << line.toStdString();
    }
}
