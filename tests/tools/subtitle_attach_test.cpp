// The rules of adding subtitle records by the "+Subs" menu and by a dropped
// subtitle file.

#include "tools_fixture.h"

#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "tools/subtitle_attach.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Pins down when a subtitle may be added to an item and what the new record holds, for the menu
// and for a dropped file. A refusal function takes the item and returns the messages that speak
// against the addition, where an empty list means go ahead. An adding function appends a record to
// the item and returns a reference to it. The texts are compared in full, line ends and spelling
// included, so a change on one side alone fails here.
const QString M1 = QStringLiteral("There is already a hardburning subtitle.\r\n\r\n"
                                  "Mixing soft subtitles and hardburn subtitles is not adviced.");
const QString M2 = QStringLiteral("Video Passthru is enabled.\r\n\r\n"
                                  "You cannot add hardburn subttitles when video passthru is enabled.");
const QString M3 = QStringLiteral("There is already a hardburning subtitle.");
// Given when a hard subtitle is asked for and a soft one exists. The same clash from a dropped
// file ends in another sentence, so the two texts are not interchangeable.
const QString M4 = QStringLiteral("There is already a soft subtitle.\r\n\r\n"
                                  "Mixing soft subtitles and hardburn subtitles is not adviced.");

// Builds an item with one subtitle record per entry of types, in that order and with the letter
// case as given. A null videoCodec leaves the item without a video record; the default is a codec
// that is not passthru.
BatchItem itemWith(std::initializer_list<const char*> types, const char* videoCodec = "H264")
{
    BatchItem item;
    if (videoCodec) {
        // The record has to be in the list before video() can be used to reach it on the next
        // line.
        item.EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        item.video()->codec = QLatin1String(videoCodec);
    }
    for (const char* type : types) {
        item.EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
        item.EncodeSubtitleObjects.back()->Type = QLatin1String(type);
    }
    return item;
}

} // namespace

TEST(SubtitlesMenuRules, RefusalsInTheirOrder)
{
    // soft and hard are the complete lists expected from the two menu functions for the same item.
    struct Case {
        std::initializer_list<const char*> types;
        const char* video;
        QStringList soft;
        QStringList hard;
    };
    // Codec and type match in any letter case. With passthru and a hard record the hard menu gives
    // both messages, passthru first; with passthru and soft records it gives the passthru message
    // alone. Where hard and soft records are both present, the hard one decides and the soft one
    // is not mentioned.
    const Case cases[] = {
        {{}, "H264", {}, {}},
        {{}, "passthru", {}, {M2}},
        {{"Hard"}, "PassThru", {M1}, {M2, M3}},
        {{"Soft", "soft"}, "PassThru", {}, {M2}},
        {{"Hard", "Soft"}, "H264", {M1}, {M3}},
        {{"Soft"}, "H264", {}, {M4}},
        {{"hard", "Hard"}, "H264", {M1}, {M3}}, // once, however many
        {{"", "Other"}, "H264", {}, {}},        // other types count as neither
        {{}, nullptr, {}, {}},                  // no video record is no passthru
    };
    for (const Case& c : cases) {
        const BatchItem item = itemWith(c.types, c.video);
        EXPECT_EQ(softSubtitleMenuRefusals(item), c.soft);
        EXPECT_EQ(hardSubtitleMenuRefusals(item), c.hard);
    }
}

TEST(SubtitlesMenuRules, NewRecords)
{
    // Two soft records are no hindrance to a third: the new one goes to the end of the list.
    BatchItem item = itemWith({"Soft", "Soft"});
    SubtitleObject& soft = addMenuSoftSubtitle(item, QStringLiteral("UTF-8"));
    ASSERT_EQ(item.EncodeSubtitleObjects.size(), 3u);
    // The reference is to the record the item holds, not to a copy, so changes made through it
    // reach the item.
    EXPECT_EQ(&soft, item.EncodeSubtitleObjects.back().get());
    EXPECT_EQ(soft.Type, QStringLiteral("Soft"));
    EXPECT_EQ(soft.ExternalSubtitleCharEncoding, QStringLiteral("UTF-8"));
    // A soft record keeps the charset in ExternalSubtitleCharEncoding only; the hard record below
    // has its value in both fields.
    EXPECT_TRUE(soft.CharsetEncoding.isEmpty());

    BatchItem bare;
    SubtitleObject& hard = addMenuHardSubtitle(bare);
    EXPECT_EQ(hard.Type, QStringLiteral("Hard"));
    EXPECT_TRUE(hard.HardburningUseExternalFile);
    EXPECT_EQ(hard.CharsetEncoding, QStringLiteral("Auto"));
    EXPECT_EQ(hard.ExternalSubtitleCharEncoding, QStringLiteral("Auto"));
    // The record is already set to use an external file while no file has been chosen yet.
    EXPECT_FALSE(hard.ExternalHardburningSubtitleFile);
}

