// The verdict on an output against what its plan writes, as a table of
// plan x what the check read -> faults: no ffmpeg runs. Each row is a file
// users got from the program, the plan it was made with and what its
// decode found.

#include "check/planned_output_check.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

using namespace kestrova;
using namespace kestrova::engine;

namespace {

using Kind = PlannedStream::Kind;

PlannedStream picture(const char* codec, const char* writtenAs, bool copied = false, const char* size = "")
{
    PlannedStream s;
    s.kind = Kind::Picture;
    s.codec = QLatin1String(codec);
    s.writtenAs = QLatin1String(writtenAs);
    s.copied = copied;
    s.sourceStream = 0;
    s.size = QLatin1String(size);
    return s;
}

PlannedStream sound(const char* codec, const char* writtenAs, int channels, bool copied = false)
{
    PlannedStream s;
    s.kind = Kind::Sound;
    s.codec = QLatin1String(codec);
    s.writtenAs = QLatin1String(writtenAs);
    s.copied = copied;
    s.sourceStream = 1;
    s.channels = channels;
    return s;
}

DecodedStream decodedPicture(const char* codec, qint64 frames, int width = 160, int height = 120)
{
    DecodedStream s;
    s.kind = StreamKind::Video;
    s.codec = QLatin1String(codec);
    s.packets = frames;
    s.frames = frames;
    s.width = width;
    s.height = height;
    return s;
}

DecodedStream decodedSound(const char* codec, double seconds, int channels, int errors = 0)
{
    DecodedStream s;
    s.kind = StreamKind::Audio;
    s.codec = QLatin1String(codec);
    s.sampleRate = 48000;
    s.channels = channels;
    s.samples = qint64(seconds * 48000);
    s.packets = s.samples.value() / 1024 + 1;
    s.frames = s.packets;
    s.refusedPackets = errors;
    return s;
}

DecodedStream data(const char* codec)
{
    DecodedStream s;
    s.kind = StreamKind::Other;
    s.otherKind = OtherKind::Data;
    s.codec = QLatin1String(codec);
    s.packets = 50;
    return s;
}

ContainerStream stated(StreamKind kind, std::optional<double> seconds, std::optional<double> counted = std::nullopt)
{
    ContainerStream s;
    s.kind = kind;
    s.seconds = seconds;
    s.counted = counted;
    return s;
}

// A copied AC-3 sound of a program stream, its input seeked (or not) to
// the trim's start.
PlannedStream seekedSoundCopy(bool seeked)
{
    PlannedStream s = sound("ac3", "PassThru of AC3", 2, true);
    s.copyOpensInsideFrame = seeked;
    return s;
}

// `s` with `refused` packets refused, `first` of them before its first
// frame, and `corrupt` frames flagged.
DecodedStream refusing(DecodedStream s, qint64 refused, qint64 first, qint64 corrupt = 0)
{
    s.refusedPackets = refused;
    s.refusedBeforeFirstFrame = first;
    s.corruptFrames = corrupt;
    return s;
}

struct Row {
    const char* name;
    PlannedOutput plan;
    PlannedReadings read;
    // The faults, as patterns, in order; none for a whole output.
    std::vector<const char*> faults;
    bool held; // every stream held to its span
};

PlannedOutput plan(const char* file, const char* container, std::vector<PlannedStream> streams)
{
    PlannedOutput p;
    p.file = QStringLiteral("/out/") + QLatin1String(file);
    p.container = QLatin1String(container);
    p.streams = std::move(streams);
    return p;
}

// A 2 s source: 50 pictures at 25 fps, 2 s of stereo sound.
PlannedReadings read(std::vector<DecodedStream> streams, double pictureSeconds = 2.0, double soundSeconds = 2.0)
{
    PlannedReadings r;
    r.decoded = DecodedFile{};
    r.decoded->streams = std::move(streams);
    r.source = {stated(StreamKind::Video, pictureSeconds), stated(StreamKind::Audio, soundSeconds)};
    r.sourceSeconds = std::max(pictureSeconds, soundSeconds);
    r.sourceRead = {pictureSeconds, soundSeconds};
    r.pictureRate = 25.0;
    return r;
}

PlannedReadings with(PlannedReadings r, const std::function<void(PlannedReadings&)>& change)
{
    change(r);
    return r;
}

PlannedOutput with(PlannedOutput p, const std::function<void(PlannedOutput&)>& change)
{
    change(p);
    return p;
}

// Each row's faults, in order, and whether every stream was held.
void expectVerdicts(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlannedVerdict verdict = judgePlannedOutput(row.plan, row.read);
        ASSERT_EQ(size_t(verdict.faults.size()), row.faults.size()) << ::testing::PrintToString(verdict.faults);
        for (size_t i = 0; i < row.faults.size(); ++i)
            EXPECT_TRUE(QRegularExpression(QLatin1String(row.faults[i])).match(verdict.faults[qsizetype(i)]).hasMatch())
                << verdict.faults[qsizetype(i)].toStdString();
        EXPECT_EQ(verdict.everyStreamHeld, row.held);
    }
}

TEST(PlannedOutputCheck, EveryPlannedStreamIsInTheFileOfItsCodecReadableAndAsLongAsItsSource)
{
    const PlannedOutput vp9Copy = plan(
        "out.ts", "MPEG TS", {picture("vp9", "PassThru of VP9", true), sound("opus", "PassThru of OPUS", 2, true)});
    const std::vector<Row> rows{
        {"a whole copy", vp9Copy, read({decodedPicture("vp9", 50), decodedSound("opus", 2.0, 2)}), {}, true},
        {"a picture the muxer kept as data",
         vp9Copy,
         read({data("bin_data"), decodedSound("opus", 2.0, 2)}),
         {"^the picture written as PassThru of VP9 is not in out\\.ts: MPEG TS kept it as data$"},
         false},
        {"a picture read back as sound",
         with(vp9Copy,
              [](PlannedOutput& p) {
                  p.file = "/out/out.mpg";
                  p.container = "MPEG PS";
              }),
         read({decodedSound("mp3", 0, 0), decodedSound("opus", 2.0, 2)}),
         {"^the picture written as PassThru of VP9 is not in out\\.mpg: MPEG PS kept it as mp3 sound$"},
         false},
        {"a picture tagged as another codec",
         with(vp9Copy,
              [](PlannedOutput& p) {
                  p.file = "/out/out.rm";
                  p.container = "RealMedia";
              }),
         read({decodedPicture("rv20", 0), decodedSound("opus", 2.0, 2)}),
         {"^the picture written as PassThru of VP9 is rv20 in out\\.rm$"},
         false},
        {"a sound that decodes to nothing",
         plan("out.ts", "MPEG TS", {sound("opus", "OPUS", 7)}),
         read({decodedSound("opus", 0, 0)}),
         {"^the sound written as OPUS decodes to no sound in out\\.ts$"},
         false},
        {"a sound that decodes with errors",
         plan("out.avi", "AVI", {sound("flac", "PassThru of FLAC", 2, true)}),
         read({decodedSound("flac", 2.0, 2, 95978)}),
         {"^the sound written as PassThru of FLAC decodes with 95978 errors in out\\.avi$"},
         false},
        // A DVD title's sound copied from where the trim's seek landed,
        // inside a frame: the frame's end opens the copy. Only refusals
        // before its first frame are let stand, and only for such a copy.
        {"a copy opening with the end of the frame its seek cut into",
         plan("out.vob", "VOB", {seekedSoundCopy(true)}),
         read({refusing(decodedSound("ac3", 2.0, 2), 1, 1)}),
         {},
         true},
        {"that copy refusing a packet after its first frame too",
         plan("out.vob", "VOB", {seekedSoundCopy(true)}),
         read({refusing(decodedSound("ac3", 2.0, 2), 2, 1)}),
         {"^the sound written as PassThru of AC3 decodes with 2 errors in out\\.vob$"},
         false},
        {"that copy with a frame flagged corrupt",
         plan("out.vob", "VOB", {seekedSoundCopy(true)}),
         read({refusing(decodedSound("ac3", 2.0, 2), 1, 1, 1)}),
         {"^the sound written as PassThru of AC3 decodes with 2 errors in out\\.vob$"},
         false},
        {"a copy no seek cut refusing its first packet",
         plan("out.vob", "VOB", {seekedSoundCopy(false)}),
         read({refusing(decodedSound("ac3", 2.0, 2), 1, 1)}),
         {"^the sound written as PassThru of AC3 decodes with 1 error in out\\.vob$"},
         false},
        {"a sound of other channels",
         plan("out.mp4", "MP4", {sound("aac", "AAC", 6)}),
         read({decodedSound("aac", 2.0, 2)}),
         {"^the sound written as AAC decodes to 2 of its 6 channels in out\\.mp4$"},
         false},
        {"a picture of another size",
         plan("out.mkv", "MKV", {picture("h264", "H264", false, "720x536")}),
         read({decodedPicture("h264", 50, 720, 576)}),
         {"^the picture written as H264 is 720x576 in out\\.mkv, not the 720x536 the item asks for$"},
         false},
        {"a file that cannot be opened",
         plan("out.caf", "CAF", {sound("flac", "PassThru of FLAC", 2, true)}),
         with(read({}),
              [](PlannedReadings& r) {
                  r.decoded->opened = false;
                  r.decoded->openError = "Invalid data found when processing input";
              }),
         {"^out\\.caf cannot be read back to its end: Invalid data found when processing input$"},
         false},
        {"a file whose read stops part way",
         vp9Copy,
         with(read({decodedPicture("vp9", 50), decodedSound("opus", 2.0, 2)}),
              [](PlannedReadings& r) { r.decoded->reachedEnd = false; }),
         {"^out\\.ts cannot be read back to its end: its read stops part way$"},
         false},
        // A sound the line or the container lost, its source whole.
        {"a copied sound cut short by its container",
         plan("out.wav", "WAV", {sound("aac", "PassThru of AAC", 2, true)}),
         with(read({decodedSound("aac", 0.1, 2)}),
              [](PlannedReadings& r) {
                  r.sourceRead = {2.0, std::nullopt};
              }),
         {"^the sound written as PassThru of AAC is 0\\.1 s of the 2\\.0 s asked for in out\\.wav, its source whole$"},
         false},
        {"a sound stopped at the picture's end",
         plan("out.mxf", "MXF", {picture("mpeg2video", "MPEG2VIDEO"), sound("pcm_s16le", "PCM_S16LE", 2)}),
         read({decodedPicture("mpeg2video", 1), decodedSound("pcm_s16le", 0.04, 2)}, 0.04, 1.0),
         {"^the sound written as PCM_S16LE is 0\\.0 s of the 1\\.0 s asked for in out\\.mxf: MXF stops the sound at "
          "the "
          "picture's end$"},
         false},
        // The source gave less than it states: its own verdict tells.
        {"a source cut short",
         plan("out.mp3", "MP3", {sound("mp3", "MP3", 2)}),
         with(read({decodedSound("mp3", 1.2, 2)}),
              [](PlannedReadings& r) {
                  r.sourceRead = {2.0, 1.2};
              }),
         {},
         false},
        {"a source the encode met errors in",
         plan("out.mp3", "MP3", {sound("mp3", "MP3", 2)}),
         with(read({decodedSound("mp3", 1.2, 2)}), [](PlannedReadings& r) { r.sourceFaulted = true; }),
         {},
         false},
    };
    expectVerdicts(rows);
}

