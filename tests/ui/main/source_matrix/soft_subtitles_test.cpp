// A soft subtitle of the source through every container preset, for every
// kind of subtitle users bring (SubRip, ASS, mov_text, WebVTT, DVD, Blu-ray
// and DVB pictures), as a user sets it: the file added, the preset chosen,
// "Soft Subtitles" added with "+Subs", the source's stream picked on the
// soft subtitle page, Start All clicked, "Send Source File to the Trash" on.
// Where the container carries the stream (as it is or converted), the row
// offers it, and the output is green and decodes to a subtitle of the
// source's kind with its events (the test's own decode); where it does not,
// the stream's row is greyed with the container's reason and a record that
// holds it all the same is refused at Start with that reason. The refused
// rows are then run as their lines stand (the checks lifted): the verdict
// must agree with the test's decode of each output both ways, a subtitle
// written as data, as another codec or without events red and named.

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "controls/control_layer.h"
#include "records/subtitle_record.h"
#include "rules/container_muxers.h"
#include "support/subtitle_sources.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_settings.h"
#include "ui/tools/subtitles_menu.h"

#include <QApplication>
#include <QMenu>

namespace kestrova::test {
namespace {

constexpr double kSubtitledSeconds = 2.0;

// What the test's own decode finds of an output's first subtitle stream.
struct SubtitleFound {
    bool present = false;
    QString codec;
    qint64 packets = 0;
    int events = 0; // decoded events that show something
};

SubtitleFound decodeSubtitles(const QString& path)
{
    SubtitleFound found;
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
                 QStringLiteral("-count_packets"), QStringLiteral("-select_streams"), QStringLiteral("s:0"),
                 QStringLiteral("-show_frames"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,nb_read_packets:frame=media_type,num_rects"), path});
    if (!waitForStart(probe) || !waitForEnd(probe, 60000))
        return found;
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty())
        return found;
    const QJsonObject stream = streams.first().toObject();
    found.present = true;
    found.codec = stream.value(QStringLiteral("codec_name")).toString();
    found.packets = stream.value(QStringLiteral("nb_read_packets")).toString().toLongLong();
    for (const QJsonValue& v : root.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject f = v.toObject();
        if (f.value(QStringLiteral("media_type")).toString() == QLatin1String("subtitle")
            && f.value(QStringLiteral("num_rects")).toInt() > 0)
            ++found.events;
    }
    return found;
}

bool isPictureCodec(const QString& codec)
{
    return codec == QLatin1String("dvd_subtitle") || codec == QLatin1String("dvb_subtitle")
        || codec == QLatin1String("hdmv_pgs_subtitle") || codec == QLatin1String("xsub");
}

// What is wrong with the output's subtitle for a source of `kind`.
QStringList subtitleShortfalls(const SubtitleFound& found, const SubtitleSourceKind& kind)
{
    if (!found.present)
        return {QStringLiteral("no subtitle")};
    QStringList wrong;
    if (isPictureCodec(found.codec) != kind.picture)
        wrong << QStringLiteral("a %1 subtitle of the other kind").arg(found.codec);
    if (found.packets <= 0)
        wrong << QStringLiteral("no subtitle packet");
    if (found.events <= 0)
        wrong << QStringLiteral("no subtitle event of %1 packets").arg(found.packets);
    return wrong;
}

class SoftSubtitles : public SourceMatrixFixture, public ::testing::WithParamInterface<SubtitleSourceKind> {
protected:
    void TearDown() override
    {
        setChoiceMendsForTesting(true);
        SourceMatrixFixture::TearDown();
    }

