// The MediaInfo report in its window: the split of the tool's lines, and a
// real run of the tool on a file whose name reads like shell syntax.

#include "aux_fixture.h"

#include <QScopeGuard>

#include "controls/screen_geometry.h"
#include "platform/native_names.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/aux/media_info_report.h"
#include "ui/aux/media_info_window.h"

#include <QDirIterator>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>

namespace kestrova::test {
namespace {

class MediaInfoWindowTest : public AuxTest {
protected:
    static QList<MediaInfoRow> rowsOf(const WindowMediaInfo& window)
    {
        QList<MediaInfoRow> rows;
        const QTableWidget* list = window.MediaInfoTable;
        for (int r = 0; r < list->rowCount(); ++r) {
            const auto cell = [&](int column) {
                return list->item(r, column) ? list->item(r, column)->text() : QString();
            };
            rows << MediaInfoRow{cell(0), cell(1)};
        }
        return rows;
    }
    static QList<WindowMediaInfo*> infoWindows()
    {
        QList<WindowMediaInfo*> found;
        for (QWidget* w : windowsNamed(QStringLiteral("WindowMediaInfo")))
            found << static_cast<WindowMediaInfo*>(w);
        return found;
    }
    // ShowMediaInfo as the row's button calls it, and the event loop until
    // every window opened has listed its report, which is made beside the
    // window.
    static void showReport(const QString& path)
    {
        ShowMediaInfo(path, false);
        EXPECT_TRUE(runEventsUntil([] {
            const QList<WindowMediaInfo*> windows = infoWindows();
            return std::all_of(windows.begin(), windows.end(),
                               [](const WindowMediaInfo* window) { return window->reportShown(); });
        }));
    }
    // No "kestrovalog.txt" in the temporary folder or anywhere below it.
    static bool logFileLeft()
    {
        QDirIterator it(QDir::tempPath(), {QStringLiteral("kestrovalog.txt")}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext();
    }
};

TEST(MediaInfoReport, EachLineSplitsAtItsFirstBlankColonKeepingTheColon)
{
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"Width                                    : 160 pixels", "Width", ": 160 pixels"},
        {"Display aspect ratio                     : 4:3", "Display aspect ratio", ": 4:3"},
        {"Complete name : C:\\a : b.mp4", "Complete name", ": C:\\a : b.mp4"},
        {"General", "General", ""},
        {"  Audio #1  ", "Audio #1", ""},
        {"   : only a value", ": only a value", ""},
        {"Title :", "Title", ":"},
        {"Ratio:1", "Ratio:1", ""},
        {"", "", ""},
        {"     ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitMediaInfoLine(QString::fromUtf8(c.line)),
                  (MediaInfoRow{QString::fromUtf8(c.name), QString::fromUtf8(c.value)}));
    }
}

TEST_F(MediaInfoWindowTest, TheToolsReportOnAFileWithAHostileNameFillsANewWindowPerCall)
{
    if (findTool(QStringLiteral("mediainfo")).isEmpty() || !haveFFmpeg()) {
        GTEST_SKIP() << "mediainfo or ffmpeg is not installed";
    }
    // A screen with room for the second window beside the first.
    setAvailableAreaForTesting(QRect(0, 0, 1920, 1080));
    const auto screenBack = qScopeGuard([] { setAvailableAreaForTesting({}); });
    MainWindow::instance();
    const QString clip = m_dir.filePath(QStringLiteral("-a \"b\" $(id); c.mp4"));
    ASSERT_TRUE(makeTestClip(clip));
    const QString relative = QDir::current().relativeFilePath(clip);

    showReport(clip);
    QList<WindowMediaInfo*> windows = infoWindows();
    ASSERT_EQ(windows.size(), 1);
    WindowMediaInfo& first = *windows[0];
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.windowTitle(), QDir::toNativeSeparators(QFileInfo(clip).absoluteFilePath()));
    const QList<MediaInfoRow> rows = rowsOf(first);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], (MediaInfoRow{QStringLiteral("General"), QString()}));
    for (const MediaInfoRow& expected : {MediaInfoRow{QStringLiteral("Format"), QStringLiteral(": MPEG-4")},
                                         MediaInfoRow{QStringLiteral("Width"), QStringLiteral(": 160 pixels")},
                                         MediaInfoRow{QStringLiteral("Display aspect ratio"), QStringLiteral(": 4:3")}})
        EXPECT_TRUE(rows.contains(expected)) << expected.name.toStdString() << " | " << expected.value.toStdString();
    EXPECT_FALSE(logFileLeft());

    // A second report: a second window, offset from the first, which keeps
    // its rows; a relative path is titled absolute.
    showReport(relative);
    windows = infoWindows();
    ASSERT_EQ(windows.size(), 2);
    const WindowMediaInfo& second = *(windows[0] == &first ? windows[1] : windows[0]);
    EXPECT_EQ(second.windowTitle(), first.windowTitle());
    EXPECT_EQ(second.pos(), first.pos() + QPoint(22, 22));
    EXPECT_EQ(rowsOf(first), rows);

    // The close box hides a window; it stays.
    EXPECT_FALSE(userCloses(&first));
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(infoWindows().size(), 2);
}