TEST(DroppedSubtitleRules, KindByTheLastFourCharacters)
{
    struct Case {
        const char* name;
        DroppedSubtitleKind kind;
    };
    // The dot belongs to the four characters: ".srt" alone is enough, while "srt" is one short and
    // counts as no subtitle. Only the end matters, so "x.srt.mkv" is judged by ".mkv".
    const Case cases[] = {
        {"Movie.SRT", DroppedSubtitleKind::Burnable}, {"a.ass", DroppedSubtitleKind::Burnable},
        {".srt", DroppedSubtitleKind::Burnable},      {"x.idx", DroppedSubtitleKind::SoftOnly},
        {"x.Sub", DroppedSubtitleKind::SoftOnly},     {"x.mks", DroppedSubtitleKind::SoftOnly},
        {"srt", DroppedSubtitleKind::None},           {"x.sup", DroppedSubtitleKind::None},
        {"x.srt.mkv", DroppedSubtitleKind::None},     {"", DroppedSubtitleKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(droppedSubtitleKindOf(QLatin1String(c.name)), c.kind) << c.name;

    // The kind decides the choice offered: a burnable file can become either type, a soft-only
    // file just the one.
    EXPECT_EQ(droppedSubtitleQuestion(QStringLiteral("clip.mp4"), DroppedSubtitleKind::Burnable),
              QStringLiteral("Subtitles file dropped on clip.mp4\r\n"
                             "Do you want to use this as Hardburning subtitles or Soft Subtitles?"));
    EXPECT_EQ(droppedSubtitleQuestion(QStringLiteral("clip.mp4"), DroppedSubtitleKind::SoftOnly),
              QStringLiteral("Subtitles file dropped on clip.mp4\r\nDo you want to use this as Soft Subtitles?"));
}

TEST(DroppedSubtitleRules, HardAndSoftRefusalsAndRecords)
{
    const QString mix = QStringLiteral("You cannot mix soft and hard subtitles.");
    // With both types present the hard record is the one reported, and it is reported alone.
    EXPECT_EQ(droppedHardSubtitleRefusals(itemWith({"Soft", "Hard"})), QStringList{M3});
    EXPECT_EQ(droppedHardSubtitleRefusals(itemWith({"Soft"})),
              QStringList{QStringLiteral("There is already a soft subtitle.\r\n\r\n") + mix});
    EXPECT_TRUE(droppedHardSubtitleRefusals(itemWith({"Other"})).isEmpty());

    const QString vob = QStringLiteral("FFmpeg does not support adding text based soft subtitles for VOB containers."
                                       "\r\n\r\nPlease use hardburn subtitles instead.");
    // The item breaks two rules at once, the container's and the hard record's. The container is
    // looked at first and its message is the only one returned.
    BatchItem dvd = itemWith({"Hard"});
    dvd.EncodeContainer = QStringLiteral("VOB");
    for (const char* name : {"a.srt", "a.ass", "a.idx", "a.mks"})
        EXPECT_EQ(droppedSoftSubtitleRefusals(dvd, makeFile(QLatin1String(name))), QStringList{vob}) << name;
    // ".sub" passes the VOB rule and meets the hard record.
    EXPECT_EQ(droppedSoftSubtitleRefusals(dvd, makeFile(QStringLiteral("a.SUB"))),
              QStringList{QStringLiteral("There is already a hardburning subtitle.\r\n\r\n") + mix});
    BatchItem mkv = itemWith({"Soft", "Soft"});
    mkv.EncodeContainer = QStringLiteral("MKV");
    EXPECT_TRUE(droppedSoftSubtitleRefusals(mkv, makeFile(QStringLiteral("a.ass"))).isEmpty());

    const File file = makeFile(QStringLiteral("/x/film.srt"));
    // The file becomes the record's one source: external use is switched on and the copying of an
    // embedded stream off.
    SubtitleObject& soft = attachDroppedSoftSubtitle(mkv, file, QStringLiteral("UTF-16"));
    EXPECT_EQ(mkv.EncodeSubtitleObjects.size(), 3u);
    EXPECT_EQ(soft.Type, QStringLiteral("Soft"));
    EXPECT_EQ(soft.ExternalSoftSubtitleFile, file);
    EXPECT_TRUE(soft.SoftUseExternalFile);
    EXPECT_FALSE(soft.SoftCopyEmbededSubtitleStream);
    EXPECT_EQ(soft.ExternalSubtitleCharEncoding, QStringLiteral("UTF-16"));
    // The language is a preset value; nothing passed to the call names one.
    EXPECT_EQ(soft.StreamLangauge, QStringLiteral("English [eng]"));
    EXPECT_TRUE(soft.CharsetEncoding.isEmpty());

    BatchItem bare;
    SubtitleObject& hard = attachDroppedHardSubtitle(bare, file, QStringLiteral("UTF-8"));
    EXPECT_EQ(hard.Type, QStringLiteral("Hard"));
    EXPECT_EQ(hard.ExternalHardburningSubtitleFile, file);
    // The charset of a dropped hard subtitle goes to CharsetEncoding, the field that a dropped
    // soft one leaves empty.
    EXPECT_EQ(hard.CharsetEncoding, QStringLiteral("UTF-8"));
    EXPECT_TRUE(hard.HardburningUseExternalFile);
}
