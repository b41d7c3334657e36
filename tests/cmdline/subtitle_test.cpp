/*
 * Checks how subtitle records on a batch item turn into ffmpeg arguments, and what ffmpeg makes of
 * them. The quicker tests go through pieceFor, which makes a fresh item and build, lets the test
 * change them, and returns the subtitle piece; the other results are then read from m_build,
 * m_item and m_messages. The slower tests build a whole command line for a generated clip, run it,
 * and probe the output or compare its frames with the source's. They are skipped without ffmpeg.
 * Program-wide state such as the item list is shared, so the fixture resets it around each test.
 */
#include "subtitle_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/common/fontconfig_file.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/encode_starter.h"
#include "cmdline/subtitle_options.h"
#include "engine/main_engine.h"
#include "engine/markers.h"
#include "engine/work_files.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/audio_record.h"
#include "records/filter_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "support/start_support.h"

#include <algorithm>
#include <functional>

namespace kestrova::test {
namespace {

using ItemSetUp = std::function<void(BatchItem&)>;

// `line` counts the item's subtitle stream lines from 1: with the single line "Stream #0:2", the
// value 1 leads to "-map 0:2". The number for burning, StreamHardBurnStreamID, counts from 0
// instead.
std::shared_ptr<SubtitleObject> softFromSource(qint64 line)
{
    auto s = std::make_shared<SubtitleObject>();
    s->Type = QStringLiteral("soft");
    s->StreamCopy = line;
    return s;
}

// An empty path stands for a record whose file was never chosen; the tests expect such a record to
// give a message and no input.
std::shared_ptr<SubtitleObject> softFromFile(const QString& path)
{
    auto s = std::make_shared<SubtitleObject>();
    s->Type = QStringLiteral("soft");
    s->SoftUseExternalFile = true;
    s->ExternalSoftSubtitleFile = makeFile(path);
    return s;
}

// How many pixels differ, and whether all of them lie inside `inside`.
struct FrameDifference {
    // Check this together with allInside, because frames without any difference leave allInside
    // true.
    int count = 0;
    bool allInside = true;
};
// Expects one grey byte per pixel, row after row: at width 160, index 6440 is x = 6440 % 160 = 40
// and y = 6440 / 160 = 40, the top left corner of kVobSubRect. Only the common length is compared,
// so an empty frame gives a count of 0. Callers therefore assert the size of the burned frame
// first, and a missing source frame fails their check of the count.
FrameDifference compareFrames(const QByteArray& a, const QByteArray& b, const Rect& inside, int width = 160)
{
    FrameDifference d;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i])
            continue;
        ++d.count;
        const int x = i % width;
        const int y = i / width;
        // The rectangle's edges are inclusive, so a pixel at x = right or y = bottom still counts
        // as inside.
        if (x < inside.left || x > inside.right || y < inside.top || y > inside.bottom)
            d.allInside = false;
    }
    return d;
}

class SubtitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        setCmdlineHost(&m_host);
    }
    void TearDown() override
    {
        // The program keeps a plain pointer to m_host, which dies with the fixture after TearDown,
        // so the pointer has to be taken back here.
        setCmdlineHost(nullptr);
        resetProgramState();
    }

    // The subtitle piece of an item made from the fixture's source.
    QString pieceFor(const ItemSetUp& setUp)
    {
        // Every call starts without items or messages, so what a test reads afterwards belongs to
        // the last call alone.
        BatchItems.clear();
        m_messages.clear();
        m_item = makeItem(QStringLiteral("/media/in.mkv"), QStringLiteral("/media/out"));
        // Made before setUp runs, so that a test's lambda can also write to m_build, such as its
        // size part or the palette found by a start. Replacing the build here drops whatever an
        // earlier call put into it.
        m_build.emplace(m_item);
        m_item->EncodeContainer = QStringLiteral("MKV");
        m_item->outputFile = makeFile(QStringLiteral("/media/out/in.mkv"));
        m_item->SubtitlesStreams = QStringLiteral("Stream #0:2(eng): Subtitle: subrip\r\n");
        // Runs after the defaults above, so it can override the container, the stream lines or the
        // source. The paths given above are only names; a test that needs a real source sets
        // sourcePath here.
        setUp(*m_item);
        addItem(m_item);
        return BuildSubtitleOptions(*m_build);
    }

    // A 160x120 MKV item of a generated source, encoded losslessly (FFV1)
    // so that frames can be compared byte for byte.
    BatchItemPtr clipItem(const QString& source, const QString& streams)
    {
        // The stream lines are written by hand and not probed, so `streams` has to match what the
        // clip really holds. The item isn't yet in the batch list: the caller first adds its
        // subtitle records and then calls addItem.
        BatchItemPtr item = makeItem(source, m_dir.path());
        item->EncodeContainer = QStringLiteral("MKV");
        item->EncodeFileExtension = QStringLiteral(".mkv");
        item->video()->codec = QStringLiteral("FFV1");
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: ffv1, yuv420p, 160x120, 25 fps");
        item->SubtitlesStreams = streams;
        return item;
    }

    // Holds the generated clips, subtitle files and outputs; the folder is deleted with the
    // fixture.
    QTemporaryDir m_dir;
    BatchItemPtr m_item;
    std::optional<CommandLineBuild> m_build; // the build of the last item made
    // The builders' messages.
    FakeCmdlineHost m_host;
    // Another name for the host's own list, so it must stay declared after m_host.
    QStringList& m_messages = m_host.buildMessages;
};

