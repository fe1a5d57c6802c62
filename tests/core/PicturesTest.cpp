/*
 * Checks that a picture is read from the resource folder on demand and then kept: a missing file
 * answers null and is tried again, a loaded one keeps its address.
 */
#include "core/Pictures.h"
#include "tests/support/Fixtures.h"

#include <QFile>

namespace {

TEST(PicturesTest, LoadedOnceRetriedWhileMissingAndKeptWhenTheFileGoes)
{
    QTemporaryDir dir;
    Pictures::setResourceFolder(dir.path());
    EXPECT_EQ(Pictures::iconadd(), nullptr);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KV_SOURCE_RESOURCES "/iconadd.png"), dir.filePath("iconadd.png")));
    const QImage* first = Pictures::iconadd();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isNull());
    QFile::remove(dir.filePath("iconadd.png"));
    // Comparing addresses, not pixels, shows that the kept image is handed out again without its
    // file.
    EXPECT_EQ(Pictures::iconadd(), first);
    Pictures::setResourceFolder({});
}

TEST(PicturesTest, EveryPictureShipsWithTheProgram)
{
    for (auto accessor : {Pictures::iconadd, Pictures::iconremove, Pictures::iconcollection, Pictures::icontrashcan,
                          Pictures::iconcalendar, Pictures::rainbowtuvek, Pictures::Kestrovanelogo}) {
        const QImage* img = accessor();
        ASSERT_NE(img, nullptr);
        EXPECT_GT(img->width(), 0);
        // The second call must answer the same object.
        EXPECT_EQ(accessor(), img);
    }
}

} // namespace