    // Adds a soft subtitle record with "+Subs", as a click on its row does.
    static void addSoftSubtitle()
    {
        ShowSubtitlesMenu(30, 17);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Soft Subtitles"))
                action->trigger();
        menu->close();
    }
};

TEST_P(SoftSubtitles, AreInTheOutputOrGreyedWithTheContainersReason)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const SubtitleSourceKind& kind = GetParam();
    const QString file = QLatin1String(kind.file);
    const QString original = sources.filePath(QStringLiteral("original ") + file);
    ASSERT_TRUE(makeSubtitledUserClip(original, kind, kSubtitledSeconds)) << "could not make " << kind.file;
    std::vector<const PresetKind*> presets;
    for (const PresetKind& p : picturePresets())
        presets.push_back(&p);
    const QStringList files = rowCopiesOf(original, file, presets.size());
    ASSERT_EQ(size_t(files.size()), presets.size());
    std::vector<const char*> entries;
    for (const PresetKind* p : presets)
        entries.push_back(p->entry);
    std::vector<bool> offered(files.size(), false);
    std::vector<QString> greyedFor(files.size());
    const std::vector<BatchItemPtr> items = run(files, entries, [&](int row, BatchItem& item) {
        selectRow(row);
        addSoftSubtitle();
        ASSERT_FALSE(item.EncodeSubtitleObjects.empty());
        const qint64 record = qint64(item.EncodeSubtitleObjects.size()) - 1;
        ASSERT_TRUE(LoadSoftSubtitleSettings(BatchItems.at(row), record));
        WindowSettings& w = WindowSettings::instance();
        refreshChoicesNow();
        ASSERT_GE(w.Convert_SubtitleStreams->count(), 2) << "the source's stream is not listed";
        offered[size_t(row)] = rowAvailable(*w.Convert_SubtitleStreams, 1);
        greyedFor[size_t(row)] = rowUnavailableReason(*w.Convert_SubtitleStreams, 1);
        if (offered[size_t(row)]) {
            w.Convert_SubtitleStreams->setSelectedRowIndex(1); // as a click on the row
        } else {
            // Held all the same, as pasted settings bring it.
            item.EncodeSubtitleObjects.back()->StreamCopy = 1;
            item.EncodeSubtitleObjects.back()->SoftCopyEmbededSubtitleStream = true;
        }
        EXPECT_EQ(item.EncodeSubtitleObjects.back()->StreamCopy, 1);
    });
    ASSERT_EQ(items.size(), size_t(files.size()));

    Expected expected;
    expected.seconds = kSubtitledSeconds;
    expected.minFrames = int(kSubtitledSeconds * kUserClipRate) - 1;
    expected.maxFrames = int(kSubtitledSeconds * kUserClipRate) * 2 + 2;
    const auto expectedFor = [&](const PresetKind& preset) {
        Expected e = expected;
        e.picture = preset.picture;
        e.sound = preset.sound;
        e.channels = preset.sound ? kSourceChannels : 0;
        if (const ContainerTrait* trait = traitOf(preset))
            e.extraSoundSeconds = trait->extraSoundSeconds;
        return e;
    };
    std::vector<size_t> refused;
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        const PresetKind& preset = *presets[row];
        const QString container = item.EncodeContainer;
        SCOPED_TRACE(std::string(preset.entry) + (offered[row] ? ": offered" : ": greyed: ")
                     + greyedFor[row].toStdString());
        const bool excludedPreset =
            std::any_of(std::begin(kExclusions), std::end(kExclusions), [&](const Exclusion& e) {
                return !e.source && QLatin1String(e.preset) == QLatin1String(preset.entry)
                    && !ffmpegHasEncoderNamed(e.lackedEncoder);
            });
        if (excludedPreset)
            continue; // refused at Start for the encoder this ffmpeg lacks
        if (!offered[row]) {
            // Greyed with the reason of the container the row writes (DV
            // under MOV's), refused at Start with it.
            const QString named = writtenContainerName(container, item.EncodeFileExtension);
            EXPECT_TRUE(greyedFor[row].startsWith(named + QStringLiteral(" does not carry ")));
            EXPECT_TRUE(greyedFor[row].contains(QLatin1String(kind.codec)));
            EXPECT_FALSE(item.IsConverted || item.failure.isSet()) << "a refused row does not start";
            const QString said = QStringLiteral("The %1 container does not take the source's %2 subtitles")
                                     .arg(named, QLatin1String(kind.codec));
            EXPECT_TRUE(std::any_of(fakeDialogs.explanations.begin(), fakeDialogs.explanations.end(),
                                    [&](const QString& e) { return e.contains(said); }))
                << fakeDialogs.explanations.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(trash.moved().contains(files[int(row)]));
            refused.push_back(row);
            continue;
        }
        if (!item.IsConverted && !item.failure.isSet())
            continue; // refused at Start for another cause (an encoder this ffmpeg lacks)
        const SubtitleFound found = decodeSubtitles(outputOf(item));
        const QStringList wrong = subtitleShortfalls(found, kind);
        EXPECT_TRUE(item.IsConverted && !item.failure.isSet())
            << "an offered subtitle comes out whole: " << item.failure.reason().toStdString();
        expectVerdictBothWays(int(row), item, files[int(row)], expectedFor(preset), wrong);
    }