// Each stream is held to its own source stream's span: a sound that starts
// late, a picture longer than its sound, a chapter track longer than both,
// a trim at the item's speed.
TEST(PlannedOutputCheck, EachStreamIsHeldToItsOwnSpanInItsPlace)
{
    const auto h264Aac = [](const char* file, const char* container) {
        return plan(file, container, {picture("h264", "H264"), sound("aac", "AAC", 2)});
    };
    // H.264 4 s; AAC from 0.98 s to 4.0 s, its samples counted by its file.
    const auto lateSound = [](std::vector<DecodedStream> got) {
        return with(read(std::move(got), 4.0, 4.0), [](PlannedReadings& r) {
            r.source[1] = stated(StreamKind::Audio, 4.0, 3.02);
            r.sourceRead = {4.0, 3.02};
        });
    };
    const std::vector<Row> rows{
        {"a late sound that keeps its offset",
         h264Aac("out.mkv", "MKV"),
         lateSound({decodedPicture("h264", 100), decodedSound("aac", 3.02, 2)}),
         {},
         true},
        {"a late sound padded with its lead-in",
         with(h264Aac("out.avi", "AVI"), [](PlannedOutput& p) { p.leadInPadded = true; }),
         lateSound({decodedPicture("h264", 100), decodedSound("aac", 4.0, 2)}),
         {},
         true},
        {"a late sound the line did not pad",
         with(h264Aac("out.avi", "AVI"), [](PlannedOutput& p) { p.leadInPadded = true; }),
         lateSound({decodedPicture("h264", 100), decodedSound("aac", 3.02, 2)}),
         {"^the sound written as AAC is 3\\.0 s of the 4\\.0 s asked for in out\\.avi, its source whole$"},
         false},
        // A transport stream's sound covers 3.02 s of its time line.
        {"a late sound of a transport stream",
         h264Aac("out.ts", "MPEG TS"),
         with(read({decodedPicture("h264", 100), decodedSound("aac", 3.02, 2)}, 4.0, 3.02),
              [](PlannedReadings& r) {
                  r.sourceRead = {4.0, 3.02};
              }),
         {},
         true},
        // A sound whose file states only its end, the encode reading less:
        // ended early or started late, the source's verdict tells.
        {"a sound of a file that states only its end",
         h264Aac("out.mkv", "MKV"),
         with(read({decodedPicture("h264", 100), decodedSound("aac", 3.02, 2)}, 4.0, 4.0),
              [](PlannedReadings& r) {
                  r.sourceRead = {4.0, 3.02};
              }),
         {},
         false},
        {"a picture longer than its sound",
         h264Aac("out.mp4", "MP4"),
         read({decodedPicture("h264", 100), decodedSound("aac", 2.0, 2)}, 4.0, 2.0),
         {},
         true},
        {"a sound longer than its picture",
         h264Aac("out.mp4", "MP4"),
         read({decodedPicture("h264", 50), decodedSound("aac", 4.0, 2)}, 2.0, 4.0),
         {},
         true},
        {"a chapter track longer than both",
         h264Aac("out.mp4", "MP4"),
         with(read({decodedPicture("h264", 225), decodedSound("aac", 9.0, 2)}, 9.0, 9.0),
              [](PlannedReadings& r) { r.sourceSeconds = 60.0; }),
         {},
         true},
        {"a picture cut short",
         h264Aac("out.mp4", "MP4"),
         read({decodedPicture("h264", 25), decodedSound("aac", 2.0, 2)}),
         {"^the picture written as H264 is 1\\.0 s of the 2\\.0 s asked for in out\\.mp4, its source whole$"},
         false},
        // The second second of a 3 s source at half speed: 2 s of each.
        {"a trim at half speed",
         with(h264Aac("out.mp4", "MP4"),
              [](PlannedOutput& p) {
                  p.trimStart = 1.0;
                  p.trimLength = 1.0;
                  p.pictureTimeScale = 2.0;
                  p.soundTimeScale = 2.0;
                  p.soundSampleScale = 2.0;
              }),
         // Its frames spaced apart: the file states its length.
         with(read({decodedPicture("h264", 50), decodedSound("aac", 2.0, 2)}, 3.0, 3.0),
              [](PlannedReadings& r) {
                  r.sourceRead = {1.0, 1.0};
                  r.written =
                      std::vector<ContainerStream>{stated(StreamKind::Video, 2.0), stated(StreamKind::Audio, 2.0)};
              }),
         {},
         true},
        {"a trim of a TS that lost its picture's first half",
         with(h264Aac("out.mp4", "MP4"),
              [](PlannedOutput& p) {
                  p.trimStart = 2.0;
                  p.trimLength = 18.0;
              }),
         with(read({decodedPicture("h264", 225), decodedSound("aac", 18.0, 2)}, 30.0, 30.0),
              [](PlannedReadings& r) {
                  r.sourceRead = {18.0, 18.0};
              }),
         {"^the picture written as H264 is 9\\.0 s of the 18\\.0 s asked for in out\\.mp4, its source whole$"},
         false},
    };
    expectVerdicts(rows);
}

