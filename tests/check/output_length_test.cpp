// How long an encode's output should be, from its plan and its source's
// length, and when a shorter one fails the job.

#include "check/output_length.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace kestrova::engine;

// Plain numbers may carry a unit (s, ms, us), clocks may have two or three fields, and a leading
// minus counts for the whole clock: "-01:02.5" is -(60 + 2.5) = -62.5, not -57.5. A sign or
// fraction in an inner field, an empty field, a leading plus or a unit after a clock makes the
// text unreadable.
TEST(OutputLength, DurationTextsAsFFmpegReadsThem)
{
    // The last row's hours do not fit 32 bits, so the fields have to be combined without wrapping.
    const std::pair<QString, std::optional<double>> cases[] = {
        {"10", 10.0},
        {"2.5", 2.5},
        {".5", 0.5},
        {"1500ms", 1.5},
        {"250000us", 0.25},
        {"3s", 3.0},
        {"00:01:02.50", 62.5},
        {"1:30", 90.0},
        {"-00:00:01", -1.0},
        {"N/A", std::nullopt},
        {"", std::nullopt},
        {"1:2:3:4", std::nullopt},
        // The status lines' clocks, and forms beside them.
        {" 00:00:03.25 ", 3.25},
        {"12:34:56.78", 45296.78},
        {"-01:02.5", -62.5},
        {"00:00:02.", 2.0},
        {"1:-2:03", std::nullopt},
        {"1:2.5:03", std::nullopt},
        {"1::03", std::nullopt},
        {"+00:00:01", std::nullopt},
        {"00:00:01.5s", std::nullopt},
        {"1234567890123456:00:00", 1234567890123456.0 * 3600},
    };
    // An optional without a value differs from one that holds 0, so unreadable text may not come
    // back as zero seconds. The numbers are compared exactly, with no tolerance.
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ffmpegDurationSeconds(text), seconds) << text.toStdString();
}

