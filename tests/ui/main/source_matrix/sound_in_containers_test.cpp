// Files of sound alone (a WAV, an MP3, a FLAC, a 5.1 WAV) through every
// built-in preset of a container or a sound format, as a user brings them:
// added under the preset the last session chose for new files, the last
// one given the preset again from the menu. On each row the Audio 1
// Edit of the summary list opens the audio window: its codec, rate and
// channel lists are filled, hold the row's settings and show them picked,
// and the row's words name a codec the list offers; the General Options
// Edit shows the row's extension among the container's. Start All then runs
// every row, and each output is decoded, every stream of it: one sound of
// the codec, rate and channels the row names, no picture.

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "batch/text_compare.h"
#include "media/new_item.h"
#include "presets/builtin_presets.h"
#include "support/sound_layout_media.h"

namespace kestrova::test {
namespace {

constexpr double kSoundSeconds = 1.0;

struct SoundSource {
    const char* file;
    int channels;
    int sampleRate;
    const char* codec; // as ffprobe names it
    std::function<bool(const QString& path)> make;
};

const std::vector<SoundSource>& soundSources()
{
    static const std::vector<SoundSource> sources{
        {"tone.wav", 2, kUserSoundFileRate, "pcm_s16le",
         [](const QString& p) { return makeUserSound(p, kSoundSeconds); }},
        {"song.mp3", 2, kUserSoundFileRate, "mp3",
         [](const QString& p) {
             return makeUserSound(p, kSoundSeconds, args({"-c:a", "libmp3lame"}));
         }},
        {"album.flac", 2, kUserSoundFileRate, "flac",
         [](const QString& p) {
             return makeUserSound(p, kSoundSeconds, args({"-c:a", "flac"}));
         }},
        {"bounce 5.1.wav", 6, 48000, "pcm_s16le",
         [](const QString& p) { return makeSurroundSound(p, QStringLiteral("5.1"), kSoundSeconds); }},
    };
    return sources;
}

struct SoundPreset {
    QString submenu;
    const char* entry;
};

void PrintTo(const SoundPreset& p, std::ostream* os)
{
    *os << p.entry;
}

// Every preset of the source matrix that writes sound, with the submenu
// that offers it.
std::vector<SoundPreset> soundPresetsToRun()
{
    std::vector<SoundPreset> presets;
    for (const auto* kinds : {&picturePresets(), &soundPresets()}) {
        for (const PresetKind& p : *kinds) {
            for (const BuiltinPresetSubmenu& submenu : builtinPresetMenu()) {
                if (p.sound && submenu.entries.contains(QLatin1String(p.entry)))
                    presets.push_back({submenu.title, p.entry});
            }
        }
    }
    return presets;
}

QStringList rowsOf(const PopupMenu& popup)
{
    QStringList rows;
    for (int i = 0; i < popup.rowCount(); ++i)
        rows << popup.rowText(i);
    return rows;
}

bool holdsText(const QStringList& rows, const QString& text)
{
    return std::any_of(rows.begin(), rows.end(), [&text](const QString& row) { return sameText(row, text); });
}

// What a row's audio words name: "AAC STEREO 44100HZ 320 kb/s" gives the
// codec, channels and rate the file is to hold; a row that copies the
// stream ("PassThru") the source's.
struct NamedSound {
    QString codec; // as ffprobe names it
    int channels = 0;
    int sampleRate = 0;
};

int channelsNamed(const QString& words)
{
    static const std::pair<const char*, int> layouts[] = {{"MONO", 1},
                                                          {"STEREO", 2},
                                                          {"DOLBY SURROUND", 2},
                                                          {"DOLBY PRO LOGIC II", 2},
                                                          {"4.0", 4},
                                                          {"5.0", 5},
                                                          {"5.1", 6},
                                                          {"5.1(SIDE)", 6},
                                                          {"7", 7},
                                                          {"7.1", 8},
                                                          {"7.1(WIDE)", 8},
                                                          {"2.1", 3}};
    for (const auto& [name, count] : layouts) {
        if (sameText(words, QLatin1String(name)))
            return count;
    }
    static const QRegularExpression counted(QStringLiteral("^(\\d+) channels$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = counted.match(words);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

NamedSound soundNamed(const QString& words, const SoundSource& source)
{
    if (sameText(words, QStringLiteral("PassThru")))
        return {QLatin1String(source.codec), source.channels, source.sampleRate};
    static const QRegularExpression form(QStringLiteral("^(\\S+) (.+) (\\d+)HZ( .*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(words);
    if (!match.hasMatch())
        return {};
    // The codecs the rows name otherwise than the file does.
    static const std::pair<const char*, const char*> renamed[] = {{"ogg", "vorbis"}, {"wma2", "wmav2"}};
    QString codec = match.captured(1).toLower();
    for (const auto& [row, file] : renamed) {
        if (codec == QLatin1String(row))
            codec = QLatin1String(file);
    }
    return {codec, channelsNamed(match.captured(2)), match.captured(3).toInt()};
}

// The containers that carry sound only beside a picture: Start refuses a
// row of sound alone with the container's reason and writes nothing.
const char* const kPictureBoundContainers[] = {"GXF Container [.gxf]", "MXF Container [.mxf]", "DV PAL [.dv]"};

bool bindsSoundToAPicture(const SoundPreset& preset)
{
    return std::any_of(std::begin(kPictureBoundContainers), std::end(kPictureBoundContainers),
                       [&preset](const char* entry) { return QLatin1String(entry) == QLatin1String(preset.entry); });
}

// The summary list's Edits and the settings windows they open.
class SoundRowWindows : public SourceMatrixFixture {
protected:
    // The Edit of the summary list's row tagged `tag` ("G", "A0"), as a
    // click on it.
    void clickEdit(const QString& tag)
    {
        for (int row = 0; row < summary().rowCount(); ++row) {
            if (summary().cellText(row, 2) != tag)
                continue;
            summary().scrollTo(summary().model()->index(row, 0));
            QCoreApplication::processEvents();
            // A stream row's Edit sits in its upper half.
            clickAt(summary(), 200, summary().rowTop(row) + (tag.startsWith(QLatin1Char('A')) ? 10 : 20));
            runPendingEvents();
            return;
        }
        ADD_FAILURE() << "no row " << tag.toStdString() << " in the summary list";
    }

    // `list` offers the stored `value` and shows it picked.
    static void expectOffersAndShows(const PopupMenu& list, const QString& value, const std::string& where)
    {
        const QStringList rows = rowsOf(list);
        EXPECT_TRUE(holdsText(rows, value))
            << where << ": " << list.objectName().toStdString() << " [" << rows.join(QStringLiteral(", ")).toStdString()
            << "] lacks " << value.toStdString();
        EXPECT_TRUE(sameText(list.selectedText(), value))
            << where << ": " << list.objectName().toStdString() << " shows " << list.selectedText().toStdString()
            << ", the row holds " << value.toStdString();
    }
};

class SoundInContainers : public SoundRowWindows, public ::testing::WithParamInterface<SoundPreset> {
protected:
    // The audio and general windows of row `row`, opened from the summary
    // list: their lists filled, holding the stored settings picked, the
    // row's codec offered.
    void expectTheWindowsOfferTheRow(int row, const SoundSource& source)
    {
        clickRow(row);
        ASSERT_EQ(batchListView().SelectedBatchIndex, row);
        const BatchItem& item = *BatchItems.at(row);
        const AudioObject& audio = *item.EncodeAudioStreamsObjects.front();
        const std::string where = std::string(source.file) + " under " + GetParam().entry;
        clickEdit(QStringLiteral("A0"));
        WindowAudioSettings& w = WindowAudioSettings::instance();
        ASSERT_TRUE(w.isVisible()) << "Audio 1 Edit opens the audio window";
        expectOffersAndShows(*w.Convert_AudioCodec, audio.codec, where);
        expectOffersAndShows(*w.Convert_AudioSampleRate, audio.sampelrate, where);
        expectOffersAndShows(*w.Convert_AudioChannels, audio.channels, where);
        const QString words = AudioSummaryText(item);
        EXPECT_TRUE(holdsText(rowsOf(*w.Convert_AudioCodec), words.section(QLatin1Char(' '), 0, 0)))
            << where << ": the row says " << words.toStdString();
        w.hide();
        clickEdit(QStringLiteral("G"));
        WindowSettings& general = WindowSettings::instance();
        ASSERT_TRUE(general.isVisible()) << "General Options Edit opens the general window";
        expectOffersAndShows(*general.Convert_FileExtension, item.EncodeFileExtension, where);
        general.hide();
    }
};

TEST_P(SoundInContainers, OfferTheRowsSettingsInTheAudioWindowAndWriteThem)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    QStringList files;
    for (const SoundSource& source : soundSources()) {
        const QString path = sources.filePath(QLatin1String(source.file));
        ASSERT_TRUE(source.make(path)) << source.file;
        files << path;
    }
    // The program as it starts with the preset its last session chose: no
    // settings window made yet, whose lists another row's rules could have
    // filled.
    delete WindowAudioSettings::existing();
    delete WindowSettings::existing();
    const BuiltinPreset* preset = findBuiltinPreset(QLatin1String(GetParam().entry));
    ASSERT_NE(preset, nullptr);
    NewItemChoice{preset->format, preset->entry, preset->presetName, PresetSource::BuiltInPreset}.makeCurrent();
    // The first files come in under it; the last row then takes the preset
    // from the menu.
    addThroughTheChooser(files.mid(0, files.size() - 1));
    addThroughTheChooser({files.back()});
    ASSERT_EQ(BatchItems.count(), files.size());
    const std::vector<SoundSource>& kinds = soundSources();
    std::vector<NamedSound> named;
    for (int row = 0; row < files.size(); ++row) {
        if (row == files.size() - 1) {
            clickRow(row);
            pickPreset(GetParam().submenu, QLatin1String(GetParam().entry));
        }
        expectTheWindowsOfferTheRow(row, kinds[size_t(row)]);
        // Named as the menu or as its file names it ("Matroska Container [.mkv]").
        EXPECT_TRUE(sameText(BatchItems.at(row)->EncodePresetName, QLatin1String(GetParam().entry)))
            << BatchItems.at(row)->EncodePresetName.toStdString();
        named.push_back(soundNamed(AudioSummaryText(*BatchItems.at(row)), kinds[size_t(row)]));
    }

    const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    clickLeftPane(120); // Start All
    ASSERT_TRUE(runUntil([&] { return jobsEnded(items); }, 300000)) << "the jobs did not end";
    // The count below the list follows the rows as they end, refused ones too.
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("%1 Files 0 Queues").arg(items.size()));
    if (bindsSoundToAPicture(GetParam())) {
        for (const BatchItemPtr& item : items) {
            EXPECT_FALSE(item->IsConverted);
            EXPECT_FALSE(item->outputFile && QFileInfo::exists(item->outputFile->path()));
        }
        EXPECT_EQ(fakeDialogs.explanations.size(), qsizetype(items.size()));
        for (const QString& told : fakeDialogs.explanations)
            EXPECT_TRUE(told.contains(QLatin1String("container writes sound only beside a video stream")))
                << told.toStdString();
        return;
    }
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        const QString words = AudioSummaryText(item);
        const Decoded decoded = decodeToEnd(outputOf(item));
        const std::string facts =
            QStringLiteral("%1 under %2, the row says \"%3\": %4\n  decoded: %5\n  line: %6\n  told: %7")
                .arg(QLatin1String(kinds[row].file), QLatin1String(GetParam().entry), words,
                     item.IsConverted ? QStringLiteral("green") : QStringLiteral("red: ") + item.failure.reason(),
                     decoded.facts(), item.plan.encodeLine, fakeDialogs.explanations.join(QStringLiteral(" / ")))
                .toStdString();
        if (qEnvironmentVariableIsSet("KESTROVA_MATRIX_FACTS"))
            std::cout << facts << std::endl;
        EXPECT_TRUE(item.IsConverted && !item.failure.isSet()) << facts;
        ASSERT_TRUE(decoded.opened) << facts;
        ASSERT_EQ(decoded.streams.size(), 1U) << "one sound, nothing else: " << facts;
        const DecodedStream& sound = decoded.streams.front();
        EXPECT_EQ(sound.type, QLatin1String("audio")) << facts;
        EXPECT_EQ(sound.codec, named[row].codec) << facts;
        EXPECT_EQ(sound.sampleRate, named[row].sampleRate) << facts;
        EXPECT_EQ(sound.channels, named[row].channels) << facts;
        EXPECT_NEAR(sound.soundSeconds(), kSoundSeconds, 0.1) << facts;
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, SoundInContainers, ::testing::ValuesIn(soundPresetsToRun()),
                         [](const ::testing::TestParamInfo<SoundPreset>& info) {
                             return caseName(QLatin1String(info.param.entry));
                         });

// A sound codec chosen in the audio window of a file of sound alone under
// a video container: the codec to pick, as the container's list names it,
// and as the output's decode names it.
struct CodecPick {
    const char* entry;
    const char* picked;
    const char* decodedAs;
};

void PrintTo(const CodecPick& p, std::ostream* os)
{
    *os << p.entry << " " << p.picked;
}

const CodecPick kCodecPicks[] = {
    {"MOV Container [.mov]", "AC3", "ac3"},
    {"MP4 Container [.mp4]", "MP3", "mp3"},
    {"MATROSKA Container [.mkv]", "FLAC", "flac"},
    {"AVI Container [.avi]", "AC3", "ac3"},
};

class SoundCodecPicks : public SoundRowWindows, public ::testing::WithParamInterface<CodecPick> {
protected:
    // Opens `list` and clicks its row `text`, as a person picks it.
    void pickInList(PopupMenu& list, const QString& text)
    {
        const int at = list.findText(text, Qt::MatchFixedString);
        ASSERT_GE(at, 0) << list.objectName().toStdString() << " lacks " << text.toStdString();
        static_cast<QComboBox&>(list).showPopup(); // the popup's own, through its base
        QAbstractItemView* view = list.view();
        const QModelIndex index = list.model()->index(at, 0);
        view->scrollTo(index);
        const QPoint point = view->visualRect(index).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, point, view->viewport()->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &click);
        }
        list.hidePopup();
        runPendingEvents();
        EXPECT_EQ(list.currentIndex(), at);
    }

    bool summaryOffersVideo()
    {
        for (int row = 0; row < summary().rowCount(); ++row) {
            if (summary().cellText(row, 2).startsWith(QLatin1Char('V')))
                return true;
        }
        return false;
    }
};

// A WAV added under the preset, an MP3 and a FLAC added as sound files and
// given the preset from the menu: none of them has a video stream to set,
// the audio window offers the container's codecs, rates and channels, and
// the codec picked there is what the row names, the line writes and the
// output holds, alone and whole.
TEST_P(SoundCodecPicks, TheCodecPickedInTheAudioWindowIsWhatTheRowAndTheOutputHold)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const CodecPick& pick = GetParam();
    const std::vector<SoundSource>& kinds = soundSources();
    QStringList files;
    for (size_t k = 0; k < 3; ++k) {
        const QString path = sources.filePath(QLatin1String(kinds[k].file));
        ASSERT_TRUE(kinds[k].make(path)) << kinds[k].file;
        files << path;
    }
    const auto choose = [](const QString& entry) {
        const BuiltinPreset* preset = findBuiltinPreset(entry);
        ASSERT_NE(preset, nullptr);
        NewItemChoice{preset->format, preset->entry, preset->presetName, PresetSource::BuiltInPreset}.makeCurrent();
    };
    choose(QLatin1String(pick.entry));
    addThroughTheChooser({files[0]});
    choose(QStringLiteral("MP3 [.mp3]"));
    addThroughTheChooser(files.mid(1));
    ASSERT_EQ(BatchItems.count(), files.size());
    const QString containers = builtinPresetMenu().at(0).title;

    for (int row = 0; row < files.size(); ++row) {
        const std::string where = std::string(kinds[size_t(row)].file) + " under " + pick.entry;
        clickRow(row);
        if (row > 0)
            pickPreset(containers, QLatin1String(pick.entry));
        const BatchItem& item = *BatchItems.at(row);
        EXPECT_TRUE(item.EncodeVideoStreamsObjects.empty()) << where << ": a video record over a sound file";
        EXPECT_FALSE(summaryOffersVideo()) << where << ": the settings list offers a video stream";
        clickEdit(QStringLiteral("A0"));
        WindowAudioSettings& w = WindowAudioSettings::instance();
        ASSERT_TRUE(w.isVisible()) << where;
        for (const PopupMenu* list : {w.Convert_AudioCodec, w.Convert_AudioSampleRate, w.Convert_AudioChannels})
            EXPECT_GT(list->rowCount(), 1) << where << ": " << list->objectName().toStdString() << " is empty";
        ASSERT_FALSE(sameText(item.EncodeAudioStreamsObjects.front()->codec, QLatin1String(pick.picked))) << where;
        pickInList(*w.Convert_AudioCodec, QLatin1String(pick.picked));
        w.hide();
        EXPECT_TRUE(sameText(item.EncodeAudioStreamsObjects.front()->codec, QLatin1String(pick.picked))) << where;
        const QString words = AudioSummaryText(item);
        EXPECT_TRUE(sameText(words.section(QLatin1Char(' '), 0, 0), QLatin1String(pick.picked)))
            << where << ": the row says " << words.toStdString();
    }

    const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    clickLeftPane(120); // Start All
    ASSERT_TRUE(runUntil([&] { return jobsEnded(items); }, 300000)) << "the jobs did not end";
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        const Decoded decoded = decodeToEnd(outputOf(item));
        const std::string facts =
            QStringLiteral("%1 under %2, %3 picked: %4\n  decoded: %5\n  line: %6")
                .arg(QLatin1String(kinds[row].file), QLatin1String(pick.entry), QLatin1String(pick.picked),
                     item.IsConverted ? QStringLiteral("green") : QStringLiteral("red: ") + item.failure.reason(),
                     decoded.facts(), item.plan.encodeLine)
                .toStdString();
        EXPECT_TRUE(item.IsConverted && !item.failure.isSet()) << facts;
        EXPECT_TRUE(item.plan.encodeLine.contains(QLatin1String(" -vn"))) << facts;
        ASSERT_TRUE(decoded.opened) << facts;
        ASSERT_EQ(decoded.streams.size(), 1U) << "one sound, nothing else: " << facts;
        const DecodedStream& sound = decoded.streams.front();
        EXPECT_EQ(sound.type, QLatin1String("audio")) << facts;
        EXPECT_EQ(sound.codec, QLatin1String(pick.decodedAs)) << facts;
        EXPECT_NEAR(sound.soundSeconds(), kSoundSeconds, 0.1) << facts;
    }
}

INSTANTIATE_TEST_SUITE_P(VideoContainers, SoundCodecPicks, ::testing::ValuesIn(kCodecPicks),
                         [](const ::testing::TestParamInfo<CodecPick>& info) {
                             return caseName(QLatin1String(info.param.entry));
                         });

} // namespace
} // namespace kestrova::test