// `s` with its first frame at `first` s of the file's time line, and its
// last ending `seconds` later.
// What the source's packets told at the import, held both ways: a copy of
// a source whose edit list cuts it, or of a sound whose rate changes, is
// never the source as it plays, whatever it decodes to; the same streams
// encoded are held to their spans, a sound of changing rates to what it
// plays (not to its samples at its first rate); and MXF and DV end a
// longer sound with the picture, a sound short of the picture still red.
TEST(PlannedOutputCheck, WhatTheSourcesPacketsToldHoldsCopiesSpansAndSoundsEnds)
{
    const auto cut = [](PlannedStream s) {
        s.copyPlaysOtherwise = QStringLiteral("the source's edit list leaves out a part of it after its start");
        return s;
    };
    // 3 s of picture beside 5 s of sound.
    const auto longerSound = [](std::vector<DecodedStream> got) { return read(std::move(got), 3.0, 5.0); };
    const auto endsWithPicture = [](PlannedOutput p) {
        p.soundEndsWithPicture = true;
        return p;
    };
    // 3 s at 44.1 kHz, then 3 s at 48 kHz: 6.27 s of samples at the first.
    const auto changingRate = [](std::vector<DecodedStream> got) {
        return with(read(std::move(got), 0.0, 6.0), [](PlannedReadings& r) {
            r.source = {std::nullopt, std::nullopt};
            r.sourceRead = {std::nullopt, 6.27};
        });
    };
    PlannedStream radio = sound("aac", "AAC", 1);
    radio.sourceStream = 1;
    radio.sourcePlaysSeconds = 6.0;
    PlannedStream radioCopy = sound("aac", "PassThru of AAC", 1, true);
    radioCopy.sourceStream = 1;
    radioCopy.sourcePlaysSeconds = 6.0;
    radioCopy.copyPlaysOtherwise = QStringLiteral("the source's sound changes its rate midway, from 44100 Hz");
    PlannedStream radioAtOneRate = radio;
    radioAtOneRate.sourcePlaysSeconds.reset();
    const std::vector<Row> rows{
        {"a copy of a picture its edit list cuts",
         plan("out.mp4", "MP4", {cut(picture("h264", "PassThru of H264", true)), sound("aac", "AAC", 2)}),
         read({decodedPicture("h264", 50), decodedSound("aac", 2.0, 2)}),
         {"^the picture written as PassThru of H264 in out\\.mp4 does not play as its source: the source's edit "
          "list leaves out a part of it after its start, which the copy keeps as it is$"},
         false},
        {"the same source encoded",
         plan("out.mp4", "MP4", {picture("h264", "H264"), sound("aac", "AAC", 2)}),
         read({decodedPicture("h264", 50), decodedSound("aac", 2.0, 2)}),
         {},
         true},
        {"a copy of a sound whose rate changes",
         plan("out.mkv", "MKV", {radioCopy}),
         changingRate({decodedSound("aac", 6.27, 1)}),
         {"^the sound written as PassThru of AAC in out\\.mkv does not play as its source: the source's sound "
          "changes its rate midway, from 44100 Hz, which the copy keeps as it is$"},
         false},
        {"that sound encoded, as long as it plays",
         plan("out.mkv", "MKV", {radio}),
         changingRate({decodedSound("aac", 6.0, 1)}),
         {},
         true},
        {"that sound encoded, held to its samples at one rate",
         plan("out.mkv", "MKV", {radioAtOneRate}),
         changingRate({decodedSound("aac", 6.0, 1)}),
         {"^the sound written as AAC is 6\\.0 s of the 6\\.3 s asked"},
         false},
        {"that sound encoded short of what it plays",
         plan("out.mkv", "MKV", {radio}),
         changingRate({decodedSound("aac", 5.0, 1)}),
         {"^the sound written as AAC is 5\\.0 s of the 6\\.0 s asked"},
         false},
        {"a longer sound ended with the picture in MXF",
         endsWithPicture(plan("out.mxf", "MXF", {picture("mpeg2video", "MPEG2VIDEO"), sound("pcm_s16le", "PCM", 2)})),
         longerSound({decodedPicture("mpeg2video", 75), decodedSound("pcm_s16le", 3.0, 2)}),
         {},
         true},
        {"a sound short of the picture in MXF",
         endsWithPicture(plan("out.mxf", "MXF", {picture("mpeg2video", "MPEG2VIDEO"), sound("pcm_s16le", "PCM", 2)})),
         longerSound({decodedPicture("mpeg2video", 75), decodedSound("pcm_s16le", 2.0, 2)}),
         {"^the sound written as PCM is 2\\.0 s of the 3\\.0 s asked for in out\\.mxf"},
         false},
        {"a longer sound cut with the picture where the container keeps it",
         plan("out.mkv", "MKV", {picture("h264", "H264"), sound("aac", "AAC", 2)}),
         longerSound({decodedPicture("h264", 75), decodedSound("aac", 3.0, 2)}),
         {"^the sound written as AAC is 3\\.0 s of the 5\\.0 s asked for in out\\.mkv"},
         false},
    };
    expectVerdicts(rows);
}

DecodedStream from(DecodedStream s, double first, double seconds)
{
    s.firstSeconds = first;
    s.endSeconds = first + seconds;
    return s;
}

// A sound merged of several ends with the shortest of them: of the
// source's tracks (3 s and 2 s beside a 3 s picture) as its file states
// them, of outside files as the build read them. It is held to that both
// ways, and to its channels.
TEST(PlannedOutputCheck, AMergedSoundIsHeldToItsShortestInput)
{
    const auto merged = [](int channels, std::optional<double> end, std::vector<int> with) {
        PlannedStream s = sound("flac", "FLAC", channels);
        s.merged = true;
        s.sourceStream = with.empty() ? -1 : 1;
        s.mergedWith = std::move(with);
        s.mergedEnd = end;
        return s;
    };
    const PlannedOutput tracks = plan("out.mkv", "MKV", {picture("h264", "H264"), merged(2, 2.0, {2})});
    const PlannedOutput files = plan("out.flac", "FLAC", {merged(3, 2.5, {})});
    const auto readTracks = [](double merged, int channels) {
        return with(read({decodedPicture("h264", 75), decodedSound("flac", merged, channels)}, 3.0, 3.0),
                    [](PlannedReadings& r) {
                        r.source.push_back(stated(StreamKind::Audio, 2.0));
                        r.sourceRead = {3.0, 3.0, 2.0};
                    });
    };
    const auto readFiles = [](double merged, int channels) {
        return with(read({decodedSound("flac", merged, channels)}, 3.0, 3.0), [](PlannedReadings& r) {
            r.source = {stated(StreamKind::Audio, 3.0)};
            r.sourceRead = {3.0};
        });
    };
    const std::vector<Row> rows{
        {"the tracks merged to the shorter's end", tracks, readTracks(2.0, 2), {}, true},
        {"the tracks merged cut short",
         tracks,
         readTracks(1.0, 2),
         {"^the sound written as FLAC is 1\\.0 s of the 2\\.0 s asked for in out\\.mkv, its source whole$"},
         false},
        // Past the shorter track by more than the slack, though within the
        // source's length and slack.
        {"the tracks merged past the shorter's end",
         tracks,
         readTracks(3.9, 2),
         {"^the sound written as FLAC runs 3\\.9 s of the 2\\.0 s asked for in out\\.mkv$"},
         false},
        {"the tracks merged to one channel",
         tracks,
         readTracks(2.0, 1),
         {"^the sound written as FLAC decodes to 1 of its 2 channels in out\\.mkv$"},
         false},
        {"the files merged to the shorter's end", files, readFiles(2.5, 3), {}, true},
        {"the files merged cut short",
         files,
         readFiles(1.2, 3),
         {"^the sound written as FLAC is 1\\.2 s of the 2\\.5 s asked for in out\\.flac, its source whole$"},
         false},
        // A file whose length the build could not read: its channels held.
        {"the files merged of an untold length",
         plan("out.flac", "FLAC", {merged(3, std::nullopt, {})}),
         readFiles(2.5, 2),
         {"^the sound written as FLAC decodes to 2 of its 3 channels in out\\.flac$"},
         false},
    };
    expectVerdicts(rows);
}

// `p` with its source's packets as the import read them: its picture's
// from 0 to `pictureSeconds`, its sound's from `from` s, holding `held` s.
PlannedOutput withSourcePackets(PlannedOutput p, double pictureSeconds, double from, double held)
{
    for (PlannedStream& stream : p.streams) {
        if (stream.kind == PlannedStream::Kind::Picture) {
            stream.sourcePicturesFrom = 0.0;
            stream.sourcePicturesTo = pictureSeconds;
        } else if (stream.kind == PlannedStream::Kind::Sound) {
            stream.sourceSoundFrom = from;
            stream.sourceSoundHeld = held;
        }
    }
    return p;
}

