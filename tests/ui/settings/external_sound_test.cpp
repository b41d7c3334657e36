// An outside audio file beside the source's own sound: the clip keeps its
// sound in its first audio stream, a second stream takes the outside
// file's, chosen with the audio window's "Add External File". Each
// stream keeps its own channels ("Original"), whatever the other holds:
// the real line runs through ffmpeg, the check judges the output, and the
// file is decoded against what the item asks.

#include "settings_fixture.h"

#include "batch/editing_selection.h"
#include "batch/record_copies.h"
#include "records/audio_record.h"
#include "rules/container_rules.h"
#include "rules/rule_frames.h"
#include "support/decoded_length.h"
#include "support/test_clip.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Both tests import through the helper below, so their cases differ in the clip, the container and
// the extension, not in how the item is set up.
class ExternalSoundTest : public SettingsFixture {
protected:
    // `source` imported, its container picked as the main window's list
    // picks it.
    BatchItemPtr importInto(const QString& source, const char* container, const char* extension)
    {
        // A failed import comes back as null, and the callers' ASSERT_NE ends the test before the
        // item is used.
        const BatchItemPtr item = importFile(source);
        if (!item)
            return nullptr;
        // The rules act on this item while the scope lives. It ends with the function, so what a
        // test does in the windows afterwards runs outside it.
        const RuleItemScope given(item);
        // With the flag down, the windows' handlers store the rules' defaults in the item; with it
        // up they would take the changes for a mere loading of settings.
        LoadingSettings = false;
        // The extension is in place before the rules run, while the container's name reaches them
        // as an argument and is written to the item after them.
        item->EncodeFileExtension = QLatin1String(extension);
        ApplyContainerRules(item, QLatin1String(container), false);
        item->EncodeContainer = QLatin1String(container);
        return item;
    }
};

// The channels of each audio stream of the file, in order.
std::vector<int> soundChannels(const QString& path)
{
    std::vector<int> channels;
    // Streams of other kinds are skipped, so positions count sounds alone: a video followed by
    // mono and 5.1 sound gives {1, 6}. A description without streams gives an empty list, which
    // fails the callers' comparison.
    for (const auto& stream : probe(path).value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
            channels.push_back(stream.toObject().value(QStringLiteral("channels")).toInt());
    return channels;
}

} // namespace

TEST_F(ExternalSoundTest, EachStreamKeepsItsOwnChannels)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* container;
        const char* extension;
        int source;   // the clip's own sound
        int external; // the outside file's
    };
    // MKV runs all nine pairs of 1, 2 and 6 channels; MP4 and MOV run unequal pairs. Unequal pairs
    // are the telling ones: with 2 beside 2, a stream that took the other's layout would look
    // right.
    const Case cases[] = {
        {"MKV", ".mkv", 1, 1}, {"MKV", ".mkv", 1, 2}, {"MKV", ".mkv", 1, 6}, {"MKV", ".mkv", 2, 1},
        {"MKV", ".mkv", 2, 2}, {"MKV", ".mkv", 2, 6}, {"MKV", ".mkv", 6, 1}, {"MKV", ".mkv", 6, 2},
        {"MKV", ".mkv", 6, 6}, {"MP4", ".mp4", 1, 2}, {"MP4", ".mp4", 2, 1}, {"MP4", ".mp4", 6, 2},
        {"MP4", ".mp4", 1, 6}, {"MOV", ".mov", 1, 2}, {"MOV", ".mov", 6, 1}, {"MOV", ".mov", 2, 6},
    };
    // The two lengths differ so that the decoded length tells which sound a stream holds: swapped
    // streams would be a full second off, far beyond the 0.1 allowed below.
    constexpr double kClipSeconds = 1.5;
    constexpr double kExternalSeconds = 0.5;
    // A failed ASSERT leaves the whole test, so the cases after it do not run; a failed EXPECT
    // lets them go on.
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1: %2 channels beside %3").arg(c.container).arg(c.source).arg(c.external).toStdString());
        resetAll();
        // The container and both counts go into the name, so no case writes over another's source
        // files.
        const QString name = QStringLiteral("clip%1_%2_%3").arg(c.container).arg(c.source).arg(c.external);
        TestClip clip;
        clip.seconds = kClipSeconds;
        clip.channels = c.source;
        clip.audioCodec = QStringLiteral("aac");
        clip.videoCodec = QStringLiteral("libx264");
        const QString source = dir.filePath(name + QStringLiteral(".mp4"));
        ASSERT_TRUE(makeTestClip(source, clip));
        const QString external = dir.filePath(name + QStringLiteral(".mka"));
        // The sine source is mono; -ac spreads it over the channels the case wants, so the file
        // really holds that layout.
        ASSERT_EQ(
            runTool(ffmpegPath(),
                    {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=600:duration=%1").arg(kExternalSeconds), QStringLiteral("-ac"),
                     QString::number(c.external), QStringLiteral("-c:a"), QStringLiteral("aac"), external}),
            0);
        const BatchItemPtr item = importInto(source, c.container, c.extension);
        ASSERT_NE(item, nullptr);
        // A second stream, as the main window's add button makes it: the
        // first one's settings without its outside file.
        auto& records = item->EncodeAudioStreamsObjects;
        // The steps below take index 1 for the added stream, which holds only if the import made
        // exactly one record.
        ASSERT_EQ(records.size(), 1u);
        records.push_back(CopyAudioObject(records.front()));
        // The copy starts without an outside file, so the check after the click proves that the
        // window stored one.
        records.back()->ExternalFile = nullptr;
        records.back()->AudioExternalFileDisplay.clear();
        // The selection and the loaded settings must name the same record, or the window would
        // show one stream while the file went to another.
        editingSelection().SelectedAudioStreamIndex = 1;
        LoadAudioSettings(selectedItem(), 1);
        WindowAudioSettings& w = WindowAudioSettings::instance();
        // The choice is laid ready before the click, which asks for a file.
        chosenFiles = {external};
        w.AddExternalFileButton->click();
        // The outside file is read while events run, so its record is checked once the window
        // reports the reading done, or the test fails after a minute.
        ASSERT_TRUE(runEventsUntil([&w] { return !w.readingExternalFile(); }, 60000));
        ASSERT_NE(records.back()->ExternalFile, nullptr);
        // Neither record asks for a channel count, so the counts found in the output must come
        // from each stream's own sound.
        for (const auto& record : records)
            ASSERT_EQ(record->channels, QStringLiteral("Original"));

        ASSERT_TRUE(encode(item)) << item->failure.reason().toStdString() << "\n"
                                  << item->EncodeTerminalOutput.right(1500).toStdString();
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
        const QString output = outputOf(item);
        // The order counts too: 6 beside 2 must give {6, 2}, and a lost or extra stream also
        // fails.
        EXPECT_EQ(soundChannels(output), (std::vector<int>{c.source, c.external}));
        const std::optional<DecodedStream> own = decodedStream(output, QStringLiteral("a:0"));
        const std::optional<DecodedStream> added = decodedStream(output, QStringLiteral("a:1"));
        ASSERT_TRUE(own && added);
        EXPECT_NEAR(own->seconds, kClipSeconds, 0.1);
        EXPECT_NEAR(added->seconds, kExternalSeconds, 0.1);
        QFile::remove(output);
    }
}

