// The rule tables as a whole: every codec a container offers has its
// branches, and the lists keep their irregular rows.

#include "rules_fixture.h"

#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

#include <set>

namespace kestrova::test {
namespace {

QStringList branchCodecs(Branches branches)
{
    QStringList out;
    for (const CodecBranch& b : branches)
        out << ruleText(b.codec);
    return out;
}

TEST(RuleTables, EveryOfferedCodecHasItsVideoBranchButTheCopy)
{
    // The codecs a container offers without a video branch of its own.
    const std::map<QString, QStringList> withoutBranch = {
        // The copy and HAP empty a left-over tag.
        {"MKV", {}},
        {"AVI", {}},
        {"MPEG TS", {}}, // its copy branch is spelt "Passthru"
    };
    for (const ContainerRules& c : videoContainers()) {
        SCOPED_TRACE(ruleText(c.name).toStdString());
        const QStringList offered = c.video->codecs.toStringList();
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered.first(), QStringLiteral("PassThru"));
        EXPECT_EQ(c.video->extensions.count > 0, true);
        QStringList missing;
        for (const QString& codec : offered) {
            if (!findBranch(c.video->branches, codec))
                missing << codec;
        }
        const auto it = withoutBranch.find(ruleText(c.name));
        EXPECT_EQ(missing, it == withoutBranch.end() ? QStringList{QStringLiteral("PassThru")} : it->second);
        // No branch stands twice, and the dispatcher's codec has one.
        const QStringList names = branchCodecs(c.video->branches);
        EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), size_t(names.size()));
        if (!c.dispatchCodec.empty()) {
            EXPECT_NE(findBranch(c.video->branches, ruleText(c.dispatchCodec)), nullptr);
        }
        if (c.audio) {
            EXPECT_EQ(c.audio->video, c.video);
            EXPECT_NE(findBranch(c.audio->branches, ruleText(c.audio->defaultCodec)), nullptr)
                << "the default codec's audio branch serves the offered codecs without one";
        }
    }
}

TEST(RuleTables, AudioBranchesStandForCodecsTheContainerOffers)
{
    // Codecs that reach only as an item's stored codec, from another container.
    const std::set<QString> storedOnly = {"GXF DNxHD"};
    for (const ContainerRules& c : videoContainers()) {
        if (!c.audio)
            continue;
        for (const CodecBranch& b : c.audio->branches) {
            const QString codec = ruleText(b.codec);
            EXPECT_TRUE(c.video->codecs.indexOf(codec) >= 0 || storedOnly.count(ruleText(c.name) + ' ' + codec))
                << ruleText(c.name).toStdString() << " " << codec.toStdString();
        }
    }
}

TEST(RuleTables, TheIrregularRowsStandAsWritten)
{
    EXPECT_EQ(rows::VideoBitrates[5], "9128");
    EXPECT_EQ(rows::VideoBitrates7500[5], "7500");
    EXPECT_EQ(rows::FrameRates[9], "24fps");
    EXPECT_EQ(rows::FrameRates[8], "59.94fps");
    EXPECT_EQ(rows::Channels[8], "7");
    EXPECT_EQ(rows::DVDFrameRates[1], "23.97fps NTSC");
    EXPECT_EQ(rows::BroadcastFrameRates[1], "23.976fps NTSC");
    EXPECT_EQ(rows::Resolutions[25], "2048x858 (2kSCOPE)");
    EXPECT_EQ(std::size(rows::Resolutions), 40u);
    EXPECT_EQ(std::size(rows::ResolutionsNo8K), 35u);
    EXPECT_EQ(rows::ResolutionsNo8K[34], "5120x4096 (HSXGA)");
    EXPECT_EQ(std::size(rows::DNxHDResolutions), 3u);
    EXPECT_EQ(rows::DNxHDResolutions[2], "1440x1080");
}

TEST(RuleTables, TheAudioOnlyFormatsInTheirDispatchOrder)
{
    QStringList names;
    for (const AudioOnlyRuleSet* f : audioOnlyFormats())
        names << ruleText(f->format);
    EXPECT_EQ(names, (QStringList{"MP3", "AAC", "WAV", "OGG", "AC3", "ALAC", "FLAC", "WMA2", "CAF"}));
}

} // namespace
} // namespace kestrova::test