// Each sound keeps its start against the picture: where its source's
// starts beside the source's picture, within a frame and an encoder's
// priming, or from the picture's start where the line pads its lead-in.
TEST(PlannedOutputCheck, EachSoundStartsBesideThePictureWhereItsSourceDoes)
{
    const auto planOf = [](const char* file, const char* container, const char* codec) {
        return plan(file, container, {picture("h264", "H264"), sound(codec, "AAC", 2)});
    };
    // H.264 4 s; AAC from 0.98 s to 4.0 s, its samples counted by its file.
    const auto lateSound = [](double soundFirst, double soundSeconds) {
        return with(read({from(decodedPicture("h264", 100), 0.0, 4.0),
                          from(decodedSound("aac", soundSeconds, 2), soundFirst, soundSeconds)},
                         4.0, 4.0),
                    [](PlannedReadings& r) {
                        r.source[1] = stated(StreamKind::Audio, 4.0, 3.02);
                        r.sourceRead = {4.0, 3.02};
                    });
    };
    // The same in Matroska: the sound's track states its end, its first
    // block where it starts.
    const auto lateMatroskaSound = [](double soundFirst, double soundSeconds) {
        return with(read({from(decodedPicture("h264", 100), 0.0, 4.0),
                          from(decodedSound("aac", soundSeconds, 2), soundFirst, soundSeconds)},
                         4.0, 4.0),
                    [](PlannedReadings& r) {
                        r.source[0].value().startSeconds = 0.0;
                        r.source[1].value().startSeconds = 0.98;
                        r.sourceRead = {4.0, 3.02};
                    });
    };
    const PlannedOutput padded = with(planOf("out.avi", "AVI", "aac"), [](PlannedOutput& p) { p.leadInPadded = true; });
    const std::vector<Row> rows{
        {"a late sound in its place, an encoder's priming before it",
         planOf("out.mp4", "MP4", "aac"),
         lateSound(0.937, 3.04),
         {},
         true},
        {"a late sound written from the picture's start",
         planOf("out.gxf", "GXF", "aac"),
         lateSound(0.0, 3.02),
         {"^the sound written as AAC starts 1\\.0 s early in out\\.gxf: GXF wrote it from the picture's start$"},
         false},
        {"a late sound padded with its lead-in", padded, lateSound(0.0, 4.0), {}, true},
        {"a sound a second late",
         planOf("out.mkv", "MKV", "aac"),
         lateSound(1.98, 3.02),
         {"^the sound written as AAC starts 1\\.0 s late in out\\.mkv, beside the picture$"},
         false},
        {"a late Matroska sound held to its own span",
         planOf("out.ts", "MPEG TS", "aac"),
         lateMatroskaSound(0.98, 3.02),
         {},
         true},
        {"a late Matroska sound that lost its end",
         planOf("out.ts", "MPEG TS", "aac"),
         with(lateMatroskaSound(0.98, 2.0),
              [](PlannedReadings& r) {
                  r.sourceRead = {4.0, 3.02};
              }),
         {"^the sound written as AAC is 2\\.0 s of the 3\\.0 s asked for in out\\.ts, its source whole$"},
         false},
        // A transport stream's timestamps tell no start apart from the
        // picture's: the sound is held to its span alone.
        {"a sound of a file that tells no start",
         planOf("out.mp4", "MP4", "aac"),
         with(read({from(decodedPicture("h264", 100), 0.0, 4.0), from(decodedSound("aac", 3.02, 2), 0.0, 3.02)}, 4.0,
                   3.02),
              [](PlannedReadings& r) {
                  r.sourceRead = {4.0, 3.02};
              }),
         {},
         true},
        // Set Audio PTS 2.0*PTS: its times doubled, its samples kept.
        {"a sound whose times the item doubles",
         with(planOf("out.ogg", "OGG", "aac"),
              [](PlannedOutput& p) {
                  p.soundTimeScale = 2.0;
                  p.soundSampleScale = 1.0;
              }),
         read({from(decodedPicture("h264", 50), 0.0, 2.0), from(decodedSound("aac", 2.0, 2), 0.5, 2.0)}),
         {},
         true},
        // Its times doubled, but half its samples gone (a line that ends the
        // sound at the span's length on its new times): the file states
        // what was asked and holds half of it.
        {"a sound whose times the item doubles, half of its samples lost",
         with(planOf("out.mp4", "MP4", "aac"),
              [](PlannedOutput& p) {
                  p.soundTimeScale = 2.0;
                  p.soundSampleScale = 1.0;
              }),
         with(read({from(decodedPicture("h264", 50), 0.0, 2.0), from(decodedSound("aac", 1.0, 2), 0.0, 2.0)}),
              [](PlannedReadings& r) {
                  r.written =
                      std::vector<ContainerStream>{stated(StreamKind::Video, 2.0), stated(StreamKind::Audio, 2.0)};
              }),
         {"^the sound written as AAC is 1\\.0 s of the 2\\.0 s asked for in out\\.mp4, its source whole$"},
         false},
        // An FLV of two recordings appended, its sound's stamps restarting:
        // its packets hold 4 s. Written on one time line it plays all of it;
        // written with its stamps restarting, half.
        {"a sound whose source's stamps restart, laid on",
         withSourcePackets(planOf("out.mp4", "MP4", "aac"), 4.0, 0.0, 4.0),
         read({from(decodedPicture("h264", 100), 0.0, 4.0), from(decodedSound("aac", 4.0, 2), 0.0, 4.0)}, 4.0, 2.0),
         {},
         true},
        {"a sound whose stamps restart",
         withSourcePackets(planOf("out.mp4", "MP4", "aac"), 4.0, 0.0, 4.0),
         read({from(decodedPicture("h264", 100), 0.0, 4.0), from(decodedSound("aac", 4.0, 2), 0.0, 2.0)}, 4.0, 2.0),
         {"^the sound written as AAC holds 4\\.0 s of sound in out\\.mp4, but its stamps restart: it plays 2\\.0 s "
          "of it$"},
         false},
        // RealMedia stamps no frame of its sound after the first: no span
        // of its times to hold it to.
        {"a sound whose file stamps one time",
         withSourcePackets(planOf("out.rm", "RM", "ra_144"), 2.0, 0.0, 2.0),
         read({from(decodedPicture("h264", 50), 0.0, 2.0), from(decodedSound("ra_144", 2.0, 2), 0.0, 0.0)}, 2.0, 2.0),
         {},
         true},
        // An MP4 whose sound starts with an empty edit: its packets from
        // 0.68 s, the lead before them silence. Written there it is in its
        // place; written from the picture's start, as long, it is early.
        {"a sound after an empty edit, in its place",
         withSourcePackets(planOf("out.mkv", "MKV", "aac"), 6.0, 0.68, 5.32),
         read({from(decodedPicture("h264", 150), 0.0, 6.0), from(decodedSound("aac", 5.32, 2), 0.68, 5.32)}, 6.0, 6.0),
         {},
         true},
        {"a sound after an empty edit, written from the picture's start",
         withSourcePackets(planOf("out.mkv", "MKV", "aac"), 6.0, 0.68, 5.32),
         read({from(decodedPicture("h264", 150), 0.0, 6.0), from(decodedSound("aac", 5.32, 2), 0.0, 5.32)}, 6.0, 6.0),
         {"^the sound written as AAC starts 0\\.7 s early in out\\.mkv: MKV wrote it from the picture's start$"},
         false},
    };
    expectVerdicts(rows);
}

PlannedStream subtitle(const char* codec, const char* writtenAs, bool picture = false)
{
    PlannedStream s;
    s.kind = Kind::Subtitle;
    s.codec = QLatin1String(codec);
    s.writtenAs = QLatin1String(writtenAs);
    s.sourceStream = 2;
    s.pictureSubtitle = picture;
    return s;
}

DecodedStream decodedSubtitle(const char* codec, qint64 packets, std::optional<qint64> events, int refused = 0)
{
    DecodedStream s;
    s.kind = StreamKind::Other;
    s.otherKind = OtherKind::Subtitle;
    s.codec = QLatin1String(codec);
    s.packets = packets;
    s.frames = events;
    s.refusedPackets = refused;
    return s;
}

