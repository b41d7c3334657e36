// Which of the source's pictures an end of an output is, by the fine
// fingerprints: a still slide whose small square moves on a few cells each
// picture, the output's end coded again (every cell moved a little).

#include "check/picture_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace kestrova::engine;

namespace {

// The slide at picture `n` (shown at n / 25 s): grey, its square 24 cells
// from the n-th step on, each value moved by `noise` (alternately up and
// down); `elsewhere` paints a second mark where no picture has one.
PictureFingerprint slide(int n, int noise = 0, bool elsewhere = false)
{
    PictureFingerprint f;
    f.seconds = n / 25.0;
    f.luma = QByteArray(256, char(100));
    f.fine = QByteArray(kFineFingerprintSize, char(100));
    for (int i = 0; i < 24; ++i)
        f.fine[4000 + n * 8 + i] = char(220);
    if (elsewhere) {
        for (int i = 0; i < 24; ++i)
            f.fine[9000 + i] = char(220);
    }
    for (qsizetype i = 0; i < f.fine.size(); ++i)
        f.fine[i] = char(std::clamp(int(quint8(f.fine[i])) + (i % 2 == 0 ? noise : -noise), 0, 255));
    return f;
}

std::vector<PictureFingerprint> slides(int from, int to)
{
    std::vector<PictureFingerprint> near;
    for (int n = from; n <= to; ++n)
        near.push_back(slide(n));
    return near;
}

TEST(PictureEnds, AnEndIsThePictureNamedOnlyWhereItLiesNearestItByAMargin)
{
    struct Case {
        const char* name;
        PictureFingerprint end;
        std::vector<PictureFingerprint> near;
        double at;
        double tolerance;
        EndMatch::Kind kind;
        std::optional<double> nearest;
    };
    const Case cases[] = {
        {"the picture named, coded again", slide(25, 3), slides(23, 27), 1.0, 0, EndMatch::Kind::Named, 1.0},
        {"a picture late", slide(26, 3), slides(23, 27), 1.0, 0, EndMatch::Kind::Other, 1.04},
        {"two pictures early", slide(23, 3), slides(23, 27), 1.0, 0, EndMatch::Kind::Other, 0.92},
        // The time lies between two pictures: either is the one named.
        {"between two pictures, the earlier", slide(25, 2), slides(23, 27), 1.02, 0, EndMatch::Kind::Named, 1.0},
        {"between two pictures, the later", slide(26, 2), slides(23, 27), 1.02, 0, EndMatch::Kind::Named, 1.04},
        // At a rate of its own the output may show any picture within half
        // of its tick.
        {"within the own rate's half tick", slide(26, 2), slides(23, 27), 1.0, 0.05, EndMatch::Kind::Named, 1.04},
        {"past the own rate's half tick", slide(27, 2), slides(23, 27), 1.0, 0.05, EndMatch::Kind::Other, 1.08},
        // A still stretch: no neighbour tells it apart.
        {"the neighbours alike", slide(25, 2), {slide(25), slide(25), slide(25)}, 1.0, 0, EndMatch::Kind::Untold, 1.0},
        // As far from the picture named as its neighbours lie, and nearer
        // it than them: not told.
        {"changed elsewhere", slide(25, 1, true), slides(23, 27), 1.0, 0, EndMatch::Kind::Untold, 1.0},
        {"moved by the encode as far as a neighbour", slide(25, 70), slides(23, 27), 1.0, 0, EndMatch::Kind::Untold,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EndMatch match = matchEnd(c.end, c.near, c.at, c.tolerance);
        EXPECT_EQ(int(match.kind), int(c.kind));
        if (c.nearest) {
            ASSERT_TRUE(match.nearest);
            EXPECT_NEAR(*match.nearest, *c.nearest, 1e-9);
        }
    }
    // Without fine grids nothing is told.
    PictureFingerprint coarse = slide(25);
    coarse.fine.clear();
    EXPECT_EQ(int(matchEnd(coarse, slides(23, 27), 1.0, 0).kind), int(EndMatch::Kind::Untold));
}

// Beyond the pictures near the time (a still stretch's, read further out):
// an end none of those near tells is the one further out it matches, where
// it matches it clearly and by far more than the encode changed it.
TEST(PictureEnds, AnEndNoPictureNearTellsIsThePictureFurtherOutItClearlyMatches)
{
    std::vector<PictureFingerprint> further = slides(0, 18);
    for (const PictureFingerprint& p : slides(32, 60))
        further.push_back(p);
    struct Case {
        const char* name;
        PictureFingerprint end;
        std::vector<PictureFingerprint> far;
        EndMatch::Kind kind;
        std::optional<double> nearest;
    };
    const Case cases[] = {
        {"twelve pictures late", slide(37, 2), further, EndMatch::Kind::Other, 37 / 25.0},
        {"twenty pictures early", slide(5, 2), further, EndMatch::Kind::Other, 5 / 25.0},
        {"twelve pictures late, nothing read further out", slide(37, 2), {}, EndMatch::Kind::Untold, std::nullopt},
        // The picture named stays the one named, whatever lies further.
        {"the picture named", slide(25, 3), further, EndMatch::Kind::Named, 1.0},
        // Moved by the encode as far as a neighbour lies: no picture further
        // out matches it by far.
        {"moved by the encode", slide(25, 70), further, EndMatch::Kind::Untold, std::nullopt},
        // Changed where no picture is: as far from each.
        {"changed elsewhere", slide(25, 1, true), further, EndMatch::Kind::Untold, std::nullopt},
        // A picture further out alike to the one named tells nothing.
        {"further out, the same picture",
         slide(25, 1, true),
         {slide(25), slide(25)},
         EndMatch::Kind::Untold,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EndMatch match = matchEnd(c.end, slides(19, 31), 1.0, 0, c.far);
        EXPECT_EQ(int(match.kind), int(c.kind));
        if (c.nearest) {
            ASSERT_TRUE(match.nearest);
            EXPECT_NEAR(*match.nearest, *c.nearest, 1e-9);
        }
    }
}

// A picture subtitle the job burns in: the request names its stream after
// the times ("@"), ahead of the chain, and the answer's spans are read
// as they come, one to the stream's end among them; an answer whose spans
// hold no time is no reading of them.
TEST(PictureEnds, TheBurntSubtitlesShowingsAreAskedForAndReadFromTheAnswer)
{
    FingerprintAsk ask{.seconds = {1.0}, .windowSeconds = 0.1, .lastPicture = false, .chain = QStringLiteral("negate")};
    ask.burntSubtitle = 1;
    EXPECT_EQ(fingerprintRequest(4, QStringLiteral("/in/s.mkv"), ask, 2),
              QByteArray("4 n100000:1000000/2@1~0~6e6567617465 /in/s.mkv") + '\0');
    ask.chain.reset();
    EXPECT_EQ(fingerprintRequest(4, QStringLiteral("/in/s.mkv"), ask),
              QByteArray("4 n100000:1000000@1 /in/s.mkv") + '\0');
    ask.burntSubtitle = -1;
    EXPECT_TRUE(fingerprintRequest(4, QStringLiteral("/in/s.mkv"), ask).isEmpty());

    const QByteArray head =
        R"j({"serial":4,"fingerprints":true,"opened":true,"identity":"1:2","picture":true,"near":[[]])j";
    struct Case {
        const char* name;
        QByteArray member;
        std::optional<bool> read; // nullopt: no showings given
        std::vector<SubtitleShowing> shown = {};
    };
    const Case cases[] = {
        {"none asked", "", std::nullopt},
        {"two spans, the last to the end",
         R"j(,"subtitles":{"read":true,"shown":[[0.5,1.0],[2.25,null]]})j",
         true,
         {{0.5, 1.0}, {2.25, std::nullopt}}},
        {"nothing shown", R"j(,"subtitles":{"read":true,"shown":[]})j", true},
        {"not read", R"j(,"subtitles":{"read":false,"error":"no subtitle stream 1"})j", false},
        {"a span of no time", R"j(,"subtitles":{"read":true,"shown":[[null,1.0]]})j", false},
        {"a span of one end", R"j(,"subtitles":{"read":true,"shown":[[0.5]]})j", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PictureFingerprints> found = readFingerprintAnswer(head + c.member + '}', 4);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->subtitles.has_value(), c.read.has_value());
        if (!c.read)
            continue;
        EXPECT_EQ(found->subtitles->read, *c.read);
        ASSERT_EQ(found->subtitles->shown.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(found->subtitles->shown[i].from, c.shown[i].from);
            EXPECT_EQ(found->subtitles->shown[i].to, c.shown[i].to);
        }
    }
}

} // namespace
