// The desktop notification of a finished encode, through the main window's
// notification centre, with a real ffmpeg run.

#include "aux_fixture.h"

#include "cmdline/encode_starter.h"
#include "platform/native_names.h"
#include "platform/user_folders.h"
#include "support/start_support.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdio>

namespace kestrova::test {
namespace {

// The notification names the output as its row does: a name of Latin-1
// bytes (kept as private use characters, as the file system's names are)
// is "café".
TEST_F(AuxTest, AFinishedEncodeIsAnnouncedWithTheProgramsIcon)
{
    if (!haveFFmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    struct Case {
        QString source;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("holiday clip.mov"), QStringLiteral("holiday clip.")},
        {platform::nameOfNative("caf\xe9 clip.mov"), QStringLiteral("café clip.")},
    };
    prefs().PrefShowNotification = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        notifications.shown.clear();
        BatchItems.clear();
        // The clip is made under a plain name and given its own by its
        // bytes.
        windowWithFFmpeg();
        const QString plain = m_dir.filePath(QStringLiteral("plain.mov"));
        ASSERT_TRUE(makeTestClip(
            plain, 1.0, true,
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac")}));
        const QString source = m_dir.filePath(c.source);
        ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), platform::nativeName(source).constData()), 0);
        const BatchItemPtr item = importFile(source);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(startAndWait(item));
        ASSERT_TRUE(waitForJobEnd(item));
        ASSERT_TRUE(item->IsConverted);

        ASSERT_EQ(notifications.shown.size(), 1u);
        EXPECT_EQ(notifications.shown[0].title, QStringLiteral("Finished Processing"));
        const QString body = notifications.shown[0].body;
        EXPECT_TRUE(body.startsWith(c.shown)) << body.toStdString();
        EXPECT_FALSE(std::any_of(body.begin(), body.end(), [](QChar ch) {
            return ch.unicode() >= 0xE000 && ch.unicode() <= 0xF8FF;
        })) << "a private use character is shown";
        const QString icon = notifications.shown[0].iconPath;
        EXPECT_TRUE(icon.startsWith(platform::userDataFolder())) << icon.toStdString();
        QImageReader reader(icon);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        EXPECT_FALSE(reader.read().isNull());
    }
}

} // namespace
} // namespace kestrova::test