// Every soft subtitle the item keeps is in the file as a subtitle of its
// codec, with an event where the encode wrote one: what MPEG TS writes as
// data, what a program stream names another codec, what decodes to nothing
// or with errors is red and named; a span without an event holds none.
TEST(PlannedOutputCheck, EverySubtitleIsInTheFileOfItsCodecWithItsEvents)
{
    const auto with2 = [](PlannedOutput p) {
        p.streams.insert(p.streams.begin(), {picture("h264", "H264"), sound("aac", "AAC", 2)});
        return p;
    };
    const auto read2 = [](std::vector<DecodedStream> subtitles, std::vector<std::optional<qint64>> written = {}) {
        std::vector<DecodedStream> streams{decodedPicture("h264", 50), decodedSound("aac", 2.0, 2)};
        streams.insert(streams.end(), subtitles.begin(), subtitles.end());
        PlannedReadings r = read(streams);
        r.subtitlePacketsWritten = std::move(written);
        return r;
    };
    const PlannedOutput mkv = with2(plan("out.mkv", "MKV", {subtitle("subrip", "PassThru of SUBRIP")}));
    const std::vector<Row> rows{
        {"a whole subtitle", mkv, read2({decodedSubtitle("subrip", 2, 2)}, {2}), {}, true},
        {"a subtitle converted, counted by its packets where it has no decoder",
         with2(plan("out.mp4", "MP4", {subtitle("mov_text", "MOV_TEXT")})),
         read2({decodedSubtitle("mov_text", 4, std::nullopt)}),
         {},
         true},
        {"a subtitle the muxer kept as data",
         with2(plan("out.ts", "MPEG TS", {subtitle("subrip", "PassThru of SUBRIP")})),
         read2({data("bin_data")}, {2}),
         {"^the subtitle written as PassThru of SUBRIP is not in out\\.ts: MPEG TS kept it as data$"},
         false},
        {"a subtitle the file does not hold",
         with2(plan("out.asf", "ASF", {subtitle("mov_text", "PassThru of MOV_TEXT")})),
         read2({}),
         {"^the subtitle written as PassThru of MOV_TEXT is not in out\\.asf$"},
         false},
        {"a subtitle ASF writes as a picture stream of no codec",
         with2(plan("out.asf", "ASF", {subtitle("mov_text", "PassThru of MOV_TEXT")})),
         read2({decodedPicture("none", 0)}),
         {"^the subtitle written as PassThru of MOV_TEXT is not in out\\.asf: ASF kept it as a picture of no codec "
          "ffmpeg knows$"},
         false},
        {"a text subtitle a program stream names a picture codec",
         with2(plan("out.vob", "VOB", {subtitle("subrip", "PassThru of SUBRIP")})),
         read2({decodedSubtitle("dvd_subtitle", 2, 0)}, {2}),
         {"^the subtitle written as PassThru of SUBRIP is dvd_subtitle in out\\.vob$"},
         false},
        {"a picture subtitle with no event",
         with2(plan("out.vob", "VOB", {subtitle("dvd_subtitle", "PassThru of DVD_SUBTITLE", true)})),
         read2({decodedSubtitle("dvd_subtitle", 0, 0)}, {2}),
         {"^the subtitle written as PassThru of DVD_SUBTITLE decodes to no picture subtitle in out\\.vob$"},
         false},
        {"a subtitle that decodes with errors",
         with2(plan("out.ts", "MPEG TS", {subtitle("dvb_subtitle", "DVB_SUBTITLE", true)})),
         read2({decodedSubtitle("dvb_subtitle", 4, 2, 2)}, {4}),
         {"^the subtitle written as DVB_SUBTITLE decodes with 2 errors in out\\.ts$"},
         false},
        {"a trim of no event", mkv, read2({decodedSubtitle("subrip", 0, 0)}, {0}), {}, true},
        {"the second of two subtitles lost",
         with2(plan("out.mkv", "MKV", {subtitle("subrip", "PassThru of SUBRIP"), subtitle("ass", "PassThru of ASS")})),
         read2({decodedSubtitle("subrip", 2, 2)}, {2, 2}),
         {"^the second subtitle written as PassThru of ASS is not in out\\.mkv$"},
         false},
    };
    expectVerdicts(rows);
}

// A picture whose pictures are counted: each of its source's, one of
// every few, or as many as its length holds at the line's rate.
PlannedStream counted(PlannedStream s, PlannedStream::Pictures pictures, double rate = 0, int step = 1)
{
    s.pictures = pictures;
    s.pictureRate = rate;
    s.pictureStep = step;
    s.sourceRate = 25;
    return s;
}

// Pictures made at 30 a second of a 10 fps source of 4 s, those within
// its last `endFrames` frames perhaps left out.
PlannedOutput interpolatedFromTen(int endFrames)
{
    PlannedStream made = counted(picture("h264", "H264"), PlannedStream::Pictures::MadeAtRate, 30);
    made.sourceRate = 10;
    made.madeRateEndFrames = endFrames;
    return plan("out.mkv", "MKV", {made, sound("aac", "AAC", 2)});
}