// Covers soft subtitles, which become streams of the output. Each case compares two results of one
// build: the returned piece with codecs and tags, and ExtraInputsPiece with the files to open. In
// the piece the first subtitle's codec is plain "-c:s", later ones are numbered "-c:s:1".
TEST_F(SubtitleTest, SoftSubtitlePieces)
{
    struct Case {
        const char* name;
        ItemSetUp setUp;
        const char* piece;
        const char* inputs;
    };
    const Case cases[] = {
        {"a text file in MKV is copied, an .ass name anywhere makes it ass",
         [](BatchItem& i) {
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/a.srt")));
             // The name ends in .srt, yet ass is expected, because ".ass" inside the name is
             // enough. The plain a.srt before it is copied.
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/film.ass.srt")));
         },
         " -c:s copy -disposition:s:0 0 -c:s:1 ass -disposition:s:1 0", " -i \"/s/a.srt\" -i \"/s/film.ass.srt\""},
        {"picture files take the DVD codec, text files in MP4 mov_text",
         [](BatchItem& i) {
             i.EncodeContainer = QStringLiteral("MP4");
             // The upper-case ending shows that the check for picture files ignores case.
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/a.IDX")));
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/b.ass")));
         },
         " -c:s dvd_subtitle -disposition:s:0 0 -c:s:1 mov_text -disposition:s:1 0",
         " -i \"/s/a.IDX\" -i \"/s/b.ass\""},
        {"another container takes the file as it is; an empty character set is Auto",
         [](BatchItem& i) {
             i.EncodeContainer = QStringLiteral("AVI");
             auto s = softFromFile(QStringLiteral("/s/a.srt"));
             // An empty character set must leave out -sub_charenc altogether, since the option
             // without a value would take the next argument as its own. AVI also gets no
             // disposition, unlike the MKV, MP4 and MOV cases.
             s->ExternalSubtitleCharEncoding.clear();
             i.EncodeSubtitleObjects.push_back(s);
         },
         " -c:s copy", " -i \"/s/a.srt\""},
        {"character set and offset go before the file's input; an offset must be a time",
         [](BatchItem& i) {
             // ffmpeg applies input options to the next -i, so both options have to stand before
             // this file's input and must not reach c.srt. The space in the name makes the quotes
             // necessary.
             auto s = softFromFile(QStringLiteral("/s/a b.srt"));
             s->ExternalSubtitleCharEncoding = QStringLiteral("ISO-8859-1");
             s->SubtitleOffset = QStringLiteral("-00:01.5");
             i.EncodeSubtitleObjects.push_back(s);
             auto t = softFromFile(QStringLiteral("/s/c.srt"));
             // Begins like a number but goes on with more arguments. The whole offset is dropped,
             // so none of this text reaches the command line.
             t->SubtitleOffset = QStringLiteral("1 -y /tmp/x");
             i.EncodeSubtitleObjects.push_back(t);
         },
         " -c:s copy -disposition:s:0 0 -c:s:1 copy -disposition:s:1 0",
         " -sub_charenc ISO-8859-1 -itsoffset -00:01.5 -i \"/s/a b.srt\" -i \"/s/c.srt\""},
        {"a record without a file is told and skipped: the next takes its number",
         [](BatchItem& i) {
             // The skipped record uses up no index: a.srt becomes s:0 and is the only extra input.
             // Counting the empty one would put the tags on a stream that doesn't exist.
             i.EncodeSubtitleObjects.push_back(softFromFile(QString()));
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/a.srt")));
         },
         " -c:s copy -disposition:s:0 0", " -i \"/s/a.srt\""},
        {"tags of an external stream: language, title, disposition, then the MOV tag",
         [](BatchItem& i) {
             i.EncodeContainer = QStringLiteral("MOV");
             auto s = softFromFile(QStringLiteral("/s/a.srt"));
             // A language without a code in brackets is cut to its first three letters with their
             // case kept, so "English" gives "Eng". "German [ger]" in the next case gives the
             // bracketed "ger".
             s->StreamLangauge = QStringLiteral("English");
             s->StreamName = QStringLiteral("It's \"it\"");
             // Both flags go into one value, "default+forced"; a stream with neither gets
             // "-disposition:s:N 0", which clears flags it may bring along.
             s->setasdefault = s->setasforced = true;
             i.EncodeSubtitleObjects.push_back(s);
         },
         " -c:s mov_text -metadata:s:s:0 language=Eng -metadata:s:s:0 title=\"It's \\\"it\\\"\""
         " -disposition:s:0 default+forced -tag:s:s:0 tx3g",
         " -i \"/s/a.srt\""},
        {"tags of embedded streams: MOV tag first, then title, language, disposition; later ones too",
         [](BatchItem& i) {
             i.EncodeContainer = QStringLiteral("MOV");
             auto first = softFromSource(1);
             first->StreamLangauge = QStringLiteral("German [ger]");
             first->setasforced = true;
             i.EncodeSubtitleObjects.push_back(first);
             // Names the same source line as the first record. It still becomes an output stream
             // of its own, with index 1 in its codec, tag, title and disposition.
             auto second = softFromSource(1);
             second->StreamName = QStringLiteral("Two");
             second->setasdefault = true;
             i.EncodeSubtitleObjects.push_back(second);
         },
         " -map_metadata 0 -c:s mov_text -tag:s:s:0 tx3g -metadata:s:s:0 language=ger -disposition:s:0 forced"
         " -map_metadata 0 -c:s:1 mov_text -tag:s:s:1 tx3g -metadata:s:s:1 title=\"Two\" -disposition:s:1 default",
         ""},
        {"a picture file in MOV ends the piece and leaves no subtitle input",
         [](BatchItem& i) {
             i.EncodeContainer = QStringLiteral("MOV");
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/a.srt")));
             // Stops the whole piece: the input already added for a.srt is withdrawn as well, and
             // c.srt is never reached. An input left over without its codec options would no
             // longer match the piece.
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/b.idx")));
             i.EncodeSubtitleObjects.push_back(softFromFile(QStringLiteral("/s/c.srt")));
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieceFor(c.setUp), QLatin1String(c.piece));
        EXPECT_EQ(m_build->ExtraInputsPiece, QLatin1String(c.inputs));
    }
    // Both checks see only the last case of the table, as pieceFor makes a new item and clears the
    // messages. The status still names a.srt, which was handled before b.idx stopped the piece.
    EXPECT_EQ(m_item->StatusSubtitlesText, QStringLiteral("Soft Subtitles a.srt"));
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("The selected subtitle file cannot be used in MOV containers.\r\n\r\n"
                                         "Try using a MP4 container instead\r\nSubtitles are now ignored.")});
    // Built once more by itself, because the message from the same record inside the table was
    // cleared by the cases after it.
    pieceFor([](BatchItem& i) { i.EncodeSubtitleObjects.push_back(softFromFile(QString())); });
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("No Subtitle file selected.")});
}

