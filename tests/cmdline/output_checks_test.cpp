// Stream choices refused before the start, and the target ahead of the
// options that override it.

#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/common/builder_messages.h"
#include "cmdline/common/output_naming.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using OutputChecksTest = QuietBuildTest;

// Runs the rows one after another through BuildFFmpegCommandLine in one temporary folder. A
// refusal arrives as a CommandLineBuildError, whose message is kept for comparison; a message left
// empty means the build was accepted.
TEST_F(OutputChecksTest, UnreadableStreamChoicesAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        const char* container;
        const char* extension;
        std::function<void(BatchItem&)> setUp;
        // Matched as a part of the message, so a row may give just the fragment it cares about,
        // such as "(audio stream 2)".
        const char* refusal; // nullptr: accepted
    };
    // Builds a setUp that changes the first audio stream alone, so the item must come with at
    // least one. The pointer is captured, not the text, which is enough for the string literals
    // passed here.
    const auto audioCodec = [](const char* codec) {
        return [codec](BatchItem& i) { i.EncodeAudioStreamsObjects[0]->codec = QLatin1String(codec); };
    };
    const Case cases[] = {
        {"yuv with audio", "MKV", ".yuv", {}, "A .yuv file holds raw video only"},
        {"yuv in MOV too", "MOV", ".yuv", {}, "A .yuv file holds raw video only"},
        {"yuv without audio", "MKV", ".yuv", [](BatchItem& i) { i.EncodeAudioStreamsObjects.clear(); }, nullptr},
        {"PCM in a transport stream", "MPEG TS", ".ts", audioCodec("PCM_S16LE"),
         "The MPEG TS container cannot carry PCM_S16LE audio (audio stream 1)"},
        {"big-endian PCM as well", "MPEG TS", ".ts", audioCodec("pcm_s24be"), "cannot carry pcm_s24be audio"},
        {"PCM in AVCHD", "AVCHD", ".m2ts", audioCodec("PCM_S32LE"), "The AVCHD container cannot carry"},
        {"AC3 in a transport stream", "MPEG TS", ".ts", audioCodec("AC3"), nullptr},
        {"PCM in MKV", "MKV", ".mkv", audioCodec("PCM_S16LE"), nullptr},
        // 64-bit PCM in MOV is written as 32-bit PCM (choice_mends_test).
        {"64-bit PCM in MOV", "MOV", ".mov", audioCodec("PCM_S64LE"), nullptr},
        {"QuickTime RLE in MKV", "MKV", ".mkv",
         [](BatchItem& i) { i.video()->codec = QStringLiteral("QUICKTIME RLE"); },
         "The MKV container cannot carry QUICKTIME RLE video (the video stream)"},
        {"the second stream is named", "MPEG TS", ".ts",
         [](BatchItem& i) {
             // The copy is taken before any codec changes, so stream 1 keeps the codec it came
             // with and just the added one is PCM. The message counts from one: index 1 in the
             // list is "audio stream 2".
             auto second = std::make_shared<AudioObject>(*i.EncodeAudioStreamsObjects[0]);
             second->codec = QStringLiteral("PCM_S16BE");
             i.EncodeAudioStreamsObjects.push_back(second);
         },
         "(audio stream 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The batch list is shared by the whole program and would otherwise still hold the item of
        // the row before.
        BatchItems.clear();
        // The source is a name without a file behind it. That is why a refused row can expect an
        // empty folder, although source and output share it.
        BatchItemPtr item = makeItem(m_dir.filePath(QStringLiteral("in.mp4")), m_dir.path());
        item->EncodeContainer = QLatin1String(c.container);
        item->EncodeFileExtension = QLatin1String(c.extension);
        // Rows written with {} hold an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (c.setUp)
            c.setUp(*item);
        addItem(item);
        QString refusal;
        try {
            // Just the expected exception type is caught below; another one would end the test as
            // a failure instead of passing for a refusal.
            BuildFFmpegCommandLine(item);
        } catch (const CommandLineBuildError& e) {
            refusal = e.message();
        }
        // A refused item must look as if no build had been tried: no encode line in its plan and
        // its status still 0.
        if (c.refusal) {
            EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal))) << refusal.toStdString();
            EXPECT_TRUE(item->plan.encodeLine.isEmpty());
            EXPECT_EQ(item->status, 0) << "stays idle";
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        }
        // Nothing is left in the output folder by a refusal.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), qsizetype(c.refusal ? 0 : 1));
        // An accepted row leaves one file, its reserved output. Without this clearing, a refused
        // row after it would count 1 where it expects 0.
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
    }
}

// A DVD target chooses audio of its own; the item's choice goes after it,
// so that it counts: PCM becomes DVD audio, not the target's AC-3.
TEST_F(OutputChecksTest, TheTargetGoesAheadOfTheAudioOptions)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(
        source, 1.0, true,
        {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac")}));
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    BatchItemPtr item = makeItem(source, folder);
    item->EncodeContainer = QStringLiteral("VOB");
    item->EncodeFileExtension = QStringLiteral(".vob");
    item->video()->codec = QStringLiteral("MPEG2VIDEO");
    item->video()->CRF = -1;
    item->general()->EncodeOption_TargetType = QStringLiteral("PAL-DVD");
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("PCM_S16LE");
    addItem(item);
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QString& line = item->plan.encodeLine;
    // PCM_S16LE, as chosen in the item, has to reach the line under the name pcm_dvd. The order in
    // the text is checked first; the run below then shows which of the two audio choices ffmpeg
    // followed.
    ASSERT_LT(line.indexOf(QLatin1String(" -target pal-dvd")), line.indexOf(QLatin1String(" -c:a pcm_dvd")))
        << line.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString();
    // Gathers the codec of each audio stream in the finished file, so a missing or an extra stream
    // fails the comparison as well as a wrong codec.
    QStringList audio;
    for (const auto& s : streamsOf(item->outputFile->path())) {
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
            audio << s.toObject().value(QStringLiteral("codec_name")).toString();
    }
    EXPECT_EQ(audio, QStringList{QStringLiteral("pcm_dvd")});
}

} // namespace
} // namespace kestrova::test