// Each picture holds its pictures, none dropped inside its span, and no
// stream runs longer than its span: the count and the length are held
// both ways, as the file holds them.
TEST(PlannedOutputCheck, EveryPictureIsCountedAndNoStreamRunsPastItsSpan)
{
    using P = PlannedStream::Pictures;
    const auto eachPicture = [](const char* file, const char* container, int step = 1) {
        return plan(file, container,
                    {counted(picture("h264", "H264"), P::FromSource, 0, step), sound("aac", "AAC", 2)});
    };
    // The 2 s source's 50 pictures, as the encode read them.
    const auto fromSource = [](std::vector<DecodedStream> got) {
        return with(read(std::move(got)), [](PlannedReadings& r) { r.sourcePictures = {50, std::nullopt}; });
    };
    // Its picture's pictures as its packets place them: 0 to 7.97 s.
    const auto packetSpan = [](PlannedStream p) {
        p.sourceRate = 30;
        p.sourcePicturesFrom = 0.0;
        p.sourcePicturesTo = 7.97;
        return p;
    };
    // The pictures the source holds in a trim's span, by their times.
    const auto inSpan = [](PlannedStream p, qint64 pictures) {
        p.sourcePicturesInSpan = pictures;
        return p;
    };
    // An 8 s source whose file states no length of its picture: what the
    // encode read of it is 206 pictures at 30 fps.
    const auto browser = [](std::vector<DecodedStream> got) {
        return with(read(std::move(got), 8.0, 8.0), [](PlannedReadings& r) {
            r.source = {stated(StreamKind::Video, std::nullopt), stated(StreamKind::Audio, std::nullopt)};
            r.sourceRead = {206.0 / 30, 8.0};
            r.sourcePictures = {206, std::nullopt};
            r.pictureRate = 30.0;
        });
    };
    // A rate of 0.1 a second the line writes beside a trim of 0:03 to
    // 0:09.
    const auto slowRate = [](const char* file, const char* container) {
        return with(plan(file, container, {counted(picture("h264", "H264"), P::AtRate, 0.1), sound("aac", "AAC", 2)}),
                    [](PlannedOutput& p) {
                        p.trimStart = 3.0;
                        p.trimLength = 6.0;
                    });
    };
    // What the encode read of a 10 s source for that span: 6 s of each.
    const auto spanRead = [](std::vector<DecodedStream> got) {
        return with(read(std::move(got), 10.0, 10.0), [](PlannedReadings& r) { r.sourceRead = {6.0, 6.0}; });
    };
    const std::vector<Row> rows{
        {"every picture",
         eachPicture("out.mkv", "MKV"),
         fromSource({from(decodedPicture("h264", 50), 0.0, 2.0), decodedSound("aac", 2.0, 2)}),
         {},
         true},
        // A camera's clock that steps back where two recordings were
        // joined: the pictures stamped behind the ones before are dropped,
        // the span whole.
        {"pictures dropped inside the span",
         eachPicture("out.mkv", "MKV"),
         fromSource({from(decodedPicture("h264", 45), 0.0, 2.0), decodedSound("aac", 2.0, 2)}),
         {"^the picture written as H264 holds 45 of 50 pictures in out\\.mkv, its source whole$"},
         false},
        {"a picture short of one or two at its end",
         eachPicture("out.mkv", "MKV"),
         fromSource({from(decodedPicture("h264", 49), 0.0, 1.96), decodedSound("aac", 2.0, 2)}),
         {},
         true},
        // A browser's recording written to a pipe: no length stated, a
        // seventh of its 30 fps pictures dropped (the encode read 206 of
        // them, 6.9 s at the rate); its packets span 0 to 7.97 s.
        {"a recording of dropped pictures, its span from its packets",
         plan("out.mp4", "MP4",
              {packetSpan(counted(picture("h264", "H264"), P::FromSource, 0)), sound("aac", "AAC", 2)}),
         browser({from(decodedPicture("h264", 206), 0.0, 7.97), decodedSound("aac", 8.0, 2)}),
         {},
         true},
        {"the same, its picture cut at half",
         plan("out.mp4", "MP4",
              {packetSpan(counted(picture("h264", "H264"), P::FromSource, 0)), sound("aac", "AAC", 2)}),
         browser({from(decodedPicture("h264", 206), 0.0, 3.98), decodedSound("aac", 8.0, 2)}),
         {"^the picture written as H264 is 4\\.0 s of the 8\\.0 s asked for in out\\.mp4, its source whole$"},
         false},
        // Its 2nd to 5th seconds: 77 of the 90 pictures its rate would
        // put there, by their own times.
        {"a trim of a recording of dropped pictures",
         with(
             plan("out.mp4", "MP4",
                  {inSpan(packetSpan(counted(picture("h264", "H264"), P::FromSource, 0)), 77), sound("aac", "AAC", 2)}),
             [](PlannedOutput& o) {
                 o.trimStart = 2.0;
                 o.trimLength = 3.0;
             }),
         browser({from(decodedPicture("h264", 78), 0.0, 3.0), decodedSound("aac", 3.0, 2)}),
         {},
         true},
        {"the same trim, pictures lost",
         with(
             plan("out.mp4", "MP4",
                  {inSpan(packetSpan(counted(picture("h264", "H264"), P::FromSource, 0)), 77), sound("aac", "AAC", 2)}),
             [](PlannedOutput& o) {
                 o.trimStart = 2.0;
                 o.trimLength = 3.0;
             }),
         browser({from(decodedPicture("h264", 60), 0.0, 3.0), decodedSound("aac", 3.0, 2)}),
         {"^the picture written as H264 holds 60 of 77 pictures in out\\.mp4, its source whole$"},
         false},
        // A burnt Blu-ray subtitle's clear event 2^32 ms later: one more
        // picture, weeks after the others.
        {"a last picture stamped weeks later",
         eachPicture("out.mkv", "MKV"),
         fromSource({from(decodedPicture("h264", 51), 0.0, 4294968.38), decodedSound("aac", 2.0, 2)}),
         {"^the picture written as H264 runs 4,294,968 s of the 2\\.0 s asked for in out\\.mkv$"},
         false},
        {"a sound whose file states hours",
         eachPicture("out.mkv", "MKV"),
         with(fromSource({from(decodedPicture("h264", 50), 0.0, 2.0), decodedSound("aac", 2.0, 2)}),
              [](PlannedReadings& r) {
                  r.written =
                      std::vector<ContainerStream>{stated(StreamKind::Video, 2.0), stated(StreamKind::Audio, 7659.0)};
              }),
         {"^the sound written as AAC runs 7,659 s of the 2\\.0 s asked for in out\\.mkv$"},
         false},
        // Framestep 10: the pictures at 0, 0.4, ... 1.6 s, the last four of
        // every ten no picture of the file's.
        {"one picture of every ten",
         eachPicture("out.mp4", "MP4", 10),
         fromSource({from(decodedPicture("h264", 5), 0.0, 1.64), decodedSound("aac", 2.0, 2)}),
         {},
         true},
        {"one of every ten, some lost",
         eachPicture("out.mp4", "MP4", 10),
         fromSource({from(decodedPicture("h264", 2), 0.0, 1.64), decodedSound("aac", 2.0, 2)}),
         {"^the picture written as H264 holds 2 of 5 pictures in out\\.mp4, its source whole$"},
         false},
        // A fixed rate: as many as its length holds at it.
        {"a fixed rate whose times run over a gap",
         plan("out.avi", "AVI", {counted(picture("h264", "H264"), P::AtRate, 25), sound("aac", "AAC", 2)}),
         read({from(decodedPicture("h264", 40), 0.0, 2.0), decodedSound("aac", 2.0, 2)}),
         {"^the picture written as H264 holds 40 of 50 pictures in out\\.avi, its source whole$"},
         false},
        // Pictures the filters make at 50 a second of the 25: each one of
        // their own, those within the source's last frame left out at most.
        {"a rate the filters make",
         plan("out.mkv", "MKV", {counted(picture("h264", "H264"), P::MadeAtRate, 50), sound("aac", "AAC", 2)}),
         read({from(decodedPicture("h264", 97), 0.0, 1.94), decodedSound("aac", 2.0, 2)}),
         {},
         true},
        {"a rate the filters make, pictures lost",
         plan("out.mkv", "MKV", {counted(picture("h264", "H264"), P::MadeAtRate, 50), sound("aac", "AAC", 2)}),
         read({from(decodedPicture("h264", 60), 0.0, 2.0), decodedSound("aac", 2.0, 2)}),
         {"^the picture written as H264 holds 60 of 100 pictures in out\\.mkv, its source whole$"},
         false},
        // Motion Interpolation of a 10 fps source to 30: it ends on the
        // source's picture before the last, 3.8 s into the 4 s, 115 of the
        // 120 ticks; a rate made to the source's last picture (Frame Rate
        // by Interpolating) leaves out no more than its last frame's.
        {"an interpolation to three of each source picture",
         interpolatedFromTen(2),
         read({from(decodedPicture("h264", 115), 0.0, 3.83), decodedSound("aac", 4.0, 2)}, 4.0, 4.0),
         {},
         true},
        {"the same from milliseconds, a tick further short",
         interpolatedFromTen(2),
         read({from(decodedPicture("h264", 114), 0.0, 3.8), decodedSound("aac", 4.0, 2)}, 4.0, 4.0),
         {},
         true},
        {"the same interpolation, pictures lost",
         interpolatedFromTen(2),
         read({from(decodedPicture("h264", 112), 0.0, 3.73), decodedSound("aac", 4.0, 2)}, 4.0, 4.0),
         {"^the picture written as H264 holds 112 of 120 pictures in out\\.mkv, its source whole$"},
         false},
        {"a rate made to the source's last picture, short of two frames",
         interpolatedFromTen(1),
         read({from(decodedPicture("h264", 115), 0.0, 3.83), decodedSound("aac", 4.0, 2)}, 4.0, 4.0),
         {"^the picture written as H264 holds 115 of 120 pictures in out\\.mkv, its source whole$"},
         false},
        // "0.1" typed beside a trim of 0:03 to 0:09 of a 10 s source: the
        // span's one picture, shown to its tick's end 10 s on; a transport
        // stream stores no length of it. The source's pictures at the rate
        // the sync alone would make them (three over 30 s) run past it.
        {"a lone picture at a slow rate, to its tick's end",
         slowRate("out.mp4", "MP4"),
         spanRead({from(decodedPicture("h264", 1), 0.0, 10.0), decodedSound("aac", 6.0, 2)}),
         {},
         true},
        {"the same in a file that stores no length of it",
         slowRate("out.ts", "MPEG TS"),
         spanRead({from(decodedPicture("h264", 1), 0.0, 0.0), decodedSound("aac", 6.0, 2)}),
         {},
         true},
        {"three pictures at the slow rate",
         slowRate("out.mp4", "MP4"),
         spanRead({from(decodedPicture("h264", 3), 0.0, 30.0), decodedSound("aac", 6.0, 2)}),
         {"^the picture written as H264 runs 30\\.0 s of the 6\\.0 s asked for in out\\.mp4$"},
         false},
        // A podcast's three chapter pictures, 10 s apart, beside 30 s of
        // sound: their packets counted, not decoded, the last shown to the
        // end.
        {"pictures far apart counted by their packets",
         plan("out.flv", "FLV", {counted(picture("h264", "H264"), P::FromSource), sound("aac", "AAC", 2)}),
         with(read({from(decodedPicture("h264", 3), 0.0, 20.0), decodedSound("aac", 30.0, 2)}, 30.0, 30.0),
              [](PlannedReadings& r) {
                  r.decoded->streams[0].frames.reset();
                  r.pictureRate = 0.1;
              }),
         {},
         true},
        // A trim's pictures at the source's rate: the second second.
        {"a trim's pictures at the source's rate",
         with(eachPicture("out.mkv", "MKV"),
              [](PlannedOutput& p) {
                  p.trimStart = 1.0;
                  p.trimLength = 1.0;
              }),
         fromSource({from(decodedPicture("h264", 25), 0.0, 1.0), decodedSound("aac", 1.0, 2)}),
         {},
         true},
        {"a trim that lost pictures",
         with(eachPicture("out.mkv", "MKV"),
              [](PlannedOutput& p) {
                  p.trimStart = 1.0;
                  p.trimLength = 1.0;
              }),
         fromSource({from(decodedPicture("h264", 15), 0.0, 1.0), decodedSound("aac", 1.0, 2)}),
         {"^the picture written as H264 holds 15 of 25 pictures in out\\.mkv, its source whole$"},
         false},
        // A copy of a trim starts at the key frame before its span.
        {"a copied trim from the key frame before",
         with(plan("out.mkv", "MKV",
                   {counted(picture("h264", "PassThru of H264", true), P::FromSource), sound("aac", "AAC", 2)}),
              [](PlannedOutput& p) {
                  p.trimStart = 1.5;
                  p.trimLength = 0.5;
              }),
         fromSource({from(decodedPicture("h264", 50), 0.0, 2.0), decodedSound("aac", 0.5, 2)}),
         {},
         true},
        // Where the key frame is known (10 s, for a trim of 12 to 14 s of
        // 20), the copy runs from it to the span's end, and no further.
        {"a copied trim from its known key frame",
         with(plan("out.mkv", "MKV",
                   {counted(picture("h264", "PassThru of H264", true), P::FromSource), sound("aac", "AAC", 2)}),
              [](PlannedOutput& p) {
                  p.trimStart = 12.0;
                  p.trimLength = 2.0;
                  p.copyFromKeyFrame = true;
                  p.copyStart = 10.0;
              }),
         read({from(decodedPicture("h264", 100), 0.0, 4.0), from(decodedSound("aac", 2.0, 2), 2.0, 2.0)}, 20.0, 20.0),
         {},
         true},
        {"a copied trim past its span",
         with(plan("out.avi", "AVI",
                   {counted(picture("h264", "PassThru of H264", true), P::FromSource), sound("aac", "AAC", 2)}),
              [](PlannedOutput& p) {
                  p.trimStart = 12.0;
                  p.trimLength = 2.0;
                  p.copyFromKeyFrame = true;
                  p.copyStart = 10.0;
              }),
         read({from(decodedPicture("h264", 200), 0.0, 8.0), from(decodedSound("aac", 2.0, 2), 6.0, 2.0)}, 20.0, 20.0),
         {"^the picture written as PassThru of H264 runs 8\\.0 s of the .* asked for in out\\.avi$"},
         false},
        // Set Audio PTS 2.0*PTS: the file states the doubled times.
        {"a sound whose times the item doubles, stated so",
         with(eachPicture("out.mkv", "MKV"),
              [](PlannedOutput& p) {
                  p.soundTimeScale = 2.0;
                  p.soundSampleScale = 1.0;
              }),
         with(fromSource({from(decodedPicture("h264", 50), 0.0, 2.0), decodedSound("aac", 2.0, 2)}),
              [](PlannedReadings& r) {
                  r.written =
                      std::vector<ContainerStream>{stated(StreamKind::Video, 2.0), stated(StreamKind::Audio, 4.0)};
              }),
         {},
         true},
        // A source that met errors may state what it does not hold.
        {"a long picture of a source that met errors",
         eachPicture("out.mkv", "MKV"),
         with(fromSource({from(decodedPicture("h264", 51), 0.0, 90.0), decodedSound("aac", 2.0, 2)}),
              [](PlannedReadings& r) { r.sourceFaulted = true; }),
         {},
         false},
    };
    expectVerdicts(rows);
}