// Covers burned subtitles, which become a video filter: the returned piece stays empty and the
// text is found in HardburnSubtitleFilter. No ffmpeg runs here, so the files under /s need not
// exist.
TEST_F(SubtitleTest, BurnFilterText)
{
    struct Case {
        const char* name;
        ItemSetUp setUp;
        const char* filter;
        const char* status;
    };
    // Each call appends another record to the item. The returned reference stays valid because the
    // item's list shares ownership of the record.
    const auto hard = [](BatchItem& i) -> SubtitleObject& {
        auto s = std::make_shared<SubtitleObject>();
        s->Type = QStringLiteral("Hard");
        s->HardburningUseExternalFile = true;
        s->ExternalHardburningSubtitleFile = makeFile(QStringLiteral("/s/Bob's: subs [1], x;y.srt"));
        i.EncodeSubtitleObjects.push_back(s);
        return *s;
    };
    // ffmpeg unescapes the text twice, once for the graph and once for the filter's options.
    // Brackets, comma and semicolon matter only to the graph and get one backslash. The colon
    // matters to the options: \: has its backslash escaped again and becomes \\: in the filter.
    // The quote matters to both, so \' becomes \\\' there. The C++ literals double each of these
    // backslashes once more.
    const Case cases[] = {
        {"the path is escaped for both levels of the graph", [&](BatchItem& i) { hard(i); },
         "subtitles=filename=/s/Bob\\\\\\'s\\\\: subs \\[1\\]\\, x\\;y.srt", "Hardburn External Subtitles"},
        {"the character set in lower case; Auto and empty give none",
         [&](BatchItem& i) {
             // The two calls make two records, UTF-16 on the first and auto on the second. The
             // status text is added for both, but the filter is the last record's, which is why no
             // charenc is expected.
             hard(i).CharsetEncoding = QStringLiteral("UTF-16");
             hard(i).CharsetEncoding = QStringLiteral("auto");
         },
         "subtitles=filename=/s/Bob\\\\\\'s\\\\: subs \\[1\\]\\, x\\;y.srt",
         "Hardburn External SubtitlesHardburn External Subtitles"},
        {"a forced style: defaults, colours blue first, box alpha without a leading zero, alignment",
         [&](BatchItem& i) {
             // Worked values: colour 0 gives white, an empty size gives 20 and an empty font gives
             // Arial. The background takes the outline colour, red 1, green 2, blue AB, written
             // blue first as AB0201. Transparency 5 goes before it as a single hex digit, giving
             // &H5AB0201. Alignment 9 is written as 11, because the style has a numbering of its
             // own.
             SubtitleObject& s = hard(i);
             s.ExternalHardburningSubtitleFile = makeFile(QStringLiteral("/s/a.srt"));
             s.CharsetEncoding = QStringLiteral("UTF-8");
             s.HardburnForceStyle = true;
             s.HardburnForceSize.clear();
             s.HardburnForceColor = 0;
             s.HardburningForceBackground = true;
             s.HardburnForceOutlineColor = Color::fromRgb(1, 2, 0xAB);
             s.HardburnForceTransparency = 5;
             s.HardburnForceAlignment = 9;
         },
         "subtitles=filename=/s/a.srt:charenc=utf-8:force_style='FontName=Arial,Fontsize=20,PrimaryColour=&H00FFFFFF,"
         "BorderStyle=4,BackColour=&H5AB0201,Alignment=11'",
         "Hardburn External Subtitles"},
        {"a font with quotes and filter syntax stays inside the style; a size that is no number writes none",
         [&](BatchItem& i) {
             SubtitleObject& s = hard(i);
             s.ExternalHardburningSubtitleFile = makeFile(QStringLiteral("/s/a.srt"));
             s.HardburnForceStyle = true;
             // Inside the quoted style a backslash is an ordinary character, so the font's quote
             // closes the quoted part, adds an escaped quote and opens it again: \'\''. The comma
             // and the drawtext text after it thereby remain part of the font name and start no
             // filter.
             s.HardburnForceFont = QStringLiteral("Arial',drawtext=text=x:y");
             // Unlike an empty size, which falls back to 20, a size that isn't a number leaves
             // Fontsize out, so its text cannot reach the filter.
             s.HardburnForceSize = QStringLiteral("20 -y");
         },
         "subtitles=filename=/s/a.srt:force_style='FontName=Arial\\'\\'',drawtext=text=x\\:y,PrimaryColour=&H00FFFFFF'",
         "Hardburn External Subtitles"},
        {"no file: told, nothing burned, the fontconfig file all the same",
         [&](BatchItem& i) { hard(i).ExternalHardburningSubtitleFile = nullptr; }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before every case, so that finding the file afterwards proves that this build
        // wrote it, and not an earlier one.
        QFile::remove(engine::fontconfigFilePath());
        EXPECT_EQ(pieceFor(c.setUp), QString());
        EXPECT_EQ(m_build->HardburnSubtitleFilter, QLatin1String(c.filter));
        EXPECT_EQ(m_item->StatusSubtitlesText, QLatin1String(c.status));
        EXPECT_TRUE(m_item->EncodeNeedsFONTCONFIGPATH);
        EXPECT_TRUE(QFileInfo::exists(engine::fontconfigFilePath()));
    }
    // The message of the last case, the one without a file; the earlier cases' messages are
    // already cleared.
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("No external subtitle file selected.\r\n\r\nHardburning subitles will "
                                         "be skipped.")});
    EXPECT_EQ(m_item->EncodeSubtitleObjects.front()->HardburnForceFont, QString());
}