// The same beside the source's other sound stream: picking it in the audio
// window's stream list gives the item its layout, and the first stream
// still keeps its own (no stereo sound written as 5.1).
TEST_F(ExternalSoundTest, EachOfTheSourcesStreamsKeepsItsOwnChannels)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* container;
        const char* extension;
        int first, second;
    };
    const Case cases[] = {{"MKV", ".mkv", 2, 6}, {"MP4", ".mp4", 6, 1}, {"MOV", ".mov", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1: %2 and %3 channels").arg(c.container).arg(c.first).arg(c.second).toStdString());
        resetAll();
        // The container alone names the file, which is enough while each one has a single case; a
        // second case would overwrite the first's source.
        const QString source = dir.filePath(QStringLiteral("two%1.mp4").arg(c.container));
        // Input 0 is the picture, 1 and 2 the sounds. The explicit maps keep both sounds, where
        // ffmpeg by default would take one, and fix their order, so -ac:a:0 and -ac:a:1 reach the
        // intended streams.
        ASSERT_EQ(runTool(ffmpegPath(),
                          {QStringLiteral("-y"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=160x120:rate=25:duration=1"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("sine=duration=1"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=600:duration=1"),
                           QStringLiteral("-map"),
                           QStringLiteral("0"),
                           QStringLiteral("-map"),
                           QStringLiteral("1"),
                           QStringLiteral("-map"),
                           QStringLiteral("2"),
                           QStringLiteral("-ac:a:0"),
                           QString::number(c.first),
                           QStringLiteral("-ac:a:1"),
                           QString::number(c.second),
                           QStringLiteral("-c:v"),
                           QStringLiteral("libx264"),
                           QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"),
                           QStringLiteral("-c:a"),
                           QStringLiteral("aac"),
                           source}),
                  0);
        const BatchItemPtr item = importInto(source, c.container, c.extension);
        ASSERT_NE(item, nullptr);
        auto& records = item->EncodeAudioStreamsObjects;
        // However many records the import made for the two sounds, one is kept, so the copy lands
        // at index 1.
        records.resize(1);
        records.push_back(CopyAudioObject(records.front()));
        editingSelection().SelectedAudioStreamIndex = 1;
        LoadAudioSettings(selectedItem(), 1);
        LoadingSettings = false;
        // The copy still names the first sound until this pick. Row 1 must store streamID 1, which
        // counts among the sounds from zero: in the file itself the second sound is stream 2.
        WindowAudioSettings::instance().Convert_AudioStream->setSelectedRowIndex(1);
        ASSERT_EQ(records.back()->streamID, 1);

        ASSERT_TRUE(encode(item)) << item->failure.reason().toStdString();
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
        const QString output = outputOf(item);
        EXPECT_EQ(soundChannels(output), (std::vector<int>{c.first, c.second}));
        // Both sounds last one second, so the lengths show that neither was cut or lost; telling
        // the streams apart rests on the channel counts above.
        for (const char* stream : {"a:0", "a:1"}) {
            const std::optional<DecodedStream> decoded = decodedStream(output, QLatin1String(stream));
            ASSERT_TRUE(decoded) << stream;
            EXPECT_NEAR(decoded->seconds, 1.0, 0.1) << stream;
        }
        QFile::remove(output);
    }
}
