#include "tests/update/notes/NotesPages.h"
#include "update/notes/NotesBrowser.h"
#include "update/notes/NotesLimits.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using Vane::NotesLimits;
using NotesPages::repeated;

QString ucs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The longest start of `cluster` in whole code points that one character may hold.
QString keptOf(const QString& cluster)
{
    qsizetype end = 0;
    while (end < cluster.size()) {
        const qsizetype next = end + (cluster.at(end).isHighSurrogate() ? 2 : 1);
        if (next > NotesLimits::kMaxCharacterUnits)
            break;
        end = next;
    }
    return cluster.left(end);
}

// A character without marks that is longer than one character may be keeps
// its start and loses the rest; the text around it stays.
TEST(NotesViewer, KeepsTheStartOfACharacterLongerThanOneMayBe)
{
    QString flag = ucs4(0x1F3F4);
    for (int i = 0; i < 40; ++i)
        flag += ucs4(0xE0061 + i % 26);
    QString family = ucs4(0x1F468);
    for (int i = 1; i < 20; ++i)
        family += QChar(0x200D) + ucs4(i % 2 ? 0x1F469 : 0x1F466);
    const struct {
        const char* what;
        QString cluster;
    } cases[] = {
        {"a black flag with 40 tag characters", flag},
        {"20 emoji joined by zero-width joiners", family},
        {"60 Hangul leading jamo", QString(60, QChar(0x1100))},
    };
    Vane::NotesBrowser viewer;
    for (const auto& c : cases) {
        // One character as the viewer reads characters, and longer than one may be.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, c.cluster);
        ASSERT_EQ(graphemes.toNextBoundary(), c.cluster.size()) << c.what;
        ASSERT_GT(c.cluster.size(), NotesLimits::kMaxCharacterUnits) << c.what;

        viewer.ShowNotes(QStringLiteral("<p>before ") + c.cluster + QStringLiteral(" after</p>"));
        EXPECT_EQ(viewer.document()->begin().text().toStdString(),
                  (QStringLiteral("before ") + keptOf(c.cluster) + QStringLiteral(" after")).toStdString())
            << c.what;
        EXPECT_FALSE(viewer.RestNotShown()) << c.what;
    }
}

// The viewer's document is built in one edit: the document tells of one
// change that adds all of it, and is laid out for that change once. Built
// piece by piece, each piece would lay its block out again.
TEST(NotesViewer, BuildsTheDocumentInOneEdit)
{
    const struct {
        const char* what;
        QString page;
    } cases[] = {
        {"an ordinary page", NotesPages::ordinaryPage(16 << 10)},
        {"a page at every bound", NotesPages::everyBound()},
        {"a page shown as its text", NotesPages::nestedTables(40) + NotesPages::ordinaryPage(16 << 10)},
    };
    Vane::NotesBrowser viewer;
    viewer.resize(571, 445);
    for (const auto& c : cases) {
        viewer.ShowNotes(QStringLiteral("<p>Before.</p>"));
        // What each change adds; emptying the document adds its one empty block.
        std::vector<int> added;
        const QMetaObject::Connection counting = QObject::connect(
            viewer.document(), &QTextDocument::contentsChange, [&added](int, int, int chars) {
                if (chars > 1)
                    added.push_back(chars);
            });
        viewer.ShowNotes(c.page);
        QObject::disconnect(counting);
        EXPECT_EQ(added, std::vector<int>{viewer.document()->characterCount()}) << c.what;
    }
}

} // namespace