TEST_F(SubtitleTest, FontconfigFile)
{
    QString error;
    ASSERT_TRUE(WriteFontconfigFile(&error)) << error.toStdString();
    // Writing a second time must succeed with the file already in place, since every build that
    // burns subtitles writes it.
    ASSERT_TRUE(WriteFontconfigFile(&error));
    QFile file(engine::fontconfigFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, fontconfigFileText().toUtf8());
    const QList<QByteArray> lines = bytes.split('\n');
    // Every line ends in CR LF. Splitting at LF gives 62 lines that each keep their CR, plus one
    // empty part after the last LF.
    ASSERT_EQ(lines.size(), 63); // 62 lines, each ended
    EXPECT_EQ(lines.at(3), QByteArray("    <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\r"));
    EXPECT_EQ(lines.at(5), QByteArray("    <cachedir prefix=\"xdg\">fontconfig</cachedir>\r"));
    EXPECT_EQ(lines.at(61), QByteArray("</fontconfig>\r"));
    // These three lines are blank, so only their CR is left after the split.
    for (int n : {2, 4, 7})
        EXPECT_EQ(lines.at(n), QByteArray("\r")) << n;

    // A file that cannot be written (a folder stands in its place): the
    // reason, and the build stops with the item left as it was.
    file.close();
    QFile::remove(engine::fontconfigFilePath());
    // The extra folder inside makes the one at the file's path non-empty, so it can't simply be
    // removed or replaced as an empty folder could.
    ASSERT_TRUE(QDir().mkpath(engine::fontconfigFilePath() + QStringLiteral("/in the way")));
    EXPECT_FALSE(WriteFontconfigFile(&error));
    EXPECT_TRUE(error.contains(engine::fontconfigFilePath())) << error.toStdString();
    // Here the build throws. That differs from a missing subtitle file, which gives a message and
    // lets the build go on.
    EXPECT_THROW(pieceFor([](BatchItem& i) {
                     auto s = std::make_shared<SubtitleObject>();
                     s->Type = QStringLiteral("hard");
                     s->HardburningUseExternalFile = true;
                     s->ExternalHardburningSubtitleFile = makeFile(QStringLiteral("/s/a.srt"));
                     i.EncodeSubtitleObjects.push_back(s);
                 }),
                 CommandLineBuildError);
    // Clears the path again, as a folder left there would make every later build that burns
    // subtitles throw.
    QDir(engine::fontconfigFilePath()).removeRecursively();
}

// A source subrip stream, first, English, default, and an external ASS file
// with its character set, offset, language and title: the line, the status
// and the file ffmpeg writes.
TEST_F(SubtitleTest, SoftStreamsFromSourceAndFileReachTheOutput)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("clip.mkv"));
    const QString ass = m_dir.filePath(QStringLiteral("subs.ass"));
    ASSERT_TRUE(makeSubtitledClip(source, false));
    ASSERT_TRUE(writeBytes(ass, kAssText));
    BatchItemPtr item = clipItem(source, QStringLiteral("Stream #0:2(eng): Subtitle: subrip\r\n"));
    // No frames are compared in this test, so the lossless codec isn't needed.
    item->video()->codec = QStringLiteral("H264");
    auto first = softFromSource(1);
    first->StreamLangauge = QStringLiteral("English [eng]");
    first->setasdefault = true;
    item->EncodeSubtitleObjects.push_back(first);
    auto external = softFromFile(ass);
    external->ExternalSubtitleCharEncoding = QStringLiteral("UTF-8");
    external->SubtitleOffset = QStringLiteral("0.5");
    external->StreamLangauge = QStringLiteral("German [ger]");
    external->StreamName = QStringLiteral("Fan \"cut\"");
    item->EncodeSubtitleObjects.push_back(external);
    addItem(item);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));

    const QString& line = item->plan.encodeLine;
    // Pins the order within the line: the source stream first as s:0, then the external file as
    // s:1. Language comes before title and disposition for both, and the quotes in the title are
    // escaped for the command line.
    EXPECT_TRUE(line.contains(QStringLiteral(" -map_metadata 0 -c:s copy -metadata:s:s:0 language=eng -disposition:s:0 "
                                             "default -c:s:1 ass -metadata:s:s:1 language=ger -metadata:s:s:1 "
                                             "title=\"Fan \\\"cut\\\"\" -disposition:s:1 0")))
        << line.toStdString();
    // The clip is input 0 and the ASS file input 1. The order of the maps fixes the order of the
    // output streams: video, audio, subrip, ASS. The stream numbers 2 and 3 read from the output
    // below rest on it.
    EXPECT_TRUE(line.contains(QStringLiteral(" -sub_charenc UTF-8 -itsoffset 0.5 -i ") + platform::quoteArg(ass)
                              + QStringLiteral(" -map 0:0 -map 0:1 -map 0:2 -map 1:0 ")))
        << line.toStdString();
    // Each record adds its text to the status with no separator between them.
    EXPECT_EQ(item->plan.status.subtitles, QStringLiteral("Copy SubtitlesSoft Subtitles subs.ass"));
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();

    const QJsonArray streams = streamsOf(item->outputFile->path());
    ASSERT_EQ(streams.size(), 4);
    const QJsonObject srt = streams.at(2).toObject();
    EXPECT_EQ(srt.value(QStringLiteral("codec_name")).toString(), QStringLiteral("subrip"));
    EXPECT_EQ(streamTag(srt, "language"), QStringLiteral("eng"));
    EXPECT_EQ(streamDisposition(srt, "default"), 1);
    const QJsonObject assStream = streams.at(3).toObject();
    EXPECT_EQ(assStream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("ass"));
    EXPECT_EQ(streamTag(assStream, "language"), QStringLiteral("ger"));
    // The title comes back with plain quotes, which shows that the escaping in the line was undone
    // exactly once.
    EXPECT_EQ(streamTag(assStream, "title"), QStringLiteral("Fan \"cut\""));
    EXPECT_EQ(streamDisposition(assStream, "default"), 0);
}