// A fingerprint of a picture of the source's moving clock at `seconds`:
// each second's grid unlike the others', a recoding moving it by `noise`.
PictureFingerprint clockPicture(double seconds, int noise = 0)
{
    PictureFingerprint f;
    f.seconds = seconds;
    f.luma.resize(256);
    for (int i = 0; i < 256; ++i)
        f.luma[i] = char(quint8((i * 7 + int(seconds * 25) * 37) % 200 + noise));
    return f;
}

PictureFingerprints fingerprints(std::optional<double> first, std::optional<double> last,
                                 std::vector<std::vector<double>> near = {})
{
    PictureFingerprints f;
    f.opened = true;
    if (first)
        f.first = clockPicture(*first, 2);
    if (last)
        f.last = clockPicture(*last, 2);
    for (const std::vector<double>& times : near) {
        std::vector<PictureFingerprint> pictures;
        for (const double t : times)
            pictures.push_back(clockPicture(t));
        f.near.push_back(pictures);
    }
    return f;
}

// Where the graph keeps the pictures recognisable, the output starts and
// ends with the source's pictures its plan names: a file of another span
// (a reverse that buffered to the source's end, a seek that landed
// elsewhere) is red, naming the picture it lacks, however many pictures it
// holds and however long it runs.
TEST(PlannedOutputCheck, APictureStartsAndEndsWithTheSourcesPicturesItsPlanNames)
{
    // The second and third seconds of a 6 s source: 50 pictures from 1.00
    // to 2.96 s; reversed, from 2.96 to 1.00 s.
    const auto span = [](std::optional<double> first, std::optional<double> last) {
        PlannedStream p = picture("h264", "H264");
        p.sourceRate = 25;
        p.endsNamed = true;
        p.firstFromSource = first;
        p.lastFromSource = last;
        return with(plan("out.mp4", "MP4", {p, sound("aac", "AAC", 2)}), [](PlannedOutput& o) {
            o.trimStart = 1.0;
            o.trimLength = 2.0;
        });
    };
    const auto readEnds = [](PictureFingerprints output, PictureFingerprints source) {
        return with(read({decodedPicture("h264", 50), decodedSound("aac", 2.0, 2)}, 6.0, 6.0), [&](PlannedReadings& r) {
            r.decoded->streams[0].firstSeconds = 0.0;
            r.decoded->streams[0].endSeconds = 2.0;
            r.outputEnds = output;
            r.sourceNear = source;
        });
    };
    // The source's pictures near the span's ends, as its decoder gives
    // them (a frame either side).
    const PictureFingerprints sourceNearSpan = fingerprints(std::nullopt, 5.96, {{0.96, 1.0, 1.04}, {2.92, 2.96, 3.0}});
    const PictureFingerprints sourceNearReversed =
        fingerprints(std::nullopt, 5.96, {{2.92, 2.96, 3.0}, {0.96, 1.0, 1.04}});
    const std::vector<Row> rows{
        {"the span's pictures", span(1.0, 2.96), readEnds(fingerprints(1.0, 2.96), sourceNearSpan), {}, true},
        {"a frame off at either end", span(1.0, 2.96), readEnds(fingerprints(1.04, 2.92), sourceNearSpan), {}, true},
        {"reversed, as asked", span(2.96, 1.0), readEnds(fingerprints(2.96, 1.0), sourceNearReversed), {}, true},
        // Reverse after a seek on the input and a cut on the output:
        // the source's last two seconds, backwards.
        {"reversed from the source's end",
         span(2.96, 1.0),
         readEnds(fingerprints(5.96, 4.0), sourceNearReversed),
         {"^the picture written as H264 holds other pictures than the span from the source's picture at 2\\.96 s "
          "to the source's picture at 1\\.00 s in out\\.mp4$"},
         false},
        // A low rate's first picture, smeared past the same-picture bound,
        // but nearer its own pictures than the other end's.
        {"a lossy encode's first picture",
         span(1.0, 2.96),
         readEnds(
             [] {
                 PictureFingerprints f = fingerprints(1.0, 2.96);
                 f.first = clockPicture(1.0, 9);
                 return f;
             }(),
             sourceNearSpan),
         {},
         true},
        {"a start elsewhere",
         span(1.0, 2.96),
         readEnds(fingerprints(0.0, 2.96), sourceNearSpan),
         {"^the picture written as H264 does not start with the source's picture at 1\\.00 s in out\\.mp4$"},
         false},
        {"an end elsewhere",
         span(1.0, 2.96),
         readEnds(fingerprints(1.0, 1.96), sourceNearSpan),
         {"^the picture written as H264 does not end with the source's picture at 2\\.96 s in out\\.mp4$"},
         false},
        // A whole source reversed starts with its own last picture.
        {"a whole source reversed",
         with(span(std::nullopt, 0.0),
              [](PlannedOutput& o) {
                  o.trimStart = 0;
                  o.trimLength.reset();
                  o.streams[0].endsNamed = true;
              }),
         with(readEnds(fingerprints(1.96, 0.0), fingerprints(std::nullopt, 1.96, {{0.0, 0.04}})),
              [](PlannedReadings& r) {
                  r.source = {stated(StreamKind::Video, 2.0), stated(StreamKind::Audio, 2.0)};
                  r.sourceSeconds = 2.0;
                  r.sourceRead = {2.0, 2.0};
              }),
         {},
         true},
        {"not named: a filter that changes the picture",
         with(span(1.0, 2.96), [](PlannedOutput& o) { o.streams[0].endsNamed = false; }),
         readEnds(fingerprints(5.96, 4.0), sourceNearSpan),
         {},
         true},
        {"nothing read of the source",
         span(1.0, 2.96),
         with(readEnds(fingerprints(5.96, 4.0), sourceNearSpan), [](PlannedReadings& r) { r.sourceNear.reset(); }),
         {},
         true},
    };
    expectVerdicts(rows);
}

