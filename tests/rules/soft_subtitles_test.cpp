// How a soft subtitle stream of the source goes into each container: the
// writing the stream table keeps (copied, or converted within its kind),
// or the container's reason where it keeps none.

#include "rules/soft_subtitles.h"
#include "rules/stream_table.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kestrova::test {
namespace {

TEST(SoftSubtitles, EachContainerTakesTheWritingItsTableKeeps)
{
    struct Case {
        const char* container;
        const char* extension;
        const char* codec;
        const char* written; // what -c:s writes
        const char* held;    // the codec the output holds
        const char* refusal; // a pattern; nullptr where it is offered
    };
    const Case cases[] = {
        // Text into Matroska as SubRip, ASS kept as ASS.
        {"MKV", ".mkv", "subrip", "copy", "subrip", nullptr},
        {"MKV", ".mkv", "ass", "copy", "ass", nullptr},
        {"MKV", ".mkv", "mov_text", "srt", "subrip", nullptr},
        {"MKV", ".mkv", "webvtt", "srt", "subrip", nullptr},
        {"MKV", ".mkv", "hdmv_pgs_subtitle", "copy", "hdmv_pgs_subtitle", nullptr},
        // Text into MP4, its M4V and MOV as mov_text.
        {"MP4", ".mp4", "subrip", "mov_text", "mov_text", nullptr},
        {"MP4", ".m4v", "ass", "mov_text", "mov_text", nullptr},
        {"MOV", ".mov", "webvtt", "mov_text", "mov_text", nullptr},
        {"3GP", ".3gp", "subrip", "mov_text", "mov_text", nullptr},
        // WebVTT into WebM, which ffmpeg 5.1 writes.
        {"WEBM", ".webm", "subrip", "webvtt", "webvtt", nullptr},
        // DVD pictures: a copy into MP4 loses an event, written anew it
        // keeps both; into a transport stream as DVB pictures.
        {"MP4", ".mp4", "dvd_subtitle", "dvd_subtitle", "dvd_subtitle", nullptr},
        {"MPEG TS", ".ts", "dvd_subtitle", "dvb_subtitle", "dvb_subtitle", nullptr},
        {"MPEG TS", ".ts", "dvb_subtitle", "copy", "dvb_subtitle", nullptr},
        {"VOB", ".vob", "dvd_subtitle", "copy", "dvd_subtitle", nullptr},
        {"VOB", ".vob", "hdmv_pgs_subtitle", "dvd_subtitle", "dvd_subtitle", nullptr},
        {"AVCHD", ".m2ts", "hdmv_pgs_subtitle", "copy", "hdmv_pgs_subtitle", nullptr},
        {"AVI", ".avi", "dvd_subtitle", "xsub", "xsub", nullptr},
        // Where nothing is kept, the container's reason.
        {"MPEG TS", ".ts", "subrip", "copy", "subrip",
         "^MPEG TS does not carry a copy of the source's subrip subtitles: ffmpeg writes it as a data stream that "
         "reads back as no subtitle$"},
        {"VOB", ".vob", "ass", "copy", "ass",
         "^VOB does not carry a copy of the source's ass subtitles: it reads back as dvd_subtitle$"},
        {"MPEG PS", ".ps", "mov_text", "copy", "mov_text", "^MPEG PS does not carry a copy"},
        {"AVI", ".avi", "subrip", "copy", "subrip",
         "^AVI does not carry a copy of the source's subrip subtitles: "
         "ffmpeg's muxer refuses it"},
        {"WEBM", ".webm", "dvd_subtitle", "copy", "dvd_subtitle",
         "^WEBM does not carry a copy of the source's "
         "dvd_subtitle subtitles: ffmpeg's muxer refuses it"},
        {"MOV", ".mov", "dvd_subtitle", "copy", "dvd_subtitle", "^MOV does not carry a copy"},
        {"MP4", ".mp4", "hdmv_pgs_subtitle", "copy", "hdmv_pgs_subtitle", "^MP4 does not carry a copy"},
        {"FLV", ".flv", "subrip", "copy", "subrip", "^FLV does not carry a copy"},
        {"OGG", ".ogg", "ass", "copy", "ass", "^OGG does not carry a copy"},
        {"MXF", ".mxf", "subrip", "copy", "subrip", "^MXF does not carry a copy"},
        {"3GP", ".3gp", "dvd_subtitle", "copy", "dvd_subtitle", "^3GP does not carry a copy"},
        // Named as the file written: DV under MOV's container.
        {"MOV", ".dv", "subrip", "mov_text", "mov_text",
         "^DV does not carry the source's subrip subtitles written as mov_text: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + c.extension + " " + c.codec);
        const SoftSubtitleWriting w = softSubtitleWriting(debianStreamTable(), QLatin1String(c.container),
                                                          QLatin1String(c.extension), QLatin1String(c.codec));
        EXPECT_EQ(w.written, QLatin1String(c.written));
        EXPECT_EQ(w.codec, QLatin1String(c.held));
        EXPECT_EQ(w.offered(), c.refusal == nullptr) << w.refusal.toStdString();
        if (c.refusal) {
            EXPECT_TRUE(QRegularExpression(QLatin1String(c.refusal)).match(w.refusal).hasMatch())
                << w.refusal.toStdString();
        }
        EXPECT_EQ(w.kind,
                  QLatin1String(c.codec).contains(QLatin1String("sub"))
                          && QLatin1String(c.codec) != QLatin1String("subrip")
                      ? SubtitleKind::Picture
                      : SubtitleKind::Text);
    }
}

// The table decides: a measured table of its own takes the place of
// Debian's, and a codec no table has measured is written the first way.
TEST(SoftSubtitles, TheTableInUseDecidesAndAnUnmeasuredCodecIsWrittenTheFirstWay)
{
    StreamTable measured;
    measured.add(SubtitleCell{QStringLiteral("MP4"),
                              QStringLiteral(".mp4"),
                              QStringLiteral("dvd_subtitle"),
                              QStringLiteral("copy"),
                              CopyOutcome::Kept,
                              {}});
    measured.add(SubtitleCell{QStringLiteral("MKV"), QStringLiteral(".mkv"), QStringLiteral("subrip"),
                              QStringLiteral("copy"), CopyOutcome::Short, QStringLiteral("1 of 2 events")});
    const SoftSubtitleWriting copy =
        softSubtitleWriting(measured, QStringLiteral("MP4"), QStringLiteral(".mp4"), QStringLiteral("dvd_subtitle"));
    EXPECT_EQ(copy.written, QStringLiteral("copy"));
    EXPECT_TRUE(copy.offered());
    const SoftSubtitleWriting shortOne =
        softSubtitleWriting(measured, QStringLiteral("MKV"), QStringLiteral(".mkv"), QStringLiteral("subrip"));
    EXPECT_EQ(shortOne.refusal,
              QStringLiteral("MKV does not carry a copy of the source's subrip subtitles: it "
                             "decodes to 1 of 2 events"));
    const SoftSubtitleWriting unknown = softSubtitleWriting(debianStreamTable(), QStringLiteral("MKV"),
                                                            QStringLiteral(".mkv"), QStringLiteral("eia_608"));
    EXPECT_EQ(unknown.written, QStringLiteral("srt"));
    EXPECT_TRUE(unknown.offered());
    // The table's text keeps its subtitle cells.
    const std::optional<StreamTable> back = StreamTable::fromText(debianStreamTable().text());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->subtitleCells(), debianStreamTable().subtitleCells());
    // A kept table measured before subtitles had cells takes Debian's.
    StreamTable older;
    older.add(CopyCell{QStringLiteral("MKV"),
                       QStringLiteral(".mkv"),
                       TableStream::Video,
                       QStringLiteral("h264"),
                       0,
                       0,
                       QStringLiteral(".mkv"),
                       CopyOutcome::Kept,
                       {}});
    older.addWhatIsNotIn(debianStreamTable());
    EXPECT_EQ(older.subtitleCells().size(), debianStreamTable().subtitleCells().size());
}

} // namespace
} // namespace kestrova::test
