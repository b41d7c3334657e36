// Subtitles burnt in beside the item's video filters: the line keeps every
// filter of the chain, in its order, and each subtitle is drawn on the
// pictures it belongs to, at their times, whatever speed the filters give
// them. The real builder's line runs through ffmpeg on a generated source
// with a DVD subtitle stream (and a text file), and the output is decoded:
// its size, rate and length, and the subtitle's pixels against the same
// item encoded without the subtitle.

#include "filter_fixture.h"
#include "subtitle_fixture.h"
#include "support/decoded_length.h"
#include "support/joined_and_disc_sources.h"

#include "prefs/ffmpeg_capabilities.h"
#include "records/subtitle_record.h"

namespace kestrova::test {
namespace {

// Pixels that differ between two frames of the same size.
int differingPixels(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

struct BurnCase {
    const char* name;
    std::function<RecordArray<FilterObject>()> filters;
    int width, height;
    double rate;    // pictures a second
    double seconds; // of picture and of sound
    int shownFrame; // a frame of the output whose source picture carries the subtitle
    int hiddenFrame;
    const char* aspect = nullptr; // the display aspect the line writes
};

void PrintTo(const BurnCase& c, std::ostream* os)
{
    *os << c.name;
}

RecordArray<FilterObject> one(const QString& kind, const FilterSetUp& setUp = {})
{
    return {filterRecord(kind, setUp)};
}

std::shared_ptr<FilterObject> speed(const char* setPts)
{
    return filterRecord(QStringLiteral("Set PTS"), [=](FilterObject& f) { f.SetPTSValue = QLatin1String(setPts); });
}

std::shared_ptr<FilterObject> tempo(qint64 hundredths)
{
    return filterRecord(QStringLiteral("Audio Tempo"), [=](FilterObject& f) { f.Atempo = hundredths; });
}

std::shared_ptr<FilterObject> quarterTurn()
{
    return filterRecord(QStringLiteral("Rotate"), [](FilterObject& f) { f.RotateTurn = 1; });
}

// The source: 2 s of 160x120 pictures at 25 a second, the subtitle on its
// first second (frames 0 to 24).
const BurnCase kImageCases[] = {
    {"NoFilter", [] { return RecordArray<FilterObject>{}; }, 160, 120, 25, 2.0, 12, 37},
    {"Crop",
     [] {
         return one(QStringLiteral("Cropping"), [](FilterObject& f) {
             f.CropMode = 4;
             f.CropTop = f.CropBottom = 8;
         });
     },
     160, 104, 25, 2.0, 12, 37},
    {"Rotate", [] { return RecordArray<FilterObject>{quarterTurn()}; }, 120, 160, 25, 2.0, 12, 37},
    {"Scale",
     [] {
         return one(QStringLiteral("Scale"), [](FilterObject& f) {
             f.ScaleWidth = 320;
             f.ScaleHeight = 240;
         });
     },
     320, 240, 25, 2.0, 12, 37},
    // The padded picture goes into the output's 160x120, shown at 16:9.
    {"Pad16to9", [] { return one(QStringLiteral("Padding"), [](FilterObject& f) { f.PadAutoto196 = true; }); }, 160,
     120, 25, 2.0, 12, 37, "16:9"},
    {"Fades",
     [] {
         return one(QStringLiteral("Video Fade-In/Out"), [](FilterObject& f) {
             f.FadeIn = 0.2;
             f.FadeOut = 0.2;
         });
     },
     // Frames inside the fades: the subtitle fades in with the picture, and
     // the last frames darken alike.
     160, 120, 25, 2.0, 2, 47},
    {"DrawText",
     [] {
         return one(QStringLiteral("Draw Text"), [](FilterObject& f) {
             f.DrawTextFont = QStringLiteral("Arial");
             f.DrawTextSize = QStringLiteral("16");
             f.DrawTextAlpha = 100;
             f.DrawTextText = QStringLiteral("Kestrova");
             f.DrawTextPosX = f.DrawTextPosY = QStringLiteral("0");
         });
     },
     160, 120, 25, 2.0, 12, 37},
    {"Negate", [] { return one(QStringLiteral("Color Curves"), [](FilterObject& f) { f.CurvesPreset = 8; }); }, 160,
     120, 25, 2.0, 12, 37},
    // Half speed: 50 pictures in 4 s, the subtitle still on the first 25
    // (at 1.44 s, frame 18 is past the cue's second of output time).
    {"HalfSpeed",
     [] {
         return RecordArray<FilterObject>{speed("2.0*PTS [Slow down x2]"), tempo(50)};
     },
     160, 120, 12.5, 4.0, 18, 37},
    // Double speed: every picture kept, 50 a second in 1 s; frame 37 (1.48 s
    // of the source) lies past the subtitle's second.
    {"DoubleSpeed",
     [] {
         return RecordArray<FilterObject>{speed("0.5*PTS"), tempo(200)};
     },
     160, 120, 50, 1.0, 6, 37},
    {"Deinterlace", [] { return one(QStringLiteral("Yadif")); }, 160, 120, 25, 2.0, 12, 37},
    // A leading deinterlacer goes ahead of the subtitle, the rest after it.
    {"DeinterlaceThenScale",
     [] {
         RecordArray<FilterObject> filters = one(QStringLiteral("Yadif"));
         filters.push_back(filterRecord(QStringLiteral("Scale"), [](FilterObject& f) {
             f.ScaleWidth = 320;
             f.ScaleHeight = 240;
         }));
         return filters;
     },
     320, 240, 25, 2.0, 12, 37},
    {"CropRotateSlowDown",
     [] {
         RecordArray<FilterObject> filters = one(QStringLiteral("Cropping"), [](FilterObject& f) {
             f.CropMode = 4;
             f.CropLeft = f.CropRight = 16;
         });
         filters.push_back(quarterTurn());
         filters.push_back(speed("2.0*PTS"));
         filters.push_back(tempo(50));
         return filters;
     },
     120, 128, 12.5, 4.0, 18, 37},
};

class BurnBesideFilters : public QuietBuild<::testing::TestWithParam<BurnCase>> {
protected:
    void SetUp() override
    {
        QuietBuild::SetUp();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    }

    // A lossless item of the source with the case's filters.
    BatchItemPtr itemFor(const QString& source, const QString& folder, const RecordArray<FilterObject>& filters)
    {
        BatchItemPtr item = addLosslessFilterItem(source, m_dir.filePath(folder), 2.0, filters);
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: ffv1, yuv420p, 160x120, 25 fps");
        item->SubtitlesStreams = subtitledClipStreams(true);
        return item;
    }

    // The output against the same filters without the subtitle: the
    // picture's size, rate and length, the sound's length, and the
    // subtitle's pixels on the frames it belongs to only.
    void expectBurnt(const BurnCase& c, const QString& burnt, const QString& plain, const QString& line)
    {
        const QJsonArray streams = streamsOf(burnt);
        ASSERT_FALSE(streams.isEmpty()) << line.toStdString();
        const QJsonObject video = streams.at(0).toObject();
        EXPECT_EQ(video.value(QStringLiteral("codec_type")).toString(), QStringLiteral("video"));
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), c.width) << line.toStdString();
        EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), c.height) << line.toStdString();
        if (c.aspect) {
            EXPECT_EQ(video.value(QStringLiteral("display_aspect_ratio")).toString(), QLatin1String(c.aspect));
        }
        const std::optional<DecodedStream> picture = decodedStream(burnt, QStringLiteral("v:0"));
        const std::optional<DecodedStream> sound = decodedStream(burnt, QStringLiteral("a:0"));
        ASSERT_TRUE(picture && sound) << line.toStdString();
        // Up to two pictures' or the sound's last frames more.
        EXPECT_NEAR(picture->seconds, c.seconds, 0.1) << line.toStdString();
        EXPECT_NEAR(sound->seconds, c.seconds, 0.1) << line.toStdString();
        EXPECT_NEAR(double(picture->frames) / picture->seconds, c.rate, c.rate * 0.05) << line.toStdString();