// An external file with a name full of filter syntax, burned with a forced
// style: the style text, the record's font, and a frame that shows it.
TEST_F(SubtitleTest, ExternalFileBurnsWithForcedStyle)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("clip.mkv"));
    const QString subtitles = m_dir.filePath(QStringLiteral("Bob's: subs [1], x;y.srt"));
    ASSERT_TRUE(makeSubtitledClip(source, false));
    ASSERT_TRUE(writeBytes(subtitles, kSrtText));
    BatchItemPtr item = clipItem(source, subtitledClipStreams(false));
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("hard");
    hard->HardburningUseExternalFile = true;
    hard->ExternalHardburningSubtitleFile = makeFile(subtitles);
    hard->HardburnForceStyle = true;
    hard->HardburnForceSize.clear();
    // 16, 32, 48 are 10, 20, 30 in hex and are written blue first: &H00302010. The transparency
    // 150 is hex 96 and stands before the black background: &H96000000.
    hard->HardburnForceColor = Color::fromRgb(16, 32, 48);
    hard->HardburningForceBackground = true;
    hard->HardburnForceTransparency = 150;
    hard->HardburnForceAlignment = 2;
    item->EncodeSubtitleObjects.push_back(hard);
    addItem(item);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));

    const QString& line = item->plan.encodeLine;
    EXPECT_TRUE(line.contains(QStringLiteral("FontName=Arial,Fontsize=20,PrimaryColour=&H00302010,BorderStyle=4,"
                                             "BackColour=&H96000000,Alignment=2")))
        << line.toStdString();
    EXPECT_TRUE(hard->HardburnForceFont.isEmpty()) << "the build writes none of the item's records";
    QString log;
    // The line is run here without a job, so the test itself has to add the environment that
    // points ffmpeg to the written fontconfig file.
    const platform::RunResult run =
        platform::runToEnd(ffmpegPath(), platform::splitCommandLine(line), patientMs(120000),
                           engine::withFontconfig(QProcessEnvironment::systemEnvironment()));
    ASSERT_EQ(run.exitCode, 0) << run.output.right(1500).toStdString() << "\n" << line.toStdString();
    // At 25 frames a second, frame 12 lies about half a second in, while the subtitle is shown
    // from 0 to 1 s.
    const QByteArray burned = greyFrame(item->outputFile->path(), 12);
    ASSERT_EQ(burned.size(), 160 * 120);
    // The rectangle is the whole frame, so only the count matters here. FFV1 loses nothing, so the
    // changed pixels come from the burned text and not from the encoding.
    EXPECT_GT(compareFrames(burned, greyFrame(source, 12), Rect{0, 0, 159, 119}).count, 100);
}

