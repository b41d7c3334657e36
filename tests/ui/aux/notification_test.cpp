// The desktop notification of a finished encode, through the main window's
// notification centre, with a real ffmpeg run.

#include "aux_fixture.h"

#include "cmdline/encode_starter.h"
#include "platform/user_folders.h"
#include "support/start_support.h"

#include <QImageReader>

namespace kestrova::test {
namespace {

TEST_F(AuxTest, AFinishedEncodeIsAnnouncedWithTheProgramsIcon)
{
    if (!haveFFmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const BatchItemPtr item = importClip(QStringLiteral("holiday clip.mov"));
    ASSERT_NE(item, nullptr);
    prefs().PrefShowNotification = true;
    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    ASSERT_TRUE(waitForJobEnd(item));
    ASSERT_TRUE(item->IsConverted);

    ASSERT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(notifications.shown[0].title, QStringLiteral("Finished Processing"));
    EXPECT_EQ(notifications.shown[0].body, item->outputFile->name());
    const QString icon = notifications.shown[0].iconPath;
    EXPECT_TRUE(icon.startsWith(platform::userDataFolder())) << icon.toStdString();
    QImageReader reader(icon);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_FALSE(reader.read().isNull());
}

} // namespace
} // namespace kestrova::test