// The span is what the source leaves after the start, capped by the plan's length, then multiplied
// by the time scale. A start of 8 s in a 10 s source leaves 2 s, so a trim of 5 s expects 2 s; 1 s
// at scale 2.0 expects 2 s.
TEST(OutputLength, TheExpectedLengthIsThePlansSpanAtItsSpeed)
{
    struct Case {
        const char* name;
        double start;
        // Without a value the span runs to the source's end.
        std::optional<double> length;
        // A scale multiplies the duration: 2.0 is half speed, 0.25 is four times the speed.
        // Without a value the length of that kind cannot be told.
        std::optional<double> picture; // the plan's time scales
        std::optional<double> sound;
        // What a 10 s source leaves: the output's, the picture's and the
        // sound's; nullopt: nothing to expect.
        std::optional<double> whole;
        std::optional<double> video;
        std::optional<double> audio;
        bool trimmed = false;
        // False for a line the plan does not describe; then no length is expected, whole or by
        // kind.
        bool spanTold = true;
        // True where something other than the span ends the output, such as its shortest stream;
        // this too leaves nothing to expect.
        bool lengthOtherwise = false;
    };
    // In the row with the picture alone slowed, 3 s of source becomes 6 s of picture at 2.0 and
    // stays 3 s of sound at 1.0, so each kind has a length but the whole has none.
    const Case cases[] = {
        {"the whole source", 0, std::nullopt, 1.0, 1.0, 10.0, 10.0, 10.0},
        {"a trim", 2, 5.0, 1.0, 1.0, 5.0, 5.0, 5.0, true},
        {"a trim past the source's end", 8, 5.0, 1.0, 1.0, 2.0, 2.0, 2.0, true},
        {"a trim of its end only", 0, 4.0, 1.0, 1.0, 4.0, 4.0, 4.0, true},
        {"a trim at half speed", 1, 1.0, 2.0, 2.0, 2.0, 2.0, 2.0, true},
        {"the whole source at four times the speed", 0, std::nullopt, 0.25, 0.25, 2.5, 2.5, 2.5},
        // Each kind at its own speed: the output has no length both share.
        {"the picture alone slowed", 2, 3.0, 2.0, 1.0, std::nullopt, 6.0, 3.0, true},
        {"pictures stamped by their count", 0, std::nullopt, std::nullopt, 1.0, std::nullopt, std::nullopt, 10.0},
        {"a seek past the end", 12, std::nullopt, 1.0, 1.0, std::nullopt, std::nullopt, std::nullopt, true},
        // A line the plan does not describe, and one that ends otherwise.
        {"an edited line", 0, std::nullopt, 1.0, 1.0, std::nullopt, std::nullopt, std::nullopt, false, false},
        {"the shortest stream's end", 0, std::nullopt, 1.0, 1.0, std::nullopt, std::nullopt, std::nullopt, false, true,
         true},
    };
    // A failed ASSERT leaves just this lambda, so the remaining checks and cases still run. The
    // has_value comparison comes first because the seconds are dereferenced after it.
    const auto expectLength = [](const std::optional<ExpectedLength>& got, std::optional<double> seconds, bool trimmed,
                                 const char* what) {
        ASSERT_EQ(got.has_value(), seconds.has_value()) << what;
        if (got) {
            EXPECT_DOUBLE_EQ(got->seconds, *seconds) << what;
            EXPECT_EQ(got->trimmed, trimmed) << what;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestrova::PlannedOutput plan;
        plan.spanTold = c.spanTold;
        plan.lengthOtherwise = c.lengthOtherwise;
        plan.trimStart = c.start;
        plan.trimLength = c.length;
        plan.pictureTimeScale = c.picture;
        plan.soundTimeScale = c.sound;
        // Without a stream kind, the call asks for the length that picture and sound share.
        expectLength(plannedLength(plan, 10.0), c.whole, c.trimmed, "whole");
        expectLength(plannedLength(plan, 10.0, StreamKind::Video), c.video, c.trimmed, "video");
        expectLength(plannedLength(plan, 10.0, StreamKind::Audio), c.audio, c.trimmed, "audio");
    }
    // A source of unknown length.
    kestrova::PlannedOutput told;
    // The span is marked as told so that the refusal comes from the source length of 0, which
    // means unknown, and not from this flag.
    told.spanTold = true;
    EXPECT_FALSE(plannedLength(told, 0.0));
}

// The allowance must be exceeded, not just met: 9.5 s of 10 s is exactly 0.5 s short and passes,
// although that is 5 %. An output longer than expected, such as 10.4 s, is no shortfall.
TEST(OutputLength, AShortfallBeyondRoundingFailsWithTheLengths)
{
    const ExpectedLength whole{10.0, false};
    // The reason rounds to one decimal, so 2.88 is told as 2.9; the comparison itself uses the
    // unrounded value.
    EXPECT_EQ(shortOutputReason(2.88, whole),
              QStringLiteral("The output is 2.9 s of the source's 10.0 s; the source seems damaged or cut"));
    EXPECT_EQ(shortOutputReason(5.6, whole),
              QStringLiteral("The output is 5.6 s of the source's 10.0 s; the source seems damaged or cut"));
    // The trimmed flag changes the wording: the length is then measured against the trim, not the
    // source.
    EXPECT_EQ(shortOutputReason(2.0, ExpectedLength{5.0, true}),
              QStringLiteral("The output is 2.0 s of the trimmed 5.0 s; the source seems damaged or cut"));
    // The last frame's length, an encoder's priming: within 0.5 s and 2 %.
    for (const double produced : {10.0, 9.96, 9.6, 9.5, 10.4})
        EXPECT_EQ(shortOutputReason(produced, whole), QString()) << produced;
    // Both have to be passed: 0.6 s of 100 s is rounding, 0.4 s of 1 s too.
    EXPECT_EQ(shortOutputReason(99.4, ExpectedLength{100.0, false}), QString());
    EXPECT_EQ(shortOutputReason(0.6, ExpectedLength{1.0, false}), QString());
    // 3 s missing of 100 s is over 0.5 s and over 2 %, so both limits are passed.
    EXPECT_FALSE(shortOutputReason(97.0, ExpectedLength{100.0, false}).isEmpty());
}

// A JudgedStream holds its kind, the expected length, whether that length is the source stream's
// own, and the length the output states for it, if known.
TEST(OutputLength, EachStreamMeetsTheLengthOfTheStreamItComesFrom)
{
    using S = JudgedStream;
    const ExpectedLength ten{10.0, false};
    struct Case {
        const char* what;
        std::vector<JudgedStream> streams;
        // The output file's whole length, used where its streams state none of their own.
        std::optional<double> outputSeconds;
        QStringList facts;
    };
    // In the first row the file lasts 10.03 s, so its whole length alone would hide that the
    // picture stopped at 6.02 s. The two short streams of the second row are each named, in the
    // order given. Where the expected length is the whole source's, the fact speaks of the output
    // instead of a stream.
    const Case cases[] = {
        {"a picture that stopped at a damaged part while the sound ran on",
         {S{StreamKind::Video, ten, true, 6.02}, S{StreamKind::Audio, ten, true, 10.03}},
         10.03,
         {"video 6.0 s of 10.0 s"}},
        {"a file cut off: both short",
         {S{StreamKind::Video, ten, true, 2.9}, S{StreamKind::Audio, ten, true, 2.88}},
         2.9,
         {"video 2.9 s of 10.0 s", "audio 2.9 s of 10.0 s"}},
        {"a sound track shorter than the picture, kept as it is",
         {S{StreamKind::Video, {4.0, false}, true, 4.0}, S{StreamKind::Audio, {3.0, false}, true, 3.02}},
         4.0,
         {}},
        {"the sound alone of such a source", {S{StreamKind::Audio, {3.0, false}, true, 3.0}}, 3.0, {}},
        {"a trimmed span", {S{StreamKind::Audio, {5.0, true}, true, 2.0}}, 2.0, {"audio 2.0 s of the trimmed 5.0 s"}},
        // An output container that states no stream's length: the output's
        // whole length against the longest stream expected.
        {"the sound alone in a file that states no stream's length",
         {S{StreamKind::Audio, {3.0, false}, true, std::nullopt}},
         3.01,
         {}},
        {"a source whose streams' lengths are unknown: its whole length",
         {S{StreamKind::Audio, ten, false, 3.0}},
         3.0,
         {"The output is 3.0 s of the source's 10.0 s"}},
        {"nothing to measure the output by", {S{StreamKind::Video, ten, false, std::nullopt}}, std::nullopt, {}},
        {"no stream comes from the source", {}, 1.0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortStreamFacts(c.streams, c.outputSeconds), c.facts) << c.what;
}

// Read errors come first, decode errors second, and a count of zero is left out of the text. The
// place is cut to whole seconds, never rounded up: 5.7 s reads 00:00:05, and 4.8 s ends a span at
// 00:00:04.
TEST(OutputLength, TheSourcesErrorsAreNamedWithTheirPlace)
{
    EXPECT_EQ(sourceErrorsFact(0, 24, 5.7), QStringLiteral("24 decode errors at 00:00:05"));
    // 3725 s is 1 h (3600) + 2 min (120) + 5 s. A count of one takes the singular.
    EXPECT_EQ(sourceErrorsFact(1, 1, 3725.0), QStringLiteral("1 read error and 1 decode error at 01:02:05"));
    EXPECT_EQ(sourceErrorsFact(2, 0, std::nullopt), QStringLiteral("2 read errors"));
    // Where only the span between two status lines is known.
    EXPECT_EQ(sourceErrorsFact(0, 8, std::nullopt, std::pair{1.2, 4.8}),
              QStringLiteral("8 decode errors between 00:00:01 and 00:00:04"));
    // Without errors the text is empty even though a place is given, so no bare time reaches a
    // reason.
    EXPECT_EQ(sourceErrorsFact(0, 0, 1.0), QString());

    EXPECT_EQ(damagedSourceReason({"24 decode errors at 00:00:05"}, false),
              QStringLiteral("24 decode errors at 00:00:05; the source seems damaged"));
    // The first letter is raised just once, for the whole reason; later facts keep theirs.
    EXPECT_EQ(damagedSourceReason({"video 6.0 s of 10.0 s", "3 read errors at 00:00:06"}, true),
              QStringLiteral("Video 6.0 s of 10.0 s, 3 read errors at 00:00:06; the source seems damaged or cut"));

    // The message decides, not the "[mp3 @ ...]" prefix, which the next line shares without being
    // an estimate.
    EXPECT_TRUE(lengthIsEstimated("[mp3 @ 0x3] Estimating duration from bitrate, this may be inaccurate\n"));
    EXPECT_FALSE(lengthIsEstimated("[mp3 @ 0x3] Skipping 0 bytes of junk\n"));
}