// A text stream of the source is taken out into a work file of its own and
// burned; the job's run sees our fontconfig file, burns what the system's
// configuration burns, and leaves no work file behind.
TEST_F(SubtitleTest, SourceTextStreamBurnsThroughAJob)
{
    SKIP_WITHOUT_FFMPEG();
    const FakeDesktopServices services;
    // Set before the build, because a text stream of the source is taken out while the line is
    // being made. The burns of an external file or of a picture stream build without it.
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());

    const QString source = m_dir.filePath(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(makeSubtitledClip(source, false));
    BatchItemPtr item = clipItem(source, subtitledClipStreams(false));
    // 116 letters and ".mkv" make a name of 120 characters, which has to come through the start
    // unshortened.
    const QString longName = QString(116, QLatin1Char('n')) + QStringLiteral(".mkv");
    item->outputFile = makeFile(m_dir.filePath(longName));
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("hard");
    item->EncodeSubtitleObjects.push_back(hard);
    addItem(item);
    // Makes the plan and its work file; the encode itself begins only with batchScheduler().start
    // further down, so the line can be examined and run by hand in between.
    ASSERT_TRUE(startAndWait(item));

    EXPECT_EQ(item->outputFile->name(), longName);
    EXPECT_EQ(item->plan.status.subtitles, QStringLiteral("Hardburn Embedded Subtitles clip.mkv"));
    EXPECT_TRUE(item->plan.needsFontconfigPath);
    const QStringList work = engine::itemWorkFiles(*item);
    ASSERT_EQ(work.size(), 1);
    EXPECT_TRUE(work.front().startsWith(engine::privateWorkFolder()));
    // The burn filter element of the build, as the stored line hands it to
    // ffmpeg in the video filter chain.
    const QStringList lineArgs = platform::splitCommandLine(item->plan.encodeLine);
    const qsizetype vf = lineArgs.indexOf(QStringLiteral("-vf"));
    ASSERT_GE(vf, 0) << item->plan.encodeLine.toStdString();
    const QString HardburnSubtitleFilter = lineArgs.value(vf + 1);
    // The filter must read the extracted file and not the clip; its path is escaped like any other
    // value in a filter.
    EXPECT_TRUE(HardburnSubtitleFilter.contains(engine::escapeFilterValue(work.front())));

    // The same line with the system's own fontconfig, into another file.
    QStringList args = platform::splitCommandLine(item->plan.encodeLine);
    const QString systemBurn = m_dir.filePath(QStringLiteral("system.mkv"));
    args.last() = systemBurn;
    // Has to run before the job: the line reads the extracted work file, and that file is deleted
    // once the job has ended.
    ASSERT_EQ(platform::runToEnd(ffmpegPath(), args, patientMs(120000)).exitCode, 0);

    batchScheduler().start(item);
    // Waits until the engine is gone and the converting flag is down, as either one alone could
    // still change. The result is checked after that.
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 60000));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
    const QByteArray ours = greyFrame(item->outputFile->path(), 12);
    ASSERT_EQ(ours.size(), 160 * 120);
    // Byte equality is possible because both outputs are FFV1 from the same line; a different font
    // choice would show up as differing pixels.
    EXPECT_EQ(ours, greyFrame(systemBurn, 12));
    EXPECT_GT(compareFrames(ours, greyFrame(source, 12), Rect{0, 0, 159, 119}).count, 20);
    // Removed beside the window.
    EXPECT_TRUE(runEventsUntil([&work] { return !QFileInfo::exists(work.front()); }));
    EXPECT_TRUE(engine::itemWorkFiles(*item).isEmpty());

    // The condition is never true, so this just runs the event loop for the full 20 ms and lets
    // pending events arrive while the item and the fake services still exist.
    runEventsUntil([] { return false; }, 20);
}

// Each build takes the stream out into a new file; the earlier one goes
// when the item is idle, stays while a job of it may read it, and goes with
// the item.
TEST_F(SubtitleTest, ExtractedFilesLiveAsLongAsTheItemNeedsThem)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = m_dir.filePath(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(makeSubtitledClip(source, false));
    BatchItemPtr item = clipItem(source, subtitledClipStreams(false));
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("hard");
    item->EncodeSubtitleObjects.push_back(hard);
    addItem(item);

    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QStringList first = engine::itemWorkFiles(*item);
    ASSERT_EQ(first.size(), 1);
    // The item is idle, so its second build replaces the first file: the list holds one path
    // again, and a different one. The old file vanishes a little later, hence the wait with events
    // running.
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QStringList second = engine::itemWorkFiles(*item);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second, first);
    EXPECT_TRUE(runEventsUntil([&first] { return !QFileInfo::exists(first.front()); }));

    // A queued item may have a job whose line names the second file, so the third build must add
    // its file and keep that one, giving two.
    item->status = StatusQueued;
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QStringList both = engine::itemWorkFiles(*item);
    EXPECT_EQ(both.size(), 2);
    EXPECT_TRUE(both.contains(second.front()));

    // The batch list and the local pointer both own the item. Both have to let go before it is
    // destroyed and its work files can be deleted.
    BatchItems.clear();
    item.reset();
    // A new item starts with no work files and must not take over those of the item just
    // destroyed.
    const BatchItem other;
    EXPECT_TRUE(engine::itemWorkFiles(other).isEmpty());
    for (const QString& path : both)
        EXPECT_TRUE(runEventsUntil([&path] { return !QFileInfo::exists(path); })) << path.toStdString();
}

// A stream that cannot be taken out as text: told, nothing burned, no work
// file kept.
TEST_F(SubtitleTest, FailedExtractionIsToldAndLeavesNothing)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = m_dir.filePath(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(makeTestClip(source, 1.0));
    // The first text names a stream number that the clip doesn't have. The second has further
    // arguments where only a number belongs. Both must end in the same message, with nothing
    // burned.
    for (const QString& streams : {QStringLiteral("Stream #0:5: Subtitle: subrip\r\n"),
                                   QStringLiteral("Stream #0:1 -y /tmp/x: Subtitle: subrip\r\n")}) {
        SCOPED_TRACE(streams.toStdString());
        pieceFor([&](BatchItem& i) {
            // Replaces the made-up path from pieceFor with a real clip, so that the failure comes
            // from the stream and not from a missing source.
            i.sourcePath = makeFile(source);
            i.SubtitlesStreams = streams;
            auto hard = std::make_shared<SubtitleObject>();
            hard->Type = QStringLiteral("hard");
            i.EncodeSubtitleObjects.push_back(hard);
        });
        EXPECT_TRUE(m_build->HardburnSubtitleFilter.isEmpty());
        EXPECT_EQ(m_item->StatusSubtitlesText, QString());
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages.front().startsWith(QStringLiteral("Error reading subtitles.\r\n\r\n")));
        EXPECT_TRUE(engine::itemWorkFiles(*m_item).isEmpty());
        // Looks into the folder itself too, as a half-written file might remain there without
        // being listed for the item.
        EXPECT_TRUE(QDir(engine::privateWorkFolder()).entryList({QStringLiteral("subtitlestream*")}).isEmpty());
    }
}

