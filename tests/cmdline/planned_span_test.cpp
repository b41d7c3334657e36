// The span of the source an item's plan holds its output to, and the
// speed it holds it at: the values the part builders that cut the span (the
// trimming window, a selected chapter, a Time Cutter) and the filters that
// change the speed hand back beside their text, as the whole build makes
// them.

#include "filter_fixture.h"

#include "cmdline/encode_starter.h"
#include "cmdline/planned_output.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/chapters_record.h"
#include "records/general_record.h"
#include "records/video_record.h"

namespace kestrova::test {
namespace {

struct SpanCase {
    const char* name;
    std::function<void(BatchItem&)> setUp;
    double start;
    std::optional<double> length;
    std::optional<double> picture = 1.0; // the time scales of the plan
    std::optional<double> sound = 1.0;
    std::optional<double> samples = 1.0;
};

void trimmedBetween(BatchItem& item, const char* start, const char* stop, const char* length)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QLatin1String(start);
    item.EncodeTrimmingStop = QLatin1String(stop);
    item.EncodeTrimmingLength = QLatin1String(length);
}

void withFilter(BatchItem& item, const char* kind, const FilterSetUp& setUp)
{
    item.EncodeFilterObjects.push_back(filterRecord(QLatin1String(kind), setUp));
}

void atHalfSpeed(BatchItem& item)
{
    withFilter(item, "Set PTS", [](FilterObject& f) { f.SetPTSValue = QStringLiteral("2.0*PTS"); });
    withFilter(item, "Audio Tempo", [](FilterObject& f) { f.Atempo = 50; });
}

void intoAvi(BatchItem& item)
{
    item.EncodeContainer = QStringLiteral("AVI");
    item.EncodeFileExtension = QStringLiteral(".avi");
}

void expectScale(const std::optional<double>& got, const std::optional<double>& expected, const char* what)
{
    ASSERT_EQ(got.has_value(), expected.has_value()) << what;
    if (got) {
        EXPECT_NEAR(*got, *expected, 1e-9) << what;
    }
}

using PlannedSpanTest = QuietBuildTest;

TEST_F(PlannedSpanTest, ThePlanHoldsTheSpanTheLineCutsAtTheSpeedItsFiltersGive)
{
    const SpanCase cases[] = {
        {"the whole source", [](BatchItem&) {}, 0, std::nullopt},
        {"the trimming window, frames and all",
         [](BatchItem& i) {
             trimmedBetween(i, "00:00:02", "00:00:05", "00:00:03");
             i.EncodeTrimmingStartFrame = QStringLiteral("12"); // 0.48 s at 25 fps
         },
         2.48, 3.0},
        {"a chapter selected",
         [](BatchItem& i) {
             i.ChaptersStreams = QStringLiteral("Chapter #0:0: start 0.000000, end 2.000000\r\n"
                                                "Chapter #0:1: start 2.000000, end 7.000000\r\n");
             auto chapters = std::make_shared<ChaptersObject>();
             chapters->ChaptersEncodeSelectedChapter = true;
             chapters->ChaptersSelected = 1;
             i.EncodeChaptersObjects.push_back(chapters);
         },
         2.0, 5.0},
        {"a Time Cutter's cuts",
         [](BatchItem& i) {
             withFilter(i, "Time Cutter", [](FilterObject& f) {
                 f.CutTimerStart = QStringLiteral("1.5");
                 f.CutTimerEnd = QStringLiteral("2");
             });
         },
         1.5, 6.5},
        {"a Time Cutter's end only",
         [](BatchItem& i) {
             withFilter(i, "Time Cutter", [](FilterObject& f) {
                 f.CutTimerStart = QStringLiteral("0");
                 f.CutTimerEnd = QStringLiteral("4");
             });
         },
         0, 6.0},
        {"half speed", atHalfSpeed, 0, std::nullopt, 2.0, 2.0, 2.0},
        {"a trim at half speed",
         [](BatchItem& i) {
             trimmedBetween(i, "00:00:01", "00:00:03", "00:00:02");
             atHalfSpeed(i);
         },
         1.0, 2.0, 2.0, 2.0, 2.0},
        // Set Audio PTS moves the samples' times and keeps every sample.
        {"the sound's times stretched",
         [](BatchItem& i) {
             withFilter(i, "Set Audio PTS", [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("0.5*PTS"); });
         },
         0, std::nullopt, 1.0, 0.5, 1.0},
        {"the sound's times stretched beside a slower tempo",
         [](BatchItem& i) {
             withFilter(i, "Set Audio PTS", [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("2.0*PTS"); });
             withFilter(i, "Audio Tempo", [](FilterObject& f) { f.Atempo = 50; });
         },
         0, std::nullopt, 1.0, 4.0, 2.0},
        // AVI plays its sound by its samples: the line lays them on their
        // times, a quarter of them kept where the times go four times as
        // fast, silence between them where the times are stretched.
        {"the sound's times squeezed, laid on them into AVI",
         [](BatchItem& i) {
             intoAvi(i);
             withFilter(i, "Set Audio PTS", [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("0.25*PTS"); });
         },
         0, std::nullopt, 1.0, 0.25, 0.25},
        {"the sound's times stretched beside a slower tempo, laid on them into AVI",
         [](BatchItem& i) {
             intoAvi(i);
             withFilter(i, "Set Audio PTS", [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("2.0*PTS"); });
             withFilter(i, "Audio Tempo", [](FilterObject& f) { f.Atempo = 50; });
         },
         0, std::nullopt, 1.0, 4.0, 4.0},
        {"the sound stamped by its count, laid on its stamps into AVI",
         [](BatchItem& i) {
             intoAvi(i);
             withFilter(i, "Set Audio PTS",
                        [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("N/(25*TB)  [Fixed rate of 25 FPS]"); });
         },
         0, std::nullopt},
        {"twice the tempo twice",
         [](BatchItem& i) {
             withFilter(i, "Audio Tempo", [](FilterObject& f) { f.Atempo = 200; });
             withFilter(i, "Audio Tempo", [](FilterObject& f) { f.Atempo = 200; });
         },
         0, std::nullopt, 1.0, 0.25, 0.25},
        // A count of samples stamped at the sound's own rate keeps its
        // length.
        {"the sound stamped by its count",
         [](BatchItem& i) {
             withFilter(i, "Set Audio PTS",
                        [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("N/(25*TB)  [Fixed rate of 25 FPS]"); });
         },
         0, std::nullopt},
        {"pictures stamped by their count",
         [](BatchItem& i) {
             withFilter(i, "Set PTS", [](FilterObject& f) { f.SetPTSValue = QStringLiteral("N/FRAME_RATE/TB"); });
         },
         0, std::nullopt, std::nullopt},
        {"the pictures kept by MPDecimate stamped by their count",
         [](BatchItem& i) { withFilter(i, "MPDecimate", [](FilterObject& f) { f.mpdecimatePTS = true; }); }, 0,
         std::nullopt, std::nullopt},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchItemPtr item =
            addFilterItem(m_dir.filePath(QStringLiteral("clip.mov")), m_dir.path(), 10.0, RecordArray<FilterObject>());
        c.setUp(*item);
        ASSERT_TRUE(BuildFFmpegCommandLine(item));
        const PlannedOutput& planned = item->plan.planned;
        ASSERT_TRUE(planned.judged()) << item->plan.encodeLine.toStdString();
        EXPECT_NEAR(planned.trimStart, c.start, 1e-9) << item->plan.encodeLine.toStdString();
        expectScale(planned.trimLength, c.length, "length");
        expectScale(planned.pictureTimeScale, c.picture, "picture");
        expectScale(planned.soundTimeScale, c.sound, "sound");
        expectScale(planned.soundSampleScale, c.samples, "samples");
        BatchItems.clear();
    }
}

// How the line reads and ends its source, as the check takes it from the
// plan: the builders' own values, never a search of the line's text.
TEST_F(PlannedSpanTest, ThePlanTellsHowItsLineReadsAndEndsTheSource)
{
    struct FlagCase {
        const char* name;
        std::function<void(BatchItem&)> setUp;
        bool keyFramesOnly = false;
        bool framesCounted = true;
        bool copiesTimestamps = false;
        bool lengthOtherwise = false;
    };
    const FlagCase cases[] = {
        {"the whole source", [](BatchItem&) {}},
        {"key frames only", [](BatchItem& i) { i.advanced()->EncodeOption_DecodeFrameFilter = 4; }, true},
        {"no frame skipped but the references", [](BatchItem& i) { i.advanced()->EncodeOption_DecodeFrameFilter = 2; }},
        {"fields made frames", [](BatchItem& i) { withFilter(i, "Yadif", [](FilterObject& f) { f.YadifMode = 1; }); },
         false, false},
        {"one picture in three",
         [](BatchItem& i) {
             withFilter(i, "Framestep", [](FilterObject& f) { f.FramestepStep = QStringLiteral("3"); });
         },
         false, false},
        {"the source read at a rate of the line's own",
         [](BatchItem& i) { i.advanced()->EncodeOption_DecodeForceDecodeFPS = true; }, false, false},
        {"the source's timestamps kept", [](BatchItem& i) { i.advanced()->EncodeOption_CopyTimestamp = true; }, false,
         true, true},
        {"the source's timestamps kept by the user's own options",
         [](BatchItem& i) { i.general()->EncodeOption_CustomEncodeoptions = QStringLiteral("-copyts"); }, false, true,
         true},
        {"the output ends with its shortest stream",
         [](BatchItem& i) { i.general()->EncodeOption_FinishShortestStream = true; }, false, true, false, true},
        {"the input's timestamps scaled",
         [](BatchItem& i) { i.advanced()->EncodeOption_InputTSScale = QStringLiteral("2"); }, false, true, false, true},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchItemPtr item =
            addFilterItem(m_dir.filePath(QStringLiteral("clip.mov")), m_dir.path(), 10.0, RecordArray<FilterObject>());
        c.setUp(*item);
        ASSERT_TRUE(BuildFFmpegCommandLine(item));
        const PlannedOutput& planned = item->plan.planned;
        const std::string line = item->plan.encodeLine.toStdString();
        EXPECT_TRUE(planned.spanTold) << line;
        EXPECT_EQ(planned.keyFramesOnly, c.keyFramesOnly) << line;
        EXPECT_EQ(planned.framesCounted, c.framesCounted) << line;
        EXPECT_EQ(planned.copiesTimestamps, c.copiesTimestamps) << line;
        EXPECT_EQ(planned.lengthOtherwise, c.lengthOtherwise) << line;
        BatchItems.clear();
    }
}

// A trim whose line keeps the source's timestamps still gets the span's
// pictures only: its ends are the span's first and last pictures, on the
// source's time line, as without them.
TEST_F(PlannedSpanTest, ATrimBesideTheSourcesTimestampsKeptEndsWithTheSpansPictures)
{
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "timestamps kept" : "timestamps from the span's start");
        const BatchItemPtr item =
            addFilterItem(m_dir.filePath(QStringLiteral("clip.mov")), m_dir.path(), 10.0, RecordArray<FilterObject>());
        trimmedBetween(*item, "00:00:02", "00:00:05", "00:00:03");
        item->advanced()->EncodeOption_CopyTimestamp = kept;
        ASSERT_TRUE(BuildFFmpegCommandLine(item));
        const PlannedOutput& planned = item->plan.planned;
        const std::string line = item->plan.encodeLine.toStdString();
        EXPECT_EQ(planned.copiesTimestamps, kept) << line;
        ASSERT_FALSE(planned.streams.empty()) << line;
        const PlannedStream& picture = planned.streams.front();
        ASSERT_EQ(picture.kind, PlannedStream::Kind::Picture);
        ASSERT_TRUE(picture.endsNamed) << line;
        ASSERT_TRUE(picture.firstFromSource && picture.lastFromSource) << line;
        EXPECT_NEAR(*picture.firstFromSource, 2.0, 1e-6) << line;
        EXPECT_NEAR(*picture.lastFromSource, 4.96, 1e-6) << line;
        BatchItems.clear();
    }
}