// Without the tool the window says it is not installed and how to get it,
// and lists ffmpeg's own report of the file beside that, without a message
// box of its own.
TEST_F(MediaInfoWindowTest, WithoutTheToolTheWindowSaysSoAndShowsFFmpegsReport)
{
    if (!haveFFmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    MainWindow::instance();
    const QString clip = m_dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeTestClip(clip));
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(findTool(QStringLiteral("ffmpeg")));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_dir.path().toUtf8());
    showReport(clip);
    qputenv("PATH", path);
    const QList<WindowMediaInfo*> windows = infoWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->windowTitle(), QDir::toNativeSeparators(clip));
    const QList<MediaInfoRow> rows = rowsOf(*windows[0]);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("MediaInfo is not installed"));
    EXPECT_TRUE(rows[0].value.contains(QLatin1String("apt install mediainfo"))) << rows[0].value.toStdString();
    EXPECT_EQ(rows[1], (MediaInfoRow{QStringLiteral("FFmpeg report"), QString()}));
    const auto has = [&](const char* name, const char* value) {
        for (const MediaInfoRow& row : rows)
            if (row.name.startsWith(QLatin1String(name)) && row.value.contains(QLatin1String(value)))
                return true;
        return false;
    };
    EXPECT_TRUE(has("Stream #0:0", "Video: ")) << "the video stream's line";
    EXPECT_TRUE(has("Stream #0:0", "160x120"));
    EXPECT_TRUE(has("Duration", "00:00:01"));
    EXPECT_TRUE(messages.isEmpty());
}

// A file named in Latin-1 bytes (kept as private use characters, as a name
// of the file system is), gone since it was added: the window is titled
// "café", as the row names it, and says the file is not there.
TEST_F(MediaInfoWindowTest, AFileOfLatin1BytesIsTitledAsTheRowNamesIt)
{
    MainWindow::instance();
    const QString gone = platform::nameOfNative(QFile::encodeName(m_dir.path()) + "/caf\xe9.mp4");
    ASSERT_NE(gone, m_dir.filePath(QStringLiteral("café.mp4")));
    showReport(gone);
    const QList<WindowMediaInfo*> windows = infoWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->windowTitle(), QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("café.mp4"))));
    const QList<MediaInfoRow> rows = rowsOf(*windows[0]);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows[0].name.contains(QLatin1String("is not there"))) << rows[0].name.toStdString();
}

// The tool opens no name that is not UTF-8: the report of a clip named in
// Latin-1 bytes is still the clip's, and names it as the row does.
TEST_F(MediaInfoWindowTest, TheToolsReportOnAFileOfLatin1BytesIsTheFilesOwn)
{
    if (findTool(QStringLiteral("mediainfo")).isEmpty() || !haveFFmpeg()) {
        GTEST_SKIP() << "mediainfo or ffmpeg is not installed";
    }
    MainWindow::instance();
    const QString plain = m_dir.filePath(QStringLiteral("plain.mp4"));
    ASSERT_TRUE(makeTestClip(plain));
    const QString clip = platform::nameOfNative(QFile::encodeName(m_dir.path()) + "/caf\xe9.mp4");
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), platform::nativeName(clip).constData()), 0);
    showReport(clip);
    const QList<WindowMediaInfo*> windows = infoWindows();
    ASSERT_EQ(windows.size(), 1);
    const QString shown = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("café.mp4")));
    EXPECT_EQ(windows[0]->windowTitle(), shown);
    const QList<MediaInfoRow> rows = rowsOf(*windows[0]);
    for (const MediaInfoRow& expected : {MediaInfoRow{QStringLiteral("Complete name"), QStringLiteral(": ") + shown},
                                         MediaInfoRow{QStringLiteral("Format"), QStringLiteral(": MPEG-4")},
                                         MediaInfoRow{QStringLiteral("Width"), QStringLiteral(": 160 pixels")}})
        EXPECT_TRUE(rows.contains(expected)) << expected.name.toStdString() << " | " << expected.value.toStdString();
}

} // namespace
} // namespace kestrova::test