// A picture subtitle burnt in: the source's pictures go through the job's
// chain without it, so an end is compared only where the subtitle shows
// nothing within a picture of it. An end it shows over is not compared,
// and the log names that end; where its showings were not read, neither
// end is compared.
TEST(PlannedOutputCheck, AnEndABurntSubtitleShowsOverIsNotComparedAndTheLogSaysSo)
{
    PlannedStream p = picture("h264", "H264");
    p.sourceRate = 25;
    p.endsNamed = true;
    p.endsCellForCell = true;
    p.firstFromSource = 1.0;
    p.lastFromSource = 2.96;
    p.pictureChain = QStringLiteral("eq=brightness=0.2");
    p.burntSubtitle = 0;
    const PlannedOutput planned = with(plan("out.mp4", "MP4", {p, sound("aac", "AAC", 2)}), [](PlannedOutput& o) {
        o.trimStart = 1.0;
        o.trimLength = 2.0;
    });
    const auto shown = [](std::vector<SubtitleShowing> spans) { return SubtitleShowings{true, {}, std::move(spans)}; };
    struct Case {
        const char* name;
        std::optional<double> firstAt; // the output's first picture, as the source's
        double lastAt;
        std::optional<SubtitleShowings> subtitles;
        const char* fault; // nullptr: held
        std::vector<const char*> notes = {};
    };
    const char* const lateStart =
        "^the picture written as H264 does not start with the source's picture at 1\\.00 s in out\\.mp4$";
    const std::vector<Case> cases{
        {"shown elsewhere, a late start", 1.04, 2.96, shown({{1.5, 2.0}}), lateStart},
        {"shown elsewhere, on time",
         1.0,
         2.96,
         shown({{1.5, 2.0}}),
         nullptr,
         {"^The output's first picture is the source's picture at 1\\.00 s"}},
        // Ending two pictures before the first end: it is held; ending
        // within a picture of it, it is not.
        {"shown until two pictures before the first", 1.04, 2.96, shown({{0.5, 0.92}}), lateStart},
        {"shown until a picture before the first",
         1.04,
         2.96,
         shown({{0.5, 0.97}}),
         nullptr,
         {"^The output's first picture is not compared with the source's: a subtitle is shown over it \\(from "
          "0\\.50 s to 0\\.97 s\\)\\.$",
          "^The output's last picture is the source's picture at 2\\.96 s"}},
        {"shown over the last, to the stream's end",
         1.0,
         1.96,
         shown({{2.9, std::nullopt}}),
         nullptr,
         {"^The output's first picture is the source's picture at 1\\.00 s",
          "^The output's last picture is not compared with the source's: a subtitle is shown over it \\(from "
          "2\\.90 s on\\)\\.$"}},
        {"shown over the first, the last elsewhere", 1.04, 1.96, shown({{0.8, 1.2}}),
         "^the picture written as H264 does not end with the source's picture at 2\\.96 s in out\\.mp4$"},
        {"not read",
         1.04,
         1.96,
         SubtitleShowings{false, QStringLiteral("no subtitle stream 0"), {}},
         nullptr,
         {"^The output's first and last pictures are not compared with the source's: where the subtitle burnt in "
          "shows anything was not read \\(no subtitle stream 0\\)\\.$"}},
        {"not answered",
         1.04,
         1.96,
         std::nullopt,
         nullptr,
         {"^The output's first and last pictures are not compared with the source's: where the subtitle burnt in "
          "shows anything was not read\\.$"}},
    };
    // The source's pictures through the chain near the ends, as its decoder
    // gives them, each with its fine fingerprint; the output's ends those
    // pictures coded again.
    const auto withFine = [](PictureFingerprint f) {
        f.fine = QByteArray(kFineFingerprintSize, char(0));
        for (qsizetype i = 0; i < f.fine.size(); ++i)
            f.fine[i] = char(quint8((i * 13 + int(std::lround(f.seconds * 25)) * 71) % 251));
        return f;
    };
    PictureFingerprints source;
    source.opened = true;
    for (const std::vector<double>& times : {std::vector<double>{0.96, 1.0, 1.04}, {2.92, 2.96, 3.0}}) {
        std::vector<PictureFingerprint> pictures;
        for (const double t : times)
            pictures.push_back(withFine(clockPicture(t)));
        source.near.push_back(pictures);
    }
    source.far.resize(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureFingerprints output;
        output.opened = true;
        output.first = withFine(clockPicture(*c.firstAt, 1));
        output.last = withFine(clockPicture(c.lastAt, 1));
        PictureFingerprints near = source;
        near.subtitles = c.subtitles;
        const PlannedReadings readings =
            with(read({decodedPicture("h264", 50), decodedSound("aac", 2.0, 2)}, 6.0, 6.0), [&](PlannedReadings& r) {
                r.decoded->streams[0].firstSeconds = 0.0;
                r.decoded->streams[0].endSeconds = 2.0;
                r.outputEnds = output;
                r.sourceNear = near;
            });
        const PlannedVerdict verdict = judgePlannedOutput(planned, readings);
        if (c.fault) {
            ASSERT_EQ(verdict.faults.size(), 1) << ::testing::PrintToString(verdict.faults);
            EXPECT_TRUE(QRegularExpression(QLatin1String(c.fault)).match(verdict.faults[0]).hasMatch())
                << verdict.faults[0].toStdString();
        } else {
            EXPECT_TRUE(verdict.faults.isEmpty()) << ::testing::PrintToString(verdict.faults);
        }
        const QStringList notes = pictureEndsNotes(planned, output, near);
        for (const char* note : c.notes)
            EXPECT_FALSE(notes.filter(QRegularExpression(QLatin1String(note))).isEmpty())
                << note << "\n"
                << ::testing::PrintToString(notes);
    }
    // Where no subtitle is burnt in, the showings are not asked for.
    PlannedOutput asked = planned;
    std::optional<FingerprintAsk> ask = sourceFingerprintAsk(asked);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->burntSubtitle, 0);
    asked.streams[0].burntSubtitle.reset();
    ask = sourceFingerprintAsk(asked);
    ASSERT_TRUE(ask);
    EXPECT_FALSE(ask->burntSubtitle);
}

// What the check asks of the source: the times the plan names, and a
// window of six pictures either side, or of a step's pictures.
TEST(PlannedOutputCheck, TheSourcesPicturesAreAskedForAtTheTimesThePlanNames)
{
    PlannedStream p = picture("h264", "H264");
    p.sourceRate = 25;
    p.endsNamed = true;
    p.firstFromSource = 1.0;
    p.lastFromSource = 2.96;
    PlannedOutput o = plan("out.mp4", "MP4", {p});
    std::optional<FingerprintAsk> ask = sourceFingerprintAsk(o);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->seconds, (std::vector<double>{1.0, 2.96}));
    EXPECT_DOUBLE_EQ(ask->windowSeconds, 6.5 * 0.04);
    // Both ends named by their times: the source's own last picture is
    // not read.
    EXPECT_FALSE(ask->lastPicture);
    // One of every ten kept: the last may lie ten pictures before the end.
    o.streams[0].pictureStep = 10;
    o.streams[0].lastFromSource.reset();
    ask = sourceFingerprintAsk(o);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->seconds, (std::vector<double>{1.0}));
    EXPECT_DOUBLE_EQ(ask->windowSeconds, 11 * 0.04);
    EXPECT_TRUE(ask->lastPicture);
    // Written at 5 fps: each of its pictures one of the source's near its
    // tick, a picture of the output's and a source picture either side.
    o.streams[0].pictureStep = 1;
    o.streams[0].pictures = PlannedStream::Pictures::AtRate;
    o.streams[0].pictureRate = 5;
    ask = sourceFingerprintAsk(o);
    ASSERT_TRUE(ask);
    EXPECT_DOUBLE_EQ(ask->windowSeconds, 0.2 + 2 * 0.04);
    o.streams[0].endsNamed = false;
    EXPECT_FALSE(sourceFingerprintAsk(o));
}

TEST(PlannedOutputCheck, TheReasonNamesTheOutputsFaultsAndKeepsTheOutput)
{
    EXPECT_EQ(
        outputFaultsReason({QStringLiteral("the picture written as PassThru of VP9 is not in out.ts: MPEG TS kept "
                                           "it as data")}),
        QStringLiteral("The picture written as PassThru of VP9 is not in out.ts: MPEG TS kept it as data; the "
                       "output is kept"));
    // A plan that writes nothing of the source's streams judges nothing.
    EXPECT_TRUE(judgePlannedOutput(PlannedOutput{}, read({})).faults.isEmpty());
}

} // namespace
