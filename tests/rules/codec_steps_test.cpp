// Every container's video and audio rules for every codec they know, and
// every audio-only format's rules, step by step as the recorder sees them,
// against the listing stored beside this test (codec_steps.txt). The order
// of the steps is the order in which the windows' handlers store, so the
// listing pins it too. After a deliberate change of a rule, write the
// listing again with KESTROVA_WRITE_CODEC_STEPS=1 and read its diff.

#include "rules_fixture.h"

#include "rules/rule_sets.h"

#include <QFile>

namespace kestrova::test {
namespace {

QString storedListingPath()
{
    return QStringLiteral(KESTROVA_TEST_SOURCE_DIR "/codec_steps.txt");
}

// The offered codecs first, then those that only a branch names (a stored
// codec from another container, another spelling), each once.
QStringList codecsOf(const ContainerRules& c)
{
    QStringList codecs = c.video->codecs.toStringList();
    auto addBranches = [&codecs](Branches branches) {
        for (const CodecBranch& b : branches) {
            if (!codecs.contains(ruleText(b.codec)))
                codecs << ruleText(b.codec);
        }
    };
    addBranches(c.video->branches);
    if (c.audio)
        addBranches(c.audio->branches);
    return codecs;
}

class CodecStepsTest : public RulesTest {
protected:
    QStringList listing()
    {
        QStringList out;
        for (const ContainerRules& c : videoContainers()) {
            out << QStringLiteral("== ") + ruleText(c.name);
            for (const QString& codec : codecsOf(c)) {
                ruleRecorder().clear();
                applyVideoRules(*c.video, codec, false);
                if (c.audio)
                    applyAudioRules(*c.audio, codec);
                out << lines();
            }
        }
        for (const AudioOnlyRuleSet* f : audioOnlyFormats()) {
            out << QStringLiteral("== ") + ruleText(f->format);
            ruleRecorder().clear();
            applyAudioOnlyRules(*f);
            out << lines();
        }
        return out;
    }
};

TEST_F(CodecStepsTest, EveryContainerAndCodecSetsTheStoredSteps)
{
    selectNew(1, 1);
    const QStringList produced = listing();
    ASSERT_GT(produced.size(), 1000);
    const QByteArray text = produced.join(QLatin1Char('\n')).toUtf8() + '\n';
    if (qEnvironmentVariableIntValue("KESTROVA_WRITE_CODEC_STEPS")) {
        QFile out(storedListingPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(text), text.size());
        return;
    }
    QFile in(storedListingPath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << storedListingPath().toStdString();
    const QStringList stored = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line that differs, with the container it stands under.
    QString container;
    for (qsizetype i = 0; i < std::min(stored.size(), produced.size()); ++i) {
        if (stored[i].startsWith(QLatin1String("== ")))
            container = stored[i];
        ASSERT_EQ(produced[i].toStdString(), stored[i].toStdString())
            << "line " << i + 1 << " under " << container.toStdString();
    }
    EXPECT_EQ(produced.size(), stored.size());
}

} // namespace
} // namespace kestrova::test