    // The refused rows as their lines stand: red where the subtitle is lost,
    // the stream named.
    if (refused.empty())
        return;
    setChoiceMendsForTesting(false);
    fakeDialogs.explanations.clear();
    clickLeftPane(120);
    ASSERT_TRUE(runEventsUntil([&] { return jobsEnded(items); }, 300000)) << "the jobs did not end";
    for (const size_t row : refused) {
        const BatchItem& item = *items[row];
        SCOPED_TRACE(std::string(presets[row]->entry)
                     + " run as its line stands: " + item.plan.encodeLine.toStdString());
        if (!item.IsConverted && !item.failure.isSet())
            continue; // ffmpeg's refusal at Start
        const SubtitleFound found = decodeSubtitles(outputOf(item));
        const QStringList wrong = subtitleShortfalls(found, kind);
        EXPECT_FALSE(wrong.isEmpty()) << "a greyed subtitle came out whole: " << found.codec.toStdString() << ", "
                                      << found.events << " events";
        expectVerdictBothWays(int(row), item, files[int(row)], expectedFor(*presets[row]), wrong);
        if (item.failure.isSet() && !item.failure.keptOutput().isEmpty() && !wrong.isEmpty()) {
            EXPECT_TRUE(item.failure.reason().contains(QLatin1String("subtitle")))
                << item.failure.reason().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoftSubtitles, ::testing::ValuesIn(subtitleSourceKinds()),
                         [](const ::testing::TestParamInfo<SubtitleSourceKind>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- MP2 in MP4

// Chooses the row `codec` of the selected item's audio codec list, as a
// click on it does; false where the container does not offer it.
bool chooseAudioCodec(const char* codec)
{
    PopupMenuAdv* list = WindowAudioSettings::instance().Convert_AudioCodec;
    for (int i = 0; i < list->rowCount(); ++i) {
        if (list->rowText(i) == QLatin1String(codec) && rowAvailable(*list, i)) {
            list->setSelectedRowIndex(i);
            return true;
        }
    }
    return false;
}

// MP4 stores MPEG-1 Layer II sound as MPEG audio, which ffmpeg reads back as
// mp3: MP2 encoded into MP4 and into the iPhone 3G's M4V, and a disc's MP2
// copied into MP4, are green and whole, their sources in the trash.
TEST_F(SourceMatrixFixture, Mp2SoundInMp4IsGreenAndWhole)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString phone = sources.filePath(QStringLiteral("original phone.mp4"));
    const QString disc = sources.filePath(QStringLiteral("original disc.mpg"));
    ASSERT_TRUE(makeUserClip(phone, kSubtitledSeconds,
                             {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                              QStringLiteral("-c:a"), QStringLiteral("aac")}));
    ASSERT_TRUE(makeUserClip(disc, kSubtitledSeconds,
                             {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-c:a"),
                              QStringLiteral("mp2"), QStringLiteral("-f"), QStringLiteral("vob")}));
    struct Row {
        const QString* source;
        const char* preset;
        const char* audio; // the audio row chosen
    };
    const Row rows[] = {
        {&phone, "MP4 Container [.mp4]", "MP2"},
        {&phone, "iPhone3G iPod Touch [.m4v]", "MP2"},
        {&disc, "MP4 Container [.mp4]", "PassThru"},
        {&disc, "iPhone3G iPod Touch [.m4v]", "PassThru"},
    };
    QStringList files;
    std::vector<const char*> presets;
    for (const Row& r : rows) {
        const QString name = QFileInfo(*r.source).fileName().mid(9);
        files << copyOf(*r.source, QStringLiteral("%1 %2").arg(files.size()).arg(name));
        presets.push_back(r.preset);
    }
    std::vector<bool> chosen(files.size(), false);
    const std::vector<BatchItemPtr> items = run(files, presets, [&](int row, BatchItem&) {
        selectRow(row);
        chosen[size_t(row)] = chooseAudioCodec(rows[row].audio);
    });
    ASSERT_EQ(items.size(), size_t(files.size()));
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        SCOPED_TRACE(std::string(rows[row].preset) + " " + rows[row].audio);
        EXPECT_TRUE(chosen[row]) << "the row is not offered";
        ASSERT_FALSE(item.EncodeAudioStreamsObjects.empty());
        EXPECT_EQ(item.EncodeAudioStreamsObjects.front()->codec, QLatin1String(rows[row].audio));
        Expected expected = expectedOf(item, Span::Whole, true, true, kSourceChannels);
        expected.seconds = kSubtitledSeconds;
        expected.minFrames = int(kSubtitledSeconds * kUserClipRate) - 1;
        expectWholeAndGreen(int(row), item, files[int(row)], expected);
        const Decoded decoded = decodeToEnd(outputOf(item));
        const DecodedStream* sound = decoded.firstOf("audio");
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->codec, QStringLiteral("mp3")) << "MP4 keeps MP2 as MPEG audio";
    }
}

} // namespace
} // namespace kestrova::test
