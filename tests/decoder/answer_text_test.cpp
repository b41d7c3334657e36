// The texts the decoder's answers carry (why a file did not open, the
// file's identity, why a chain failed): whatever bytes a library's error or
// a file's name brings, each answer stays one line of JSON its reader
// parses, the text in it with every byte a plain JSON string cannot hold
// as it is, or that is not printable ASCII, as '?'.

#include "decoder/key_frames.h"
#include "decoder/packet_times.h"
#include "decoder/picture_fingerprints.h"
#include "decoder/subtitle_showings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

using namespace kestrova;

namespace {

QJsonObject parsed(const std::string& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7e; })) << line;
    return document.object();
}

} // namespace

TEST(AnswerText, EveryAnswerCarriesAHostileTextAsPlainAscii)
{
    // Each text, and what its reader reads.
    const std::pair<std::string, const char*> texts[] = {
        {"Invalid data found when processing input", "Invalid data found when processing input"},
        {"no \"stream\" here", "no ?stream? here"},
        {"C:\\media\\a.ts", "C:?media?a.ts"},
        {"a\tb\nc\rd\001e\037", "a?b?c?d?e?"},
        {std::string("x\0y\x7fz", 5), "x?y?z"},
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xac", "caf?? ??? ????"},
        {"\\u0022\\n", "?u0022?n"},
    };
    for (const auto& [text, read] : texts) {
        SCOPED_TRACE(read);
        const QLatin1String plain(read);
        decoder::KeyFrameFindings keys;
        keys.error = text;
        decoder::PacketFindings packets;
        packets.error = text;
        decoder::FingerprintFindings prints;
        prints.opened = prints.picture = true;
        prints.identity = prints.chainError = text;
        prints.subtitles = decoder::SubtitleShowings{};
        prints.subtitles->error = text;
        EXPECT_EQ(parsed(decoder::keyFrameAnswerLine(keys)).value("error").toString(), plain);
        EXPECT_EQ(parsed(decoder::packetTimesAnswerLine(7, packets)).value("error").toString(), plain);
        const QJsonObject fingerprints = parsed(decoder::fingerprintAnswerLine(7, prints));
        EXPECT_EQ(fingerprints.value("identity").toString(), plain);
        EXPECT_EQ(fingerprints.value("chainError").toString(), plain);
        EXPECT_EQ(fingerprints.value("subtitles").toObject().value("error").toString(), plain);
    }
}
