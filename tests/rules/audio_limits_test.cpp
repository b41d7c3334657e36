// What each audio codec takes of the audio window's lists, as the window
// shows them and the builder checks them (the runs of every row are the
// option matrix's).

#include "rules/audio_codec_limits.h"
#include "rules/rule_lists.h"

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

// Turns a rule list into the QStringList the limit functions take, in the same order. It uses each
// row's data and size, so the rows need no terminating zero.
QStringList texts(const auto& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << QString::fromUtf8(row.data(), qsizetype(row.size()));
    return out;
}

// The results are compared as whole lists, so the order of the rows counts too. Codec names are
// given in both letter cases, "OPUS" and "ac3".
TEST(AudioCodecLimits, EachCodecShowsTheRowsItTakes)
{
    const QStringList rates = texts(rows::SampleRatesHigh);
    const QStringList bitrates = texts(rows::AudioBitrates);
    const QStringList channels = texts(rows::Channels);
    EXPECT_EQ(audioRowsForCodec(QStringLiteral("OPUS"), AudioList::SampleRate, rates),
              (QStringList{"Original", "48000Hz"}));
    EXPECT_EQ(audioRowsForCodec(QStringLiteral("ac3"), AudioList::SampleRate, rates),
              (QStringList{"Original", "32000Hz", "44100Hz", "48000Hz"}));
    EXPECT_EQ(audioRowsForCodec(QStringLiteral("MP2"), AudioList::Bitrate, bitrates),
              (QStringList{"Original", "64kbit/s", "96kbit/s", "128kbit/s", "160kbit/s", "192kbit/s", "256kbit/s",
                           "320kbit/s", "384kbit/s"}));
    // Only the start is compared: after "Original" the first rate is 320, so the lower rows are
    // gone.
    EXPECT_EQ(audioRowsForCodec(QStringLiteral("DTS"), AudioList::Bitrate, bitrates).mid(0, 3),
              (QStringList{"Original", "320kbit/s", "384kbit/s"}));
    EXPECT_EQ(audioRowsForCodec(QStringLiteral("MP3"), AudioList::Channels, channels),
              (QStringList{"Original", "Mono", "Stereo", "Dolby Surround", "Dolby Pro Logic II"}));
    EXPECT_EQ(audioRowsForCodec(QStringLiteral("TRUEHD"), AudioList::Channels, channels),
              (QStringList{"Original", "Stereo", "Dolby Surround", "Dolby Pro Logic II", "5.0", "5.1"}));
    // Only the number is pinned: AC3 drops two of the channel rows, whichever they are.
    EXPECT_EQ(audioRowsForCodec(QStringLiteral("AC3"), AudioList::Channels, channels).size(), channels.size() - 2);
    // Opus on libopus takes the surround layouts but quad.
    EXPECT_FALSE(audioCodecTakesRow(QStringLiteral("OPUS"), AudioList::Channels, QStringLiteral("5.1")));
    // The last argument stands for libopus. Left out, it refuses the same 5.1 row, so a caller
    // that forgets it gets the narrower set.
    EXPECT_TRUE(audioCodecTakesRow(QStringLiteral("OPUS"), AudioList::Channels, QStringLiteral("5.1"), true));
    EXPECT_FALSE(audioCodecTakesRow(QStringLiteral("OPUS"), AudioList::Channels, QStringLiteral("4.0"), true));
    // Lossless and PCM codecs take every row; a codec the table does not
    // know, a typed value and "Original" are never held back.
    for (const char* codec : {"FLAC", "PCM_S16LE", "ALAC", "NOSUCH"})
        EXPECT_EQ(audioRowsForCodec(QLatin1String(codec), AudioList::Channels, channels), channels) << codec;
    // "200" is typed text, not a row, and passes; "448kbit/s" is refused for the same codec.
    EXPECT_TRUE(audioCodecTakesRow(QStringLiteral("AAC"), AudioList::Bitrate, QStringLiteral("200")));
    EXPECT_FALSE(audioCodecTakesRow(QStringLiteral("AAC"), AudioList::Bitrate, QStringLiteral("448kbit/s")));
    EXPECT_TRUE(audioCodecTakesRow(QStringLiteral("AC3"), AudioList::SampleRate, QStringLiteral("Original")));
}

// The nearest rate can lie below or above the one asked for: 48000 becomes 44100 for ADPCM_SWF,
// while 44100 becomes 48000 for OPUS. A rate the codec takes comes back unchanged.
TEST(AudioCodecLimits, NearestRateAndTexts)
{
    EXPECT_EQ(audioCodecNearestRate(QStringLiteral("ADPCM_SWF"), 48000), 44100);
    EXPECT_EQ(audioCodecNearestRate(QStringLiteral("OPUS"), 44100), 48000);
    EXPECT_EQ(audioCodecNearestRate(QStringLiteral("AAC"), 48000), 48000);
    EXPECT_EQ(audioCodecNearestRate(QStringLiteral("FLAC"), 44100), 44100);
    // The text has three shapes: the rates one by one, a ceiling alone as for MP2, and a range as
    // for DTS, whose lower end matches the first row it keeps in the test above.
    EXPECT_EQ(audioCodecLimitText(QStringLiteral("AC3"), AudioList::SampleRate),
              QStringLiteral("32000, 44100 or 48000 Hz"));
    EXPECT_EQ(audioCodecLimitText(QStringLiteral("MP2"), AudioList::Bitrate), QStringLiteral("at most 384 kbit/s"));
    EXPECT_EQ(audioCodecLimitText(QStringLiteral("DTS"), AudioList::Bitrate), QStringLiteral("320 to 3840 kbit/s"));
}

} // namespace
} // namespace kestrova::test