        const QByteArray shown = greyFrame(burnt, c.shownFrame);
        ASSERT_EQ(shown.size(), c.width * c.height);
        EXPECT_GT(differingPixels(shown, greyFrame(plain, c.shownFrame)), 40) << line.toStdString();
        EXPECT_EQ(differingPixels(greyFrame(burnt, c.hiddenFrame), greyFrame(plain, c.hiddenFrame)), 0)
            << line.toStdString();
    }
};

TEST_P(BurnBesideFilters, PictureSubtitleKeepsEveryFilter)
{
    SKIP_WITHOUT_FFMPEG();
    const BurnCase& c = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("dvd.mkv"));
    ASSERT_TRUE(makeSubtitledClip(source, true, 2));

    const BatchItemPtr item = itemFor(source, QStringLiteral("burnt"), c.filters());
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("Hard");
    hard->StreamHardBurnStreamID = 1;
    item->EncodeSubtitleObjects.push_back(hard);
    const QString burnt = encodeItem(item);
    ASSERT_FALSE(burnt.isEmpty());
    const QString line = item->plan.encodeLine;
    EXPECT_EQ(item->plan.status.subtitles, QStringLiteral("Hardburn Embedded Subtitles"));

    const QString plain = encodeItem(itemFor(source, QStringLiteral("plain"), c.filters()));
    ASSERT_FALSE(plain.isEmpty());
    expectBurnt(c, burnt, plain, line);
}

