// The copies users make and the streams their sources hold beside the
// picture, one table of rows: a long-GOP film copied with a trim from
// between its key frames into each kind of container (AVI, MPEG TS and
// Matroska, the picture alone and beside its copied sound, Matroska
// started at once while the row still looks for the key frame, MP4 and
// MOV from HEVC), a broadcast transport stream copied
// with a trim, a camera's timecode track, and the copies of sound and picture
// kinds that ffmpeg writes wrongly or refuses (16-bit PCM of QuickTime at
// 22.05 kHz into MPEG, 8-bit PCM at a phone's 8 kHz into FLV,
// G.726 and G.722 from a surveillance camera's AVI, a palette GIF into
// Matroska), and those it writes whole (A-law and µ-law at 8 kHz into FLV,
// G.722 into WAV), and the copies ffmpeg writes whole that play otherwise
// than their source: a phone's clip whose edit list cuts out its middle,
// and a radio recording whose sound changes its rate midway, which
// encoded play as their sources. Each row is run as a user runs it (Add Files, a preset, the
// row's settings, Start All); its output is decoded to its end against
// what the row asks and says before Start. A row the windows refuse is
// greyed with its reason, and the copy it stands for, made by hand with
// ffmpeg, is refused or decodes wrong.

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "controls/control_layer.h"
#include "support/recorded_media.h"

