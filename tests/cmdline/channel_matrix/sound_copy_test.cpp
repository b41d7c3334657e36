// PassThru of a song's sound into the audio formats and the program
// stream, over the codecs songs come in: the row is greyed with its
// reason, and refused at Start, where the container's muxer takes no copy
// of the source's codec; elsewhere the real builder's line runs and the
// file holds the source's codec, decoding to its end.

#include "rules/format_matrix/matrix_fixture.h"

#include "batch/record_copies.h"
#include "cmdline/codecs/choice_mends.h"
#include "media/fake_import_host.h"
#include "media/import_host.h"
#include "records/audio_record.h"
#include "records/video_record.h"
#include "rules/rule_sets.h"
#include "support/import_files.h"

#include <QJsonObject>

#include <map>

namespace kestrova::test {
namespace {

struct Song {
    const char* name;
    const char* file;    // its name: the extension gives ffmpeg its container
    const char* encoder; // what it was written with
    const char* codec;   // what ffprobe names it
};

// The codec column is compared as plain text with the lists in targets and with what the output
// file reports, so it must be spelled exactly as ffprobe prints it. The first column keys the
// import cache and ends up in the test names, so it must stay unique.
const Song songs[] = {
    {"Mp3", "song.mp3", "libmp3lame", "mp3"},
    {"Aac", "song.m4a", "aac", "aac"},
    {"Ac3", "song.ac3", "ac3", "ac3"},
    {"Flac", "song.flac", "flac", "flac"},
    {"Opus", "song.ogg", "libopus", "opus"},
    {"Vorbis", "song.oga", "libvorbis", "vorbis"},
    {"Pcm", "song.wav", "pcm_s16le", "pcm_s16le"},
};

// Container and extension are separate because the answer turns on both: "AAC" takes a copy of
// AC-3 as .m4a but not as .aac, and "MP3" takes all seven codecs as .mka but only mp3 as .mp3.
struct Target {
    const char* name;
    const char* container;
    const char* extension;
    // An initializer_list does not own its elements. The arrays behind these live as long as the
    // namespace-scope table that is initialised with them.
    std::initializer_list<const char*> copies; // the songs' codecs it takes a copy of
};

const Target targets[] = {
    {"Mp3File", "MP3", ".mp3", {"mp3"}},
    {"FlacFile", "FLAC", ".flac", {"flac"}},
    {"OggFile", "OGG", ".ogg", {"flac", "opus", "vorbis"}},
    {"OpusFile", "OGG", ".opus", {"flac", "opus", "vorbis"}},
    {"AacFile", "AAC", ".aac", {"aac"}},
    {"M4aFile", "AAC", ".m4a", {"aac", "ac3"}},
    // A raw .ac3 file holds AC-3 only: ffmpeg's muxer would write an MP3
    // stream into it as it is.
    {"Ac3File", "AC3", ".ac3", {"ac3"}},
    {"CafFile", "CAF", ".caf", {"mp3", "ac3", "flac", "opus", "pcm_s16le"}},
    {"MatroskaSound", "MP3", ".mka", {"mp3", "aac", "ac3", "flac", "opus", "vorbis", "pcm_s16le"}},
    {"ProgramStream", "MPEG PS", ".ps", {"mp3", "ac3"}},
};

// Both pointers lead into the static tables above, so a Copy can be passed about by value and
// stays valid for the whole run.
struct Copy {
    std::string name;
    const Song* song;
    const Target* target;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Copy;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Copy& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Copy> copies()
{
    std::vector<Copy> all;
    // The loops must go by reference, since the addresses of t and s are kept. Ten targets by
    // seven songs give 70 cases, named like "M4aFile_Ac3".
    for (const Target& t : targets)
        for (const Song& s : songs)
            all.push_back({std::string(t.name) + "_" + s.name, &s, &t});
    return all;
}

class SoundCopy : public MatrixTest, public ::testing::WithParamInterface<Copy> {
protected:
    // The song, made and imported once for the process.
    static BatchItemPtr importedSong(const Song& song)
    {
        static std::map<std::string, BatchItemPtr> imported;
        // The first lookup inserts a null pointer. If making the clip fails, the null stays, and
        // the next case with this song tries again.
        BatchItemPtr& item = imported[song.name];
        if (item)
            return item;
        const QString path = clipMadeOnce(QLatin1String(song.file), [&](const QString& file) {
            return runTool(ffmpegPath(),
                           {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", "2",
                            "-ar", "48000", "-c:a", song.encoder, file})
                == 0;
        });
        if (path.isEmpty())
            return nullptr;
        // The host is static because only its address is handed over. It is taken out again after
        // the import, so no later code reaches it through the global.
        static FakeImportHost host;
        setImportHost(&host);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        item = importFileAndWait(path);
        setImportHost(nullptr);
        // Emptying the list leaves the caller's working copy as its only entry; the cached pointer
        // keeps the imported item alive.
        BatchItems.clear();
        return item;
    }
};

TEST_P(SoundCopy, RunsWhereTheContainerTakesItAndIsGreyedElsewhere)
{
    SKIP_WITHOUT_FFMPEG();
    const Copy& c = GetParam();
    if (!ffmpegHasEncoder(QLatin1String(c.song->encoder))) {
        GTEST_SKIP() << "this ffmpeg has no " << c.song->encoder << " encoder";
    }
    const BatchItemPtr song = importedSong(*c.song);
    ASSERT_TRUE(song);
    m_folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // The cached import serves every target, so the container and extension are stored in a
    // working copy of it.
    const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(*song));
    item->destinationPath = makeFile(m_folder);
    item->EncodeContainer = QLatin1String(c.target->container);
    item->EncodeFileExtension = QLatin1String(c.target->extension);
    BatchItems.append(item);
    giveToRules(item);
    setRulesHost(&model);
    LoadingSettings = false;
    if (findAudioOnlyFormat(item->EncodeContainer)) {
        ApplyAudioOnlyFormatRules(item, item->EncodeContainer);
    } else {
        // The container rules are run with at least one video record present, so a song that has
        // none is given an empty one.
        if (item->EncodeVideoStreamsObjects.empty())
            item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        ASSERT_TRUE(ApplyContainerRules(item->EncodeContainer, false));
    }
    // Set again after the rules, so that whatever they do to the extension, the one under test is
    // built.
    item->EncodeFileExtension = QLatin1String(c.target->extension);
    ASSERT_FALSE(item->EncodeAudioStreamsObjects.empty());

