// The extraction runs: their argument lists, and what ffmpeg makes of them
// for generated sources, hostile names included.

#include "tools_fixture.h"

#include "platform/process_runner.h"
#include "tools/subtitle_extraction.h"

#include <QFileInfo>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Checks the ffmpeg argument lists for pulling subtitles out of a source, first as plain values
// and then by running them. A stream's description line gives the number for -map, a format index
// gives the codec and the file extension, and the finished list goes to ffmpeg through run(). Exit
// code, crash flag and output file are then judged together by extractionSucceeded(). Closed
// captions take a separate route, in which the source is named inside a lavfi filter text instead
// of as an ordinary input.
class ExtractionTest : public ToolsTest {
protected:
    // In this movie stream 0:2 is subrip and 0:3 is ass, which is what the description lines in
    // the tests below refer to.
    QString makeMovie(const QString& path) { return makeSubtitledMovie(path); }

    platform::RunResult run(const QStringList& args) { return platform::runToEnd(ffmpeg(), args, patientMs(30000)); }

    // Hidden files are listed too, so a stray output with a leading dot would also show. The order
    // by name lets the result be compared with a sorted list.
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST(ExtractionArguments, StreamAndCaptionLines)
{
    EXPECT_EQ(streamExtractionArguments(QStringLiteral("/d/movie.mkv"),
                                        QStringLiteral("Stream #0:2(eng): Subtitle: subrip"), 1,
                                        QStringLiteral("/d/movie.srt")),
              QStringList({"-i", "/d/movie.mkv", "-map", "0:2", "-vn", "-an", "-c:s", "srt", "-y", "/d/movie.srt"}));
    // Format index 3 is the bitmap one: codec dvd_subtitle, with the vob container forced because
    // of the .sub name.
    EXPECT_EQ(
        streamExtractionArguments(QStringLiteral("s"), QStringLiteral("Stream #0:12: Subtitle: dvd_subtitle"), 3,
                                  QStringLiteral("o.sub")),
        QStringList({"-i", "s", "-map", "0:12", "-vn", "-an", "-c:s", "dvd_subtitle", "-f", "vob", "-y", "o.sub"}));
    // An unknown format index gives an empty list, which means there is nothing to run.
    EXPECT_TRUE(streamExtractionArguments(QStringLiteral("s"), QStringLiteral("Stream #0:2"), -1, QStringLiteral("o"))
                    .isEmpty());
    // A comma separates filters in a lavfi text, so the one in the path is escaped. The movie
    // filter puts out video first and captions second, hence the fixed -map 0:1.
    EXPECT_EQ(captionExtractionArguments(QStringLiteral("/a,b/h=q.mkv"), 2, QStringLiteral("/o.srt")),
              QStringList({"-f", "lavfi", "-i", "movie=filename=/a\\,b/h=q.mkv[out+subcc]", "-map", "0:1", "-vn", "-an",
                           "-c:s", "text", "-y", "/o.srt"}));
    // Captions are text, so the bitmap format is refused for them.
    EXPECT_TRUE(captionExtractionArguments(QStringLiteral("s"), 3, QStringLiteral("o")).isEmpty());

    struct Number {
        const char* row;
        qint64 n;
    };
    // At most two digits are taken, and a row without any number gives 0.
    const Number numbers[] = {{"Stream #0:12(eng): Subtitle", 12},
                              {"Stream #0:123: Subtitle", 12},
                              {"Stream #0:3", 3},
                              {"x42 no label", 42},
                              {"xx no label", 0},
                              {"", 0}};
    for (const Number& n : numbers)
        EXPECT_EQ(extractStreamNumber(QLatin1String(n.row)), n.n) << n.row;

    EXPECT_EQ(extractFormatExtension(0), QStringLiteral("ass"));
    EXPECT_EQ(extractFormatExtension(2), QStringLiteral("srt"));
    EXPECT_EQ(extractFormatExtension(3), QStringLiteral("sub"));
    EXPECT_TRUE(extractFormatExtension(4).isEmpty());
}

TEST_F(ExtractionTest, WritesTheChosenStream)
{
    requireFFmpeg();
    const QString source = makeMovie(dir.filePath(QStringLiteral("movie.mkv")));
    const QString output = dir.filePath(QStringLiteral("movie.srt"));
    const auto r = run(streamExtractionArguments(source, QStringLiteral("Stream #0:2: Subtitle: subrip"), 1, output));
    EXPECT_TRUE(extractionSucceeded(r.exitCode, r.crashed, output));
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The italics tags must survive the way from the movie to the .srt file.
    EXPECT_TRUE(file.readAll().contains("Hello <i>world</i>"));

    // Text subtitles cannot become pictures: ffmpeg ends with an error.
    const QString sub = dir.filePath(QStringLiteral("movie.sub"));
    const auto bitmap = run(streamExtractionArguments(source, QStringLiteral("Stream #0:2"), 3, sub));
    EXPECT_NE(bitmap.exitCode, 0);
    EXPECT_FALSE(extractionSucceeded(bitmap.exitCode, bitmap.crashed, sub));

    // A stream that is not there leaves an older file as it was, and that
    // is no success.
    const QString old = writeText(QStringLiteral("old.srt"), QStringLiteral("seventeen bytes.."));
    const auto missing = run(streamExtractionArguments(source, QStringLiteral("Stream #0:9"), 1, old));
    EXPECT_NE(missing.exitCode, 0);
    // The message is checked as well, so that a failure for some other reason does not pass for
    // this one.
    EXPECT_TRUE(missing.output.contains(QLatin1String("matches no streams")));
    EXPECT_EQ(QFileInfo(old).size(), 17);
    // A file with content is on disk, yet the exit code alone is enough to deny success.
    EXPECT_FALSE(extractionSucceeded(missing.exitCode, missing.crashed, old));
}

TEST_F(ExtractionTest, HostileSourceNamesGiveOneOutput)
{
    requireFFmpeg();
    // Split as one command line, the first name would turn into further options and a second
    // output; the other ends in a name that looks like an option.
    for (const char* name : {"x\" -map 0 -c copy -y \"copy.mkv", "-s.mkv"}) {
        SCOPED_TRACE(name);
        // The movie's helper file in.srt goes to dir, so this folder holds nothing but the source
        // and what the run writes.
        QTemporaryDir folder;
        const QString source = makeMovie(folder.filePath(QLatin1String(name)));
        const QString output = folder.filePath(QStringLiteral("out.ass"));
        const auto r = run(streamExtractionArguments(source, QStringLiteral("Stream #0:3: Subtitle: ass"), 0, output));
        EXPECT_TRUE(extractionSucceeded(r.exitCode, r.crashed, output));
        // The exact list of files is the proof: a name that broke out of its argument would leave
        // copy.mkv here.
        QStringList expected{QLatin1String(name), QStringLiteral("out.ass")};
        expected.sort();
        EXPECT_EQ(filesIn(folder.path()), expected);
    }
}

TEST_F(ExtractionTest, CaptionSourcesAreOneFilterValue)
{
    requireFFmpeg();
    QDir(dir.path()).mkpath(QStringLiteral("a,b"));
    const QString comma = dir.filePath(QStringLiteral("a,b/h=q.mkv"));
    ASSERT_EQ(runTool(ffmpeg(), videoSource(0.5) << QStringLiteral("-y") << comma), 0);
    const QString output = dir.filePath(QStringLiteral("cc.srt"));
    const auto r = run(captionExtractionArguments(comma, 1, output));
    // The source opens; it carries no captions, so the file stays empty.
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    // An exit code of 0 is not enough either: an empty output counts as failure.
    EXPECT_FALSE(extractionSucceeded(r.exitCode, r.crashed, output));

    // A name that would add a filter writing a file of its own stays a name.
    const QString plain = dir.filePath(QStringLiteral("v.mkv"));
    ASSERT_EQ(runTool(ffmpeg(), videoSource(0.5) << QStringLiteral("-y") << plain), 0);
    // Unescaped, the comma would end the movie filter and begin a metadata filter that prints to
    // pwned.txt.
    const QString hostile = plain + QStringLiteral(",metadata=mode=print:file=pwned.txt");
    // Copied rather than encoded under this name, because ffmpeg picks the output format by the
    // extension, which here is .txt.
    ASSERT_TRUE(QFile::copy(plain, hostile));
    const QString before = QDir::currentPath();
    // The name pwned.txt is relative, so it would land in the current folder. That is moved to dir
    // for the run, where the check below looks, and put back before any check.
    QDir::setCurrent(dir.path());
    const auto h = run(captionExtractionArguments(hostile, 0, dir.filePath(QStringLiteral("cc.ass"))));
    QDir::setCurrent(before);
    // Shows that the source was opened under its whole name; otherwise the missing pwned.txt would
    // prove nothing.
    EXPECT_EQ(h.exitCode, 0) << h.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("pwned.txt"))));
}
