// What a merged file lacks of its parts' streams, counted part by part.

#include "check/merge_check.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace kestrova::engine;

namespace {

ContainerStream stream(StreamKind kind, std::optional<double> seconds)
{
    ContainerStream s;
    s.kind = kind;
    s.seconds = seconds;
    return s;
}

constexpr StreamKind V = StreamKind::Video;
constexpr StreamKind A = StreamKind::Audio;

MergePart picture(double seconds)
{
    return {QStringLiteral("p.mp4"), true, false, std::vector<ContainerStream>{stream(V, seconds)}};
}
MergePart pictureAndSound(double video, double audio)
{
    return {QStringLiteral("s.mp4"), true, true, std::vector<ContainerStream>{stream(V, video), stream(A, audio)}};
}

MergedFile merged(std::vector<ContainerStream> streams, bool reported = true)
{
    MergedFile file;
    file.file = QStringLiteral("out.mp4");
    if (reported) {
        for (const ContainerStream& s : streams) {
            EncodeReport::Stream r;
            r.kind = s.kind;
            file.reported.push_back(r);
        }
    }
    file.streams = std::move(streams);
    return file;
}

TEST(MergeCheck, EachStreamOfEachPartIsCounted)
{
    const struct {
        const char* name;
        std::vector<MergePart> parts;
        MergedFile out;
        QStringList facts;
    } cases[] = {
        {"whole", {pictureAndSound(5, 5), pictureAndSound(4, 4)}, merged({stream(V, 9), stream(A, 9)}), {}},
        // A stream copy through the concat list takes the first part's
        // streams: the sound of the second is gone.
        {"a silent first part",
         {picture(5), pictureAndSound(4, 4)},
         merged({stream(V, 9)}),
         {"no audio, where part 2 has sound"}},
        {"silent parts given a silent stretch",
         {picture(5), pictureAndSound(4, 4)},
         merged({stream(V, 9), stream(A, 9)}),
         {}},
        {"no picture",
         {pictureAndSound(1, 1), pictureAndSound(1, 1), pictureAndSound(1, 1)},
         merged({stream(A, 3)}),
         {"no video, where parts 1, 2 and 3 have a picture"}},
        {"the sound cut short",
         {pictureAndSound(5, 5), pictureAndSound(4, 4)},
         merged({stream(V, 9), stream(A, 5)}),
         {"audio 5.0 s of 9.0 s"}},
        // A part whose file states no length counts only by its streams.
        {"a part of unknown lengths",
         {pictureAndSound(5, 5), {QStringLiteral("x.avi"), true, true, std::nullopt}},
         merged({stream(V, 5), stream(A, 5)}),
         {}},
        {"a merged file of unknown lengths, without sound",
         {pictureAndSound(5, 5), pictureAndSound(4, 4)},
         merged({stream(V, std::nullopt)}),
         {"no audio, where parts 1 and 2 have sound"}},
        // ffmpeg printed no report: the file's own streams tell.
        {"no report",
         {pictureAndSound(5, 5), picture(4)},
         merged({stream(V, 9)}, false),
         {"no audio, where part 1 has sound"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergeShortfalls(c.parts, c.out), c.facts);
    }

    // Sound files with cover pictures, copied: the covers are their
    // pictures, and have no length to count.
    MergedFile covered = merged({stream(V, std::nullopt), stream(A, 2)});
    covered.reported.front().attached = true;
    const MergePart song{QStringLiteral("s.mp3"), true, true, std::vector<ContainerStream>{stream(A, 1)}};
    EXPECT_TRUE(mergeShortfalls({song, song}, covered).isEmpty());

    // Nothing is known of the merged file: nothing to count.
    MergedFile unread;
    unread.file = QStringLiteral("out.avi");
    EXPECT_TRUE(mergeShortfalls({picture(1), pictureAndSound(1, 1)}, unread).isEmpty());
    EXPECT_EQ(mergeShortfallReason({QStringLiteral("no audio, where part 2 has sound")}),
              QStringLiteral("No audio, where part 2 has sound; the merged file lacks what its parts hold"));
}

// The merged file as it decodes: where every part counts its sound's
// samples, the merged sound is measured by the samples it decodes to; a
// stream that decodes to less than the merge wrote lasts that much less
// than its file states.
TEST(MergeCheck, TheMergedFileIsMeasuredByWhatItDecodesTo)
{
    const auto counting = [](double video, double audio, std::optional<double> samples) {
        MergePart part = pictureAndSound(video, audio);
        (*part.streams)[1].counted = samples;
        return part;
    };
    // The merge wrote 9 s of sound and 225 frames at 25 fps; the file
    // states 9 s of each.
    const auto decodedAs = [](std::optional<double> sound, qint64 packets, qint64 soundWritten = 9 * 48000) {
        MergedFile file = merged({stream(V, 9), stream(A, 9)});
        file.reported[1].sampleRate = 48000;
        file.videoRate = 25.0;
        file.written = {EncodeReport::ClosingCounts{225, std::nullopt, std::nullopt},
                        EncodeReport::ClosingCounts{422, 422, soundWritten}};
        file.encodedSound = {std::nullopt, double(soundWritten) / 48000.0};
        DecodedFile decoded;
        DecodedStream picture;
        picture.kind = V;
        picture.packets = packets;
        DecodedStream heard;
        heard.kind = A;
        heard.sampleRate = 48000;
        if (sound)
            heard.samples = qint64(*sound * 48000);
        decoded.streams = {picture, heard};
        file.decoded = decoded;
        return file;
    };
    const struct {
        const char* name;
        std::vector<MergePart> parts;
        MergedFile out;
        QStringList facts;
    } cases[] = {
        {"whole", {counting(5, 5, 5), counting(4, 4, 4)}, decodedAs(9.0, 225), {}},
        // Its time line runs over a gap no sample fills.
        {"a gap in the sound",
         {counting(5, 5, 5), counting(4, 4, 4)},
         decodedAs(2.0, 225, 2 * 48000),
         {"audio 2.0 s of 9.0 s"}},
        {"sound lost after it was written",
         {pictureAndSound(5, 5), pictureAndSound(4, 4)},
         decodedAs(3.0, 225),
         {"audio 3.0 s of 9.0 s"}},
        {"picture lost after it was written",
         {pictureAndSound(5, 5), pictureAndSound(4, 4)},
         decodedAs(9.0, 100),
         {"video 4.0 s of 9.0 s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergeShortfalls(c.parts, c.out), c.facts);
    }
}

} // namespace