// A DVD subtitle stream of the source laid over the picture: the graph
// replaces the filters and the stream mapping, and only the subtitle's
// rectangle changes.
TEST_F(SubtitleTest, PictureStreamIsLaidOverTheVideo)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(makeSubtitledClip(source, true));
    BatchItemPtr item = clipItem(source, subtitledClipStreams(true));
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("hard");
    // Counts subtitle streams from 0: the subrip stream is 0 and the DVD stream is 1, so the graph
    // names [0:s:1] although the file lists it as stream #0:3.
    hard->StreamHardBurnStreamID = 1;
    item->EncodeSubtitleObjects.push_back(hard);
    addItem(item);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));

    const QString& line = item->plan.encodeLine;
    EXPECT_TRUE(line.contains(
        QStringLiteral(" -filter_complex \"[0:v][0:s:1]overlay=eof_action=pass[out]\" -map [out]  -map 0:a:0 -sn")))
        << line.toStdString();
    // The video now comes from the graph's [out]. Mapping 0:0 as well would put the untouched
    // picture into the output as a second video stream.
    EXPECT_FALSE(line.contains(QStringLiteral("-map 0:0"))) << line.toStdString();
    EXPECT_EQ(item->plan.status.subtitles, QStringLiteral("Hardburn Embedded Subtitles"));
    // Where the subtitle shows nothing, the overlay leaves each picture as
    // it takes it (as 4:2:0 with room for alpha), and the rest of the
    // filters make it (here only the size the line writes): the ends are
    // named, and the subtitle's stream with them, for the check to ask
    // where it shows anything.
    const auto pictureOf = [](const BatchItem& built) {
        // Returns a copy, or nothing where the plan has no picture stream, so the result doesn't
        // depend on the plan staying as it is.
        const auto& streams = built.plan.planned.streams;
        const auto found = std::find_if(streams.begin(), streams.end(),
                                        [](const PlannedStream& s) { return s.kind == PlannedStream::Kind::Picture; });
        return found == streams.end() ? std::optional<PlannedStream>() : std::optional<PlannedStream>(*found);
    };
    const std::optional<PlannedStream> planned = pictureOf(*item);
    ASSERT_TRUE(planned);
    EXPECT_TRUE(planned->endsNamed) << planned->endsUnnamedWhy.toStdString();
    EXPECT_EQ(planned->burntSubtitle, 1);
    EXPECT_EQ(planned->pictureChain, std::optional<QString>(QStringLiteral("format=yuva420p,scale=160:120")));
    // Beside a colour filter, the chain holds that filter after it.
    BatchItemPtr coloured = clipItem(source, subtitledClipStreams(true));
    // The second item gets its own copy of the record, so the two items share no settings.
    coloured->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>(*hard));
    auto eq = std::make_shared<FilterObject>();
    eq->filterType = QStringLiteral("Color EQ Adjustment");
    eq->EQBrightness = 20;
    coloured->EncodeFilterObjects.push_back(eq);
    addItem(coloured);
    ASSERT_TRUE(BuildFFmpegCommandLine(coloured));
    const std::optional<PlannedStream> colouredPicture = pictureOf(*coloured);
    ASSERT_TRUE(colouredPicture);
    EXPECT_TRUE(colouredPicture->endsNamed) << colouredPicture->endsUnnamedWhy.toStdString();
    EXPECT_EQ(colouredPicture->burntSubtitle, 1);
    ASSERT_TRUE(colouredPicture->pictureChain);
    EXPECT_TRUE(colouredPicture->pictureChain->startsWith(QStringLiteral("format=yuva420p,eq=")))
        << colouredPicture->pictureChain->toStdString();
    // The chain describes pictures on which the subtitle shows nothing, so it leaves out the
    // overlay. The encode line checked next has it, directly before the eq filter.
    EXPECT_FALSE(colouredPicture->pictureChain->contains(QStringLiteral("overlay")))
        << colouredPicture->pictureChain->toStdString();
    EXPECT_TRUE(coloured->plan.encodeLine.contains(QStringLiteral("[0:v][0:s:1]overlay=eof_action=pass,eq=")))
        << coloured->plan.encodeLine.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    const QByteArray burned = greyFrame(item->outputFile->path(), 12);
    ASSERT_EQ(burned.size(), 160 * 120);
    const FrameDifference difference = compareFrames(burned, greyFrame(source, 12), kVobSubRect);
    // Columns 40 to 71 and rows 40 to 47, edges included, are 32 x 8 = 256 pixels. All of them
    // must change, and with allInside nothing else may.
    EXPECT_EQ(difference.count, 32 * 8);
    EXPECT_TRUE(difference.allInside);
    EXPECT_EQ(codecNames(probe(item->outputFile->path())), (QStringList{"ffv1", "aac"}));
}