INSTANTIATE_TEST_SUITE_P(Filters, BurnBesideFilters, ::testing::ValuesIn(kImageCases),
                         [](const ::testing::TestParamInfo<BurnCase>& info) { return std::string(info.param.name); });

// A Blu-ray film's PGS subtitle (shown from 1 s to 2 s of a 6 s source of
// 150 pictures; its stream's last event lies 2^32 ms after its clear
// event) burnt in alone, beside a deinterlacer in each place, in a chain
// of three and at twice the speed: the burn ends with the pictures, every
// one of them and no more.
const BurnCase kPgsCases[] = {
    {"Alone", [] { return RecordArray<FilterObject>{}; }, 160, 120, 25, 6.0, 37, 100},
    {"DeinterlacedFirst", [] { return one(QStringLiteral("Yadif")); }, 160, 120, 25, 6.0, 37, 100},
    {"DeinterlacedAfterAScale",
     [] {
         RecordArray<FilterObject> filters = one(QStringLiteral("Scale"), [](FilterObject& f) {
             f.ScaleWidth = 320;
             f.ScaleHeight = 240;
         });
         filters.push_back(filterRecord(QStringLiteral("Yadif")));
         return filters;
     },
     320, 240, 25, 6.0, 37, 100},
    {"ChainOfThree",
     [] {
         RecordArray<FilterObject> filters = one(QStringLiteral("Cropping"), [](FilterObject& f) {
             f.CropMode = 4;
             f.CropLeft = f.CropRight = 16;
         });
         filters.push_back(filterRecord(QStringLiteral("Yadif")));
         filters.push_back(quarterTurn());
         return filters;
     },
     120, 128, 25, 6.0, 37, 100},
    // Twice the speed: every picture kept, 50 a second in 3 s; frame 37
    // (1.48 s of the source) carries the subtitle.
    {"DoubleSpeed",
     [] {
         return RecordArray<FilterObject>{speed("0.5*PTS"), tempo(200)};
     },
     160, 120, 50, 3.0, 37, 100},
};

class PgsBurn : public BurnBesideFilters {};