// What the row says of a copied picture trimmed from 12 s before the key
// frame before the span is known: where it starts, and whether its sound
// starts there too, as the line writes it once the key frame is found.
TEST_F(PlannedSpanTest, ACopiedTrimTellsWhereItsSoundStartsBeforeItsKeyFrameIsKnown)
{
    struct NoteCase {
        const char* source;
        const char* container;
        const char* extension;
        bool soundCopied;
        const char* note; // empty: none
    };
    const NoteCase cases[] = {
        {"film.mp4", "MKV", ".mkv", false,
         "The copied picture starts at the key frame before the trim's start at 0:12, ahead of its sound"},
        // AVI keeps no start of a sound's own: the sound is cut at the key
        // frame with the picture.
        {"film.mp4", "AVI", ".avi", false, "The copy starts at the key frame before the trim's start at 0:12"},
        // A copied sound is not cut by the seek: it starts at the key frame
        // in a container that keeps a sound's own start too.
        {"film.mp4", "MKV", ".mkv", true, "The copy starts at the key frame before the trim's start at 0:12"},
        {"film.mp4", "MPEG TS", ".ts", true, "The copy starts at the key frame before the trim's start at 0:12"},
        // An edit list cuts the copy to the span.
        {"film.mkv", "MP4", ".mp4", false, ""},
        // A transport stream is seeked to its key frame in every container:
        // an encoded sound is cut to the span, a copied one starts there.
        {"recording.ts", "MP4", ".mp4", false,
         "The copied picture starts at the key frame before the trim's start at 0:12, ahead of its sound"},
        {"recording.ts", "AVI", ".avi", false,
         "The copied picture starts at the key frame before the trim's start at 0:12, ahead of its sound"},
        {"recording.ts", "MKV", ".mkv", true, "The copy starts at the key frame before the trim's start at 0:12"},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " into " + c.container);
        const BatchItemPtr item =
            addFilterItem(m_dir.filePath(QLatin1String(c.source)), m_dir.path(), 20.0, RecordArray<FilterObject>());
        item->EncodeContainer = QLatin1String(c.container);
        item->EncodeFileExtension = QLatin1String(c.extension);
        item->video()->codec = QStringLiteral("PassThru");
        if (c.soundCopied)
            item->EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PassThru");
        trimmedBetween(*item, "00:00:12", "00:00:14", "00:00:02");
        EXPECT_EQ(copiedTrimNote(*item), QLatin1String(c.note));
        BatchItems.clear();
    }
}

} // namespace
} // namespace kestrova::test