// Only builds pieces and never runs ffmpeg, so it needs no clip.
TEST_F(SubtitleTest, PictureStreamGraphsAndTheDvdPalette)
{
    const QString vob = m_dir.filePath(QStringLiteral("VTS_01_1.VOB"));
    const QString ifo = m_dir.filePath(QStringLiteral("VTS_01_1.IFO"));
    // One byte is enough: the files only have to exist so that the palette can be found beside the
    // source.
    ASSERT_TRUE(writeBytes(vob, "x") && writeBytes(ifo, "x"));
    // Sets the source and the stream lines as well as the record. A case that wants another source
    // must therefore set it after this call. Number 1 is the second picture stream, giving
    // [0:s:1].
    const auto picture = [&](BatchItem& i) -> SubtitleObject& {
        i.sourcePath = makeFile(vob);
        i.SubtitlesStreams = QStringLiteral("Stream #0:2: Subtitle: dvd_subtitle\r\nStream #0:3: Subtitle: "
                                            "hdmv_pgs_subtitle\r\n");
        auto hard = std::make_shared<SubtitleObject>();
        hard->Type = QStringLiteral("hard");
        hard->StreamHardBurnStreamID = 1;
        i.EncodeSubtitleObjects.push_back(hard);
        return *hard;
    };
    // The scaler fits the subtitle to the pictures it is laid on; their own
    // size is the size row's and the filters', whatever the subtitle's.
    pieceFor([&](BatchItem& i) {
        // The output size must not slip into the graph: the subtitle is scaled to 160:120, the
        // size of the pictures it is laid on, and not to 1280x720.
        m_build->VideoSizePart = QStringLiteral(" -s 1280x720");
        picture(i).HardburningScaler = true;
    });
    EXPECT_EQ(m_build->ImageSubtitleBurnPiece,
              QStringLiteral(" -filter_complex \"[0:s:1]scale=160:120[sub];[0:v][sub]overlay=eof_action=pass[out]\""
                             " -map [out]  -map 0:a:0"));
    // Where the build cannot tell their size, the subtitle takes theirs as
    // they come.
    pieceFor([&](BatchItem& i) {
        picture(i).HardburningScaler = true;
        // With no size known there are no numbers to write, so scale2ref takes the video as its
        // reference and hands both streams on to the overlay.
        i.VideoResolution.clear();
    });
    EXPECT_TRUE(m_build->ImageSubtitleBurnPiece.startsWith(
        QStringLiteral(" -filter_complex \"[0:s:1][0:v]scale2ref[sub][video];[video][sub]overlay")))
        << m_build->ImageSubtitleBurnPiece.toStdString();
    EXPECT_EQ(m_build->InputOptionsPiece, QStringLiteral(" -ifo_palette ") + platform::quoteArg(ifo));

    // A start looks for the palette beside the window and hands its find to
    // the build, which takes it as it is: it looks for itself only where no
    // start looked for this source.
    const QString lowerVob = m_dir.filePath(QStringLiteral("movie.vob"));
    const QString lowerIfo = m_dir.filePath(QStringLiteral("movie.IFO"));
    ASSERT_TRUE(writeBytes(lowerVob, "x") && writeBytes(lowerIfo, "x"));
    // Three states of `looked` matter. No value means that no start looked, so the build searches.
    // A value for this source is taken as it stands, even when its palette is empty and an .IFO
    // lies on disk. A value for another source is ignored, and the build searches again.
    const struct {
        const char* name;
        QString source;
        std::optional<DvdPalette> looked;
        QString palette; // the .IFO the line names, if any
    } looks[] = {
        {"the start found none", vob, DvdPalette{vob, QString()}, QString()},
        {"the start found it", vob, DvdPalette{vob, ifo}, ifo},
        {"the look was another source's", vob, DvdPalette{lowerVob, QString()}, ifo},
        {"no start looked, a lower-case .vob", lowerVob, std::nullopt, lowerIfo},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        pieceFor([&](BatchItem& i) {
            picture(i);
            // Must follow picture(i), which has just set the source to the upper-case .VOB.
            i.sourcePath = makeFile(look.source);
            m_build->request.dvdPalette = look.looked;
        });
        EXPECT_EQ(m_build->InputOptionsPiece,
                  look.palette.isEmpty() ? QString()
                                         : QStringLiteral(" -ifo_palette ") + platform::quoteArg(look.palette));
    }

    // The deinterlacer and what follows it head the overlay; separate and
    // external audio come from their own inputs.
    pieceFor([&](BatchItem& i) {
        picture(i);
        auto deinterlace = std::make_shared<FilterObject>();
        deinterlace->filterType = QStringLiteral("Yadif");
        i.EncodeFilterObjects.push_back(deinterlace);
        // Both audio records below are copies of the item's first one with a few fields changed.
        // The external one is read from input 1 and mapped as 1:0. The one saved separately adds
        // no map to this line, so the piece ends after two audio maps.
        auto external = std::make_shared<AudioObject>(*i.EncodeAudioStreamsObjects.front());
        external->ExternalFile = makeFile(QStringLiteral("/s/voice.wav"));
        external->ExternalaudioStreams = QStringLiteral("Stream #0:0: Audio: pcm_s16le, 44100 Hz, mono\r\n");
        i.EncodeAudioStreamsObjects.push_back(external);
        auto separate = std::make_shared<AudioObject>(*i.EncodeAudioStreamsObjects.front());
        separate->EncodeAudioSaveSeperate = true;
        i.EncodeAudioStreamsObjects.push_back(separate);
    });
    EXPECT_TRUE(m_build->ImageSubtitleBurnPiece.startsWith(QStringLiteral(" -filter_complex \"[0:v]yadif")))
        << m_build->ImageSubtitleBurnPiece.toStdString();
    // The filters before the overlay end in the label [b], which then takes the video's place as
    // the overlay's first input.
    EXPECT_TRUE(m_build->ImageSubtitleBurnPiece.endsWith(
        QStringLiteral("[b];[b][0:s:1]overlay=eof_action=pass[out]\" -map [out]  -map 0:a:0"
                       " -map 1:0")))
        << m_build->ImageSubtitleBurnPiece.toStdString();

    // Another source kind never gets the palette.
    pieceFor([&](BatchItem& i) {
        picture(i);
        // Has the same base name as the .IFO in that folder, so only the kind of source can be the
        // reason that no palette is named.
        i.sourcePath = makeFile(m_dir.filePath(QStringLiteral("VTS_01_1.mkv")));
    });
    EXPECT_EQ(m_build->InputOptionsPiece, QString());
}

} // namespace
} // namespace kestrova::test