namespace kestrova::test {
namespace {

class CopiedRows;

// 20 s of moving pictures with a key frame every 10 s (libx264's and
// libx265's default at 25 fps), beside a stereo tone, coded with `codec`.
QStringList longGop(const char* codec)
{
    QStringList a = args({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=20", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=20", "-ac", "2", "-pix_fmt", "yuv420p"});
    if (QLatin1String(codec) == QLatin1String("libx265"))
        a << args({"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                   "keyint=250:min-keyint=250:scenecut=0:log-level=error"});
    else
        a << args({"-c:v", "libx264", "-preset", "ultrafast", "-g", "250", "-sc_threshold", "0"});
    return a;
}

bool makeLongGopMp4(const QString& path)
{
    return ffmpegMakes(longGop("libx264") + args({"-c:a", "aac"}) + QStringList{path});
}

bool makeLongGopHevc(const QString& path)
{
    return ffmpegMakes(longGop("libx265") + args({"-c:a", "aac"}) + QStringList{path});
}

// A broadcast recording: H.264 and MP2 in a transport stream.
bool makeBroadcastTs(const QString& path)
{
    return ffmpegMakes(longGop("libx264") + args({"-c:a", "mp2", "-f", "mpegts"}) + QStringList{path});
}

// A DVD recorder's title: MPEG-2 with a key frame every 0.72 s (at 11.52 and
// 12.24 s about the trim's start) beside `sound` in a program stream, whose
// packs cut the sound's frames anywhere: a seek to a pack lands inside one.
std::function<bool(const QString&)> dvdTitle(const char* sound)
{
    return [sound](const QString& path) {
        return ffmpegMakes(args({"-f",
                                 "lavfi",
                                 "-i",
                                 "testsrc2=size=160x120:rate=25:duration=20",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=frequency=440:sample_rate=48000:duration=20",
                                 "-ac",
                                 "2",
                                 "-c:v",
                                 "mpeg2video",
                                 "-g",
                                 "18",
                                 "-bf",
                                 "2",
                                 "-sc_threshold",
                                 "1000000000",
                                 "-b:v",
                                 "1M",
                                 "-c:a"})
                           + QStringList{QLatin1String(sound), QStringLiteral("-f"), QStringLiteral("vob"), path});
    };
}

// A camera's QuickTime film with its timecode track.
bool makeTimecodeMov(const QString& path)
{
    return makeUserClip(path, 2,
                        args({"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-timecode", "10:00:00:00"}));
}

// 2 s of MPEG-4 pictures beside a mono tone at `rate` coded as `codec`, in
// AVI: a surveillance camera's or an old camera's film.
std::function<bool(const QString&)> aviWithSound(const char* codec, int rate)
{
    return [codec, rate](const QString& path) {
        return ffmpegMakes(args({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i"})
                           + QStringList{QStringLiteral("sine=frequency=440:sample_rate=%1:duration=2").arg(rate)}
                           + args({"-ac", "1", "-c:v", "mpeg4", "-q:v", "5", "-c:a", codec}) + QStringList{path});
    };
}

// A camera's QuickTime film: H.264 beside big-endian 16-bit PCM ("twos")
// of `channels` at `rate`.
std::function<bool(const QString&)> bigEndianPcmMov(int channels, int rate)
{
    return [channels, rate](const QString& path) {
        return ffmpegMakes(userClipInputs(2)
                           + QStringList{QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-ar"),
                                         QString::number(rate)}
                           + args({"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "pcm_s16be"})
                           + QStringList{path});
    };
}

// An animated GIF of 50 pictures made as users make them: ffmpeg's own
// palette, each picture after the first stored as its change.
bool makePaletteGif(const QString& path)
{
    return ffmpegMakes(args({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-filter_complex",
                             "split[a][b];[a]palettegen[p];[b][p]paletteuse"})
                       + QStringList{path});
}

// What a row asks of its output; a refused row instead names its reason.
struct Ask {
    double pictureSeconds = 0; // 0: no picture
    int pictures = -1;         // -1: not counted
    double soundSeconds = 0;   // 0: no sound
    double soundAfterPicture = 0;
    // How far the picture may run from its length: an edit list's decode
    // shows a few pictures past the span.
    double slack = 0.15;
    // The timecode the file states ("10:00:00:00"); empty: not judged.
    QString timecode = {};
    // Texts the row shows before Start, each a part of its texts.
    QStringList told = {};
    // Texts it must not show.
    QStringList notTold = {};
    // The copied sound opens with the end of a frame its seek cut into,
    // which decoders refuse: errors of its decode are let stand.
    bool opensWithCutSoundFrame = false;
};

struct CopiedRow {
    const char* preset;
    std::function<void(CopiedRows& test, int row, BatchItem& item)> choose;
    Ask ask;
    // A copy the windows grey: which list (true: the picture's), the part
    // of the reason the row gives, and the copy by hand that shows it
    // (ffmpeg's arguments after the input, the output's extension).
    bool refusedPicture = false;
    QString refused = {};
    QStringList byHand = {};
    const char* byHandExtension = "";
};

struct CopiedCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> make;
    std::vector<CopiedRow> rows;
};

void PrintTo(const CopiedCase& c, std::ostream* os)
{
    *os << c.name;
}

class CopiedRows : public SourceMatrixFixture, public ::testing::WithParamInterface<CopiedCase> {
public:
    void select(int row) { selectRow(row); }

    void passThru(int row, bool picture)
    {
        selectRow(row);
        EXPECT_TRUE(choosePassThru(picture)) << "PassThru is not offered";
    }

    // Waits, the window answering, for the row to show `text`.
    void waitForTheRowToTell(int row, const QString& text)
    {
        EXPECT_TRUE(runEventsUntil([&] { return rowText(rowTexts(row)).contains(text); }, 60000))
            << "the row never tells \"" << text.toStdString() << "\": " << rowText(rowTexts(row)).toStdString();
    }

    // The reason the PassThru row of the list is greyed with; empty where
    // it is offered.
    static QString passThruRefusal(bool picture)
    {
        PopupMenuAdv* list = picture ? WindowVideoSettings::instance().Convert_VideoCodec
                                     : WindowAudioSettings::instance().Convert_AudioCodec;
        for (int i = 0; i < list->rowCount(); ++i) {
            if (list->rowText(i) == QLatin1String("PassThru"))
                return rowAvailable(*list, i) ? QString() : rowUnavailableReason(*list, i);
        }
        return QStringLiteral("no PassThru row");
    }
};

// The trim from 12 to 14 s, as the trim window stores it: between the key
// frames at 10 and 20 s.
void trimTwelveToFourteen(BatchItem& item)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QStringLiteral("00:00:12");
    item.EncodeTrimmingStop = QStringLiteral("00:00:14");
    item.EncodeTrimmingLength = QStringLiteral("00:00:02");
    item.EncodeTrimmingStartFrame = QStringLiteral("00");
    item.EncodeTrimmingStopFrame = QStringLiteral("00");
}

// The picture copied with the trim, the row given the time to find the key
// frame before the span and tell `note`; none: started at once.
CopiedRow trimmedCopy(const char* preset, const char* note, Ask ask)
{
    return {preset,
            [note](CopiedRows& t, int row, BatchItem& item) {
                t.passThru(row, true);
                trimTwelveToFourteen(item);
                if (note)
                    t.waitForTheRowToTell(row, QLatin1String(note));
            },
            std::move(ask)};
}

// The picture and its sound copied with the trim, as the wizard's Video +
// Audio Passthru sets a new item: the seek cuts neither, so both start at
// the key frame, whatever the container.
CopiedRow trimmedCopyOfBoth(const char* preset, const char* note, Ask ask)
{
    return {preset,
            [note](CopiedRows& t, int row, BatchItem& item) {
                t.passThru(row, true);
                t.passThru(row, false);
                trimTwelveToFourteen(item);
                t.waitForTheRowToTell(row, QLatin1String(note));
            },
            std::move(ask)};
}

const QString kAviCopy = QStringLiteral("The copy starts at the key frame at 0:10, before the trim's start at 0:12");
const QString kAheadOfSound = QStringLiteral(
    "The copied picture starts at the key frame at 0:10, ahead of its sound at the trim's start at 0:12");

// The source's sound copied into the preset beside its picture encoded:
// whole, beside the picture.
CopiedRow copiedSound(const char* preset)
{
    return {preset, [](CopiedRows& t, int row, BatchItem&) { t.passThru(row, false); }, {2.0, 50, 2.0}};
}

// A copy of the source's sound into the preset, greyed for `reason`; by
// hand its file decodes wrong: to another length than 2 s, or than the
// source plays (`plays`) where that is told.
CopiedRow refusedSoundCopy(const char* preset, const char* reason, const char* extension, Ask plays = {})
{
    return {preset,
            [](CopiedRows& t, int row, BatchItem&) { t.select(row); },
            std::move(plays),
            false,
            QString::fromUtf8(reason),
            args({"-map", "0:a", "-c", "copy"}),
            extension};
}

// A copy of the source's picture and sound into the preset, the picture's
// greyed for `reason`; by hand its file holds other pictures than the
// source plays (`plays`).
CopiedRow refusedPictureCopy(const char* preset, const char* reason, const char* extension, Ask plays)
{
    return {preset,
            [](CopiedRows& t, int row, BatchItem&) { t.select(row); },
            std::move(plays),
            true,
            QString::fromUtf8(reason),
            args({"-c", "copy"}),
            extension};
}

// The row as its preset sets it, encoding every stream.
CopiedRow encodedRow(const char* preset, Ask ask)
{
    return {preset, [](CopiedRows& t, int row, BatchItem&) { t.select(row); }, std::move(ask)};
}

// The camera's timecode, in the file and not told as lost.
const Ask kTimecodeKept{2.0, 50, 2.0, 0, 0.15, QStringLiteral("10:00:00:00"), {}, {QStringLiteral("data stream")}};

// The timecode a file states, of its format or of a stream of it.
QString statedTimecode(const QString& path)
{
    const QJsonObject description = probe(path);
    const QString format = description.value(QStringLiteral("format"))
                               .toObject()
                               .value(QStringLiteral("tags"))
                               .toObject()
                               .value(QStringLiteral("timecode"))
                               .toString();
    if (!format.isEmpty())
        return format;
    for (const QJsonValue& stream : description.value(QStringLiteral("streams")).toArray()) {
        const QString own =
            stream.toObject().value(QStringLiteral("tags")).toObject().value(QStringLiteral("timecode")).toString();
        if (!own.isEmpty())
            return own;
    }
    return {};
}

const std::vector<CopiedCase>& copiedCases()
{
    static const std::vector<CopiedCase> cases{
        {"LongGopFilmTrimmedFromBetweenKeyFrames",
         "film.mp4",
         makeLongGopMp4,
         {// AVI plays its sound from the picture's start: both start at the
          // key frame and run to the span's end.
          trimmedCopy("AVI Container [.avi]", "The copy starts at the key frame at 0:10",
                      {4.0, 100, 4.0, 0, 0.15, {}, {kAviCopy}, {QStringLiteral("ahead of its sound")}}),
          trimmedCopy("MPEG TS Container [.ts]", "The copied picture starts at the key frame at 0:10",
                      {4.0, 100, 2.0, 2.0, 0.15, {}, {kAheadOfSound}}),
          trimmedCopy("MATROSKA Container [.mkv]", "The copied picture starts at the key frame at 0:10",
                      {4.0, 100, 2.0, 2.0, 0.15, {}, {kAheadOfSound}}),
          // Start All while the row still looks for the key frame: the
          // start waits for the look and goes on.
          trimmedCopy("MATROSKA Container [.mkv]", nullptr, {4.0, 100, 2.0, 2.0}),
          trimmedCopyOfBoth("MPEG TS Container [.ts]", "The copy starts at the key frame at 0:10",
                            {4.0, 100, 4.0, 0, 0.15, {}, {kAviCopy}, {QStringLiteral("ahead of its sound")}}),
          trimmedCopyOfBoth("MATROSKA Container [.mkv]", "The copy starts at the key frame at 0:10",
                            {4.0, 100, 4.0, 0, 0.15, {}, {kAviCopy}, {QStringLiteral("ahead of its sound")}})}},
        {"LongGopHevcTrimmedIntoEditLists",
         "screen.mkv",
         makeLongGopHevc,
         // An edit list cuts the copy to the span.
         {trimmedCopy("MP4 Container [.mp4]", nullptr, {2.0, -1, 2.0, 0, 0.25, {}, {}, {QStringLiteral("key frame")}}),
          trimmedCopy("MOV Container [.mov]", nullptr,
                      {2.0, -1, 2.0, 0, 0.25, {}, {}, {QStringLiteral("key frame")}})}},
        {"BroadcastRecordingTrimmed",
         "recording.ts",
         makeBroadcastTs,
         {trimmedCopy("MATROSKA Container [.mkv]", "The copied picture starts at the key frame at 0:10",
                      {4.0, 100, 2.0, 2.0, 0.15, {}, {kAheadOfSound}}),
          trimmedCopy("MPEG TS Container [.ts]", "The copied picture starts at the key frame at 0:10",
                      {4.0, 100, 2.0, 2.0, 0.15, {}, {kAheadOfSound}}),
          trimmedCopy("MP4 Container [.mp4]", "The copied picture starts at the key frame at 0:10",
                      {4.0, 100, 2.0, 2.0, 0.15, {}, {kAheadOfSound}})}},
        // The copy starts at the key frame at 11.52 s, its sound where the
        // seek landed, 0.84 s before it in the pack the key frame's data
        // lie in, with the end of the frame the seek cut into: the
        // verdict lets that packet stand, and Matroska's copy is stamped.
        {"DvdTitleTrimmedWithItsAc3",
         "title.vob",
         dvdTitle("ac3"),
         {trimmedCopyOfBoth("VOB Container [.vob]", "The copy starts at the key frame at 0:11",
                            {2.56, 64, 3.36, -0.84, 0.15, {}, {}, {}, true}),
          trimmedCopyOfBoth("MATROSKA Container [.mkv]", "The copy starts at the key frame at 0:11",
                            {2.56, 64, 3.36, -0.84, 0.15, {}, {}, {}, true})}},
        {"DvdTitleTrimmedWithItsMp2",
         "title.vob",
         dvdTitle("mp2"),
         {trimmedCopyOfBoth("MPEG Container [.mpg]", "The copy starts at the key frame at 0:11",
                            {2.56, 64, 3.36, -0.84, 0.15, {}, {}, {}, true})}},
        {"CameraFilmWithItsTimecode",
         "camera.mov",
         makeTimecodeMov,
         {{"MP4 Container [.mp4]", {}, kTimecodeKept},
          {"MOV Container [.mov]", {}, kTimecodeKept},
          {"MXF Container [.mxf]", {}, kTimecodeKept}}},
        {"CameraFilmWithBigEndianPcm",
         "camera.mov",
         bigEndianPcmMov(2, 48000),
         {copiedSound("MPEG Container [.mpg]"), copiedSound("MPEG PS Container [.ps]"),
          copiedSound("VOB Container [.vob]")}},
        // The MPEG muxer stops at the header on PCM of another rate.
        {"CameraFilmWithBigEndianPcmAt22050",
         "camera.mov",
         bigEndianPcmMov(1, 22050),
         {refusedSoundCopy("MPEG Container [.mpg]", "32000, 44100, 48000 or 96000 Hz", ".mpg"),
          refusedSoundCopy("MPEG PS Container [.ps]", "32000, 44100, 48000 or 96000 Hz", ".mpg"),
          refusedSoundCopy("VOB Container [.vob]", "32000, 44100, 48000 or 96000 Hz", ".vob")}},
        {"PhoneVoiceInEightBitPcm",
         "voice.avi",
         aviWithSound("pcm_u8", 8000),
         {refusedSoundCopy("FLV Container [.flv]", "44100, 22050 or 11025 Hz", ".flv")}},
        {"SurveillanceCameraG726",
         "camera.avi",
         aviWithSound("g726", 8000),
         {refusedSoundCopy("MATROSKA Container [.mkv]", "AVI", ".mkv")}},
        {"SurveillanceCameraG722",
         "camera.avi",
         aviWithSound("g722", 16000),
         // A WAV file keeps no times of its own: it holds the copy whole.
         {refusedSoundCopy("MATROSKA Container [.mkv]", "AVI", ".mkv"),
          {"WAV [.wav]", [](CopiedRows& t, int row, BatchItem&) { t.passThru(row, false); }, {0, -1, 2.0}}}},
        // FLV marks A-law and µ-law as telephone sound of 8 kHz.
        {"DoorPhoneAlawAt8k", "door.avi", aviWithSound("pcm_alaw", 8000), {copiedSound("FLV Container [.flv]")}},
        {"DoorPhoneMulawAt8k", "door.avi", aviWithSound("pcm_mulaw", 8000), {copiedSound("FLV Container [.flv]")}},
        {"DoorPhoneAlawAt16k",
         "door.avi",
         aviWithSound("pcm_alaw", 16000),
         {refusedSoundCopy("FLV Container [.flv]", "A-law and µ-law sound at 8000 Hz only", ".flv")}},
        // A phone's editor cut 2-4 s out of a 6 s clip by its edit list: a
        // copy shows the part cut out, and the pictures decoded from the key
        // frame before the second piece piled onto one instant; encoded, the
        // clip plays as the phone shows it, 4 s of 100 pictures.
        {"PhoneClipWithItsMiddleCutByAnEditList",
         "phone.mp4",
         [](const QString& path) { return makeMiddleCutMp4(path, 6, 2, 4); },
         {encodedRow("MP4 Container [.mp4]", {4.0, 100, 4.0}), encodedRow("MATROSKA Container [.mkv]", {4.0, 100, 4.0}),
          refusedPictureCopy("MP4 Container [.mp4]", "edit list leaves out a part of its", ".mp4", {4.0, 100, 4.0}),
          refusedPictureCopy("MATROSKA Container [.mkv]", "edit list leaves out a part of its", ".mkv",
                             {4.0, 100, 4.0}),
          refusedPictureCopy("MPEG TS Container [.ts]", "edit list leaves out a part of its", ".ts", {4.0, 100, 4.0}),
          refusedSoundCopy("MATROSKA Container [.mkv]", "edit list leaves out a part of its", ".mka", {0, -1, 4.0})}},
        // A radio recording across a programme change: 3 s of a 660 Hz
        // tone at 44.1 kHz, then 3 s at 48 kHz. A copy holds every frame
        // under the first rate, its second half slow and flat; encoded, it
        // plays 6 s.
        {"RadioRecordingWhoseRateChangesMidway",
         "radio.aac",
         [](const QString& path) { return makeRateChangingAdts(path, 3); },
         {encodedRow("MATROSKA Container [.mkv]", {0, -1, 6.0}), encodedRow("AAC [.m4a]", {0, -1, 6.0}),
          refusedSoundCopy("MATROSKA Container [.mkv]", "changes its rate midway (44100 Hz, then 48000 Hz)", ".mka",
                           {0, -1, 6.0}),
          refusedSoundCopy("MP4 Container [.mp4]", "changes its rate midway", ".mp4", {0, -1, 6.0}),
          refusedSoundCopy("AAC [.m4a]", "changes its rate midway", ".m4a", {0, -1, 6.0})}},
        {"PaletteGif",
         "animation.gif",
         makePaletteGif,
         {{"MATROSKA Container [.mkv]",
           [](CopiedRows& t, int row, BatchItem&) { t.select(row); },
           {},
           true,
           QStringLiteral("GIF"),
           args({"-map", "0:v", "-c", "copy"}),
           ".mkv"}}},
    };
    return cases;
}

TEST_P(CopiedRows, RunWholeAsTheRowSaysOrAreGreyedForWhatTheyWouldWrite)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const CopiedCase& c = GetParam();
    std::vector<QString> refusals(c.rows.size());
    const RowsRan ran = runRows(c, *this, [&](int row, BatchItem&) {
        const CopiedRow& r = c.rows[size_t(row)];
        if (!r.refused.isEmpty()) {
            runEventsUntil([&] { return !passThruRefusal(r.refusedPicture).isEmpty(); }, 10000);
            refusals[size_t(row)] = passThruRefusal(r.refusedPicture);
        }
    });
    const QStringList& files = ran.files;
    const std::vector<BatchItemPtr>& items = ran.items;
    const std::vector<QString>& toldBefore = ran.toldBefore;
    ASSERT_EQ(items.size(), c.rows.size());
    for (size_t row = 0; row < items.size(); ++row) {
        const CopiedRow& r = c.rows[row];
        const BatchItem& item = *items[row];
        SCOPED_TRACE(QStringLiteral("%1, row %2").arg(QLatin1String(r.preset)).arg(row).toStdString());
        if (!r.refused.isEmpty()) {
            // Greyed with its reason, and the copy made by hand is wrong.
            EXPECT_TRUE(refusals[row].contains(r.refused)) << "PassThru is not greyed for \"" << r.refused.toStdString()
                                                           << "\": \"" << refusals[row].toStdString() << "\"";
            const QString byHand = sources.filePath(QStringLiteral("by hand %1%2").arg(row).arg(r.byHandExtension));
            // ffmpeg refuses it, or its file decodes wrong.
            const bool made =
                ffmpegMakes(QStringList{QStringLiteral("-i"), files[int(row)]} + r.byHand + QStringList{byHand});
            const Decoded decoded = made ? decodeToEnd(byHand) : Decoded{};
            const DecodedStream* stream = decoded.firstOf(r.refusedPicture ? "video" : "audio");
            const DecodedStream* sound = decoded.firstOf("audio");
            // As the source plays, where the row tells it.
            const bool plays = r.ask.pictures >= 0 || r.ask.soundSeconds > 0;
            const bool whole = stream
                && (plays ? (r.ask.pictures < 0 || std::abs(stream->frames - r.ask.pictures) <= 1)
                            && (r.ask.soundSeconds <= 0
                                || (sound && std::abs(sound->soundSeconds() - r.ask.soundSeconds) < 0.1))
                        : r.refusedPicture ? stream->frames >= 49
                                           : std::abs(stream->soundSeconds() - 2.0) < 0.1
                            && std::abs(stream->pictureSeconds() - 2.0) < 0.2);
            EXPECT_FALSE(whole) << "the copy by hand is whole: " << decoded.facts().toStdString();
            continue;
        }
        const QString shown = toldBefore[row] + QStringLiteral(" | ") + item.plan.mendNotes.join(QStringLiteral(" | "));
        const Decoded decoded = decodeToEnd(outputOf(item));
        QStringList wrong;
        for (const QString& told : r.ask.told) {
            if (!shown.contains(told))
                wrong << QStringLiteral("the row does not tell \"%1\"").arg(told);
        }
        for (const QString& told : r.ask.notTold) {
            if (shown.contains(told))
                wrong << QStringLiteral("the row tells \"%1\"").arg(told);
        }
        const DecodedStream* picture = decoded.firstOf("video");
        const DecodedStream* sound = decoded.firstOf("audio");
        if (!decoded.opened || (!decoded.errors.isEmpty() && !r.ask.opensWithCutSoundFrame))
            wrong << QStringLiteral("does not decode cleanly: %1").arg(decoded.errors.left(300));
        if (r.ask.pictureSeconds > 0) {
            if (!picture)
                wrong << QStringLiteral("no picture");
            else if (std::abs(picture->pictureSeconds() - r.ask.pictureSeconds) > r.ask.slack
                     || (r.ask.pictures >= 0 && std::abs(picture->frames - r.ask.pictures) > 1))
                wrong << QStringLiteral("the picture is not the row's");
        }
        if (r.ask.soundSeconds > 0) {
            if (!sound)
                wrong << QStringLiteral("no sound");
            else if (std::abs(sound->soundSeconds() - r.ask.soundSeconds) > 0.15)
                wrong << QStringLiteral("the sound is not the row's length");
            else if (picture && std::abs(sound->first - picture->first - r.ask.soundAfterPicture) > 0.15)
                wrong << QStringLiteral("the sound is not in its place beside the picture");
        }
        if (!r.ask.timecode.isEmpty() && statedTimecode(outputOf(item)) != r.ask.timecode)
            wrong << QStringLiteral("timecode \"%1\"").arg(statedTimecode(outputOf(item)));
        const bool green = item.IsConverted && !item.failure.isSet();
        const std::string facts = rowFacts(files[int(row)], item, shown, decoded, wrong);
        EXPECT_TRUE(green && wrong.isEmpty()) << facts;
        EXPECT_EQ(trash.moved().contains(files[int(row)]), green) << facts;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CopiedRows, ::testing::ValuesIn(copiedCases()),
                         [](const ::testing::TestParamInfo<CopiedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