TEST_P(PgsBurn, EndsWithItsPictures)
{
    SKIP_WITHOUT_FFMPEG();
    const BurnCase& c = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("film.mkv"));
    ASSERT_TRUE(makePgsSubtitledMkv(source, 6));
    const auto itemOf = [&](const QString& folder, bool burnt) {
        BatchItemPtr item = addLosslessFilterItem(source, m_dir.filePath(folder), 6.0, c.filters());
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264, yuv420p, 160x120, 25 fps");
        item->SubtitlesStreams = QStringLiteral("Stream #0:2: Subtitle: hdmv_pgs_subtitle\r\n");
        if (burnt) {
            auto hard = std::make_shared<SubtitleObject>();
            hard->Type = QStringLiteral("Hard");
            hard->StreamHardBurnStreamID = 0;
            item->EncodeSubtitleObjects.push_back(hard);
        }
        return item;
    };
    const BatchItemPtr item = itemOf(QStringLiteral("burnt"), true);
    const QString burnt = encodeItem(item);
    ASSERT_FALSE(burnt.isEmpty());
    const QString line = item->plan.encodeLine;
    EXPECT_EQ(item->plan.status.subtitles, QStringLiteral("Hardburn Embedded Subtitles"));
    const std::optional<DecodedStream> picture = decodedStream(burnt, QStringLiteral("v:0"));
    ASSERT_TRUE(picture) << line.toStdString();
    // Every picture; at a new speed the rate's rounding may repeat the last.
    const auto pictures = qint64(std::lround(c.rate * c.seconds));
    EXPECT_GE(picture->frames, pictures) << line.toStdString();
    EXPECT_LE(picture->frames, pictures + (c.seconds == 6.0 ? 0 : 2)) << line.toStdString();
    const QString plain = encodeItem(itemOf(QStringLiteral("plain"), false));
    ASSERT_FALSE(plain.isEmpty());
    expectBurnt(c, burnt, plain, line);
}

INSTANTIATE_TEST_SUITE_P(Places, PgsBurn, ::testing::ValuesIn(kPgsCases),
                         [](const ::testing::TestParamInfo<BurnCase>& info) { return std::string(info.param.name); });

// A text subtitle file ("Hello" from 0 to 1 s of the source) burnt beside a
// new speed: the words stay on the pictures of their second.
const BurnCase kTextCases[] = {
    {"HalfSpeed",
     [] {
         return RecordArray<FilterObject>{speed("2.0*PTS"), tempo(50)};
     },
     160, 120, 12.5, 4.0, 18, 37},
    {"DoubleSpeed",
     [] {
         return RecordArray<FilterObject>{speed("0.5*PTS"), tempo(200)};
     },
     160, 120, 50, 1.0, 6, 37},
    {"ScaleThenSlowDown",
     [] {
         RecordArray<FilterObject> filters = one(QStringLiteral("Scale"), [](FilterObject& f) {
             f.ScaleWidth = 320;
             f.ScaleHeight = 240;
         });
         filters.push_back(speed("2.0*PTS"));
         filters.push_back(tempo(50));
         return filters;
     },
     320, 240, 12.5, 4.0, 18, 37},
};

class TextBurnBesideSpeed : public BurnBesideFilters {};

TEST_P(TextBurnBesideSpeed, WordsStayOnTheirPictures)
{
    SKIP_WITHOUT_FFMPEG();
    const BurnCase& c = GetParam();
    const QString source = m_dir.filePath(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(makeSubtitledClip(source, false, 2));
    const QString srt = m_dir.filePath(QStringLiteral("words.srt"));
    ASSERT_TRUE(writeBytes(srt, "1\n00:00:00,000 --> 00:00:01,000\nHELLO\n"));

    const BatchItemPtr item = itemFor(source, QStringLiteral("burnt"), c.filters());
    item->SubtitlesStreams = subtitledClipStreams(false);
    auto hard = std::make_shared<SubtitleObject>();
    hard->Type = QStringLiteral("Hard");
    hard->HardburningUseExternalFile = true;
    hard->ExternalHardburningSubtitleFile = makeFile(srt);
    hard->HardburnForceStyle = true;
    hard->HardburnForceSize = QStringLiteral("40");
    hard->HardburnForceAlignment = 8; // middle centre, on the bars
    item->EncodeSubtitleObjects.push_back(hard);
    const QString burnt = encodeItem(item);
    ASSERT_FALSE(burnt.isEmpty());
    const QString line = item->plan.encodeLine;

    const QString plain = encodeItem(itemFor(source, QStringLiteral("plain"), c.filters()));
    ASSERT_FALSE(plain.isEmpty());
    expectBurnt(c, burnt, plain, line);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TextBurnBesideSpeed, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<BurnCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