    const QStringList rows = model.control(ctl::Convert_AudioCodec).rows;
    const qsizetype row = rows.indexOf(QStringLiteral("PassThru"));
    ASSERT_GE(row, 0) << rows.join(',').toStdString();
    // The values follow the order of the rows, which lets the index of "PassThru" pick its verdict
    // as well.
    QList<QVariant> values;
    for (const QString& r : rows)
        values << QVariant(r);
    const RowVerdict verdict =
        choiceRowVerdicts(*item, ChoiceField{ChoiceRecord::Audio, "codec", 0}, values, true)[size_t(row)];
    const QString codec = QLatin1String(c.song->codec);
    // The table alone decides what is expected: an ac3 song into AacFile finds only "aac" in the
    // list, so the row must be greyed.
    const bool taken = std::any_of(c.target->copies.begin(), c.target->copies.end(),
                                   [&codec](const char* name) { return codec == QLatin1String(name); });
    ASSERT_EQ(verdict.taken, taken) << verdict.reason.toStdString();
    // The row is picked even when it is greyed. Only with PassThru stored can the build below show
    // that Start refuses it too.
    model.pickAudioCodec(row);
    ASSERT_EQ(item->EncodeAudioStreamsObjects.front()->codec, QStringLiteral("PassThru"));

    const QString refusal = build(item);
    if (!taken) {
        EXPECT_TRUE(verdict.reason.contains(QLatin1String("a copy of the source's ") + codec))
            << verdict.reason.toStdString();
        EXPECT_TRUE(refusal.contains(QLatin1String("cannot be copied into it"))) << refusal.toStdString();
        return;
    }
    ASSERT_EQ(refusal, QString());
    const QString& line = item->plan.encodeLine;
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    const QString output = item->outputFile->path();
    QString errors;
    // Decoding to the null muxer reads the whole sound. The exit code is not enough, as ffmpeg can
    // report damaged packets and still return 0, so the error text must be empty too.
    EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-map", "0:a", "-f", "null", "-"}, &errors), 0);
    EXPECT_EQ(errors.trimmed(), QString()) << line.toStdString();
    // Comparing whole lists also proves that there is exactly one audio stream.
    EXPECT_EQ(streamCodecs(output, "audio"), QStringList{codec}) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Songs, SoundCopy, ::testing::ValuesIn(copies()),
                         [](const ::testing::TestParamInfo<Copy>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
