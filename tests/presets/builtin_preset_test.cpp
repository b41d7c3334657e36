// The built-in presets: the files shipped in the "Presets" folder are what
// the preset writer writes from the table; "MOV Container [.mov]" loads into
// a newly imported H.264 + AAC clip, and the advanced values it gives (or the
// fallback gives, without the file) hold none of the values that make
// ffmpeg's H.264 or H.265 encoder refuse the command line.

#include "left_out_fields.h"
#include "preset_test_support.h"
#include "records/filter_record.h"

#include "batch/batch_list_view.h"
#include "prefs/output_choice.h"
#include "presets/builtin_presets.h"
#include "presets/preset_check.h"
#include "presets/preset_tables.h"
#include "support/test_support.h"

#include <QRegularExpression>

#include <map>

namespace kestrova::test {
namespace {

const QString kShippedFolder = sourceDir() + QStringLiteral("/../../src/presets/builtin");

// The advanced values that write an option ffmpeg's H.264 or H.265 encoder
// refuses or obeys to poor effect: an empty partitions value, an AQ
// strength of 0, deblocking of -6:-6, quantiser limits of 0 (QP 0), an x265
// quantiser curve outside 0.5..1, and the other zeros of a new record that
// do not mean "nothing".
QStringList refusedValues(const AdvancedObject& a)
{
    QStringList out;
    const auto expect = [&out](bool ok, const char* what) {
        if (!ok)
            out << QString::fromLatin1(what);
    };
    expect(!a.EncodeOption_264Partitions.isEmpty(), "empty -partitions value");
    expect(a.EncodeOption_264AQStrength == 100, "-aq-strength other than 1.0");
    expect(a.EncodeOption_264DeblockAlpha == 6 && a.EncodeOption_264DeblockBeta == 6, "-deblock written");
    expect(a.EncodeOption_Qmin >= 1 && a.EncodeOption_Qmax >= 51 && a.EncodeOption_Qmax <= 69,
           "-qmin/-qmax that narrow the encoder");
    expect(a.EncodeOption_Qcompress >= 0.5 && a.EncodeOption_Qcompress <= 1.0, "qcomp outside 0.5..1");
    expect(a.EncodeOption_PsyStrength == 100 && a.EncodeOption_PsyTrellis == 0.0, "-psy-rd written");
    expect(a.EncodeOption_264DeadzoneInter == 21 && a.EncodeOption_264DeadzoneIntra == 11, "dead zones written");
    expect(a.EncodeOption_PIQFactor == 80 && a.EncodeOption_KeepQuantizerBetween == 0.5, "-i_qfactor/-qsquish");
    expect(a.EncodeOption_Scaler == 16, "-sws_flags fast_bilinear");
    expect(a.EncodeOption_SCThreshold == -1, "-sc_threshold 0");
    expect(a.EncodeOption_QDiff == 3.0 && a.EncodeOption_QBlur <= 0.0, "-qdiff/-qblur");
    expect(a.EncodeOption_265AQMode == 2 && a.EncodeOption_265AQStrength == 100, "x265 aq written");
    expect(a.EncodeOption_265SUBME == 2 && a.EncodeOption_265EMRange == 57, "x265 subme/merange written");
    expect(a.EncodeOption_265maxmerge == 1 && a.EncodeOption_265maxref == 2 && a.EncodeOption_265LimitRefs == 3,
           "x265 max-merge/ref/limit-refs written");
    expect(a.EncodeOption_265psyrd == 200 && a.EncodeOption_265RDO == 3 && a.EncodeOption_265BframePlacement == 2,
           "x265 psy-rd/rd/b-adapt written");
    expect(a.EncodeOption_265DeblocktC == 6 && a.EncodeOption_265DeblockBeta == 6, "x265 deblock written");
    expect(!a.EncodeOption_HWEncodingNVEnc && !a.EncodeOption_HWEncodingQuickIntel && !a.EncodeOption_HWEncodingAMF,
           "hardware encoder chosen");
    return out;
}

class BuiltinPresetTest : public PresetTest {
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        resetCurrentChoiceToDefault(); // as at start-up
    }

    // A clip as the import of a file leaves it, before its preset is loaded.
    BatchItemPtr importedClip()
    {
        auto item = importedItem(1, 1, 0);
        if (!findTool(QStringLiteral("ffmpeg")).isEmpty() && clips.isValid()) {
            const QString clip = clips.filePath(QStringLiteral("clip.mov"));
            if (makeTestClip(clip))
                item->sourcePath = makeFile(clip);
        }
        item->VideoCodec = QStringLiteral("h264");
        item->AudioCodec = QStringLiteral("aac");
        item->AudioStreams = QStringLiteral("0:1(und)");
        item->EncodeContainer = outputChoices().CurrentEncodeContainer;
        item->EncodePreset = outputChoices().CurrentEncodePreset;
        item->EncodePresetName = outputChoices().CurrentEncodePresetName;
        item->EncodePresetLoadMethode = outputChoices().CurrentEncodeLoadMethode;
        return item;
    }

    QTemporaryDir clips;
};

// Every shipped file is what the preset writer writes from the table, and
// the folder holds exactly the table's files. When they differ, the current
// texts are written into a folder of their own to be copied over the shipped
// ones.
TEST(BuiltinPreset, ShippedFilesAreWhatThePresetWriterWrites)
{
    const QString regenerated = QDir::tempPath() + QStringLiteral("/kestrova-builtin-presets");
    QStringList differing;
    QStringList expectedNames;
    for (const BuiltinPreset& preset : builtinPresets()) {
        const QString name = builtinPresetFileName(preset);
        expectedNames << name;
        const QByteArray expected = (builtinPresetText(preset) + QLatin1Char('\n')).toUtf8();
        if (readBytes(kShippedFolder + QLatin1Char('/') + name) != expected) {
            differing << name;
            QDir().mkpath(regenerated);
            writeBytes(regenerated + QLatin1Char('/') + name, expected);
        }
        // The build puts them into the "Presets" folder beside the program.
        EXPECT_TRUE(readBytes(platform::programPresetsFolder() + QLatin1Char('/') + name) == expected)
            << name.toStdString() << " differs in the Presets folder beside the program";
    }
    EXPECT_EQ(differing, QStringList()) << "the current texts were written to " << regenerated.toStdString()
                                        << " (copy them into " << kShippedFolder.toStdString() << ")";
    QStringList shipped = QDir(kShippedFolder).entryList(QDir::Files);
    shipped.sort();
    expectedNames.sort();
    EXPECT_EQ(shipped, expectedNames);
}

// The table against the menu: every offered entry has its row and every row
// its own text, the seven rows the menu does not offer, the wizard on the
// first twelve containers, and each file's container and name.
// Every shipped preset passes the check a preset from elsewhere gets, and
// so does each without the keys that were added to its sections later
// (what an older version wrote).
TEST(BuiltinPreset, EveryShippedPresetIsWholeWithOrWithoutTheKeysAddedLater)
{
    QStringList added;
    for (const auto& row : presets::audioKeyRows()) {
        if (row.optional)
            added << row.key;
    }
    for (const auto& row : presets::filterKeyRows()) {
        if (row.optional)
            added << row.key;
    }
    ASSERT_FALSE(added.isEmpty());
    const QRegularExpression later(QStringLiteral("<key>(%1)[0-9]+( [^<]*)?</key><false/>\r").arg(added.join(u'|')));
    for (const BuiltinPreset& preset : builtinPresets()) {
        const QString name = builtinPresetFileName(preset);
        SCOPED_TRACE(name.toStdString());
        const QString text = QString::fromUtf8(readBytes(platform::programPresetsFolder() + QLatin1Char('/') + name));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(presetWholeRefusal(text, name, true), std::nullopt);
        QString older = text;
        older.remove(later);
        EXPECT_EQ(presetWholeRefusal(older, name, true), std::nullopt);
    }
}

TEST(BuiltinPreset, TableHoldsEveryMenuEntryOnce)
{
    const std::vector<BuiltinPreset>& rows = builtinPresets();
    ASSERT_EQ(rows.size(), 93u);
    QStringList lowered;
    QStringList offered;
    QStringList hidden;
    QStringList wizard;
    std::map<QString, int> perFormat;
    for (const BuiltinPreset& p : rows) {
        lowered << p.entry.toLower();
        (p.offered ? offered : hidden) << p.entry;
        if (p.wizard)
            wizard << p.entry;
        ++perFormat[p.variant == BuiltinPresetVariant::AudioOnly ? QStringLiteral("audio only") : p.format];
        EXPECT_EQ(findBuiltinPreset(p.entry.toUpper()), &p) << p.entry.toStdString();
        const BatchItemPtr item = makeBuiltinPresetItem(p);
        EXPECT_EQ(item->EncodeContainer, p.format) << p.entry.toStdString();
        EXPECT_EQ(item->EncodePresetName, p.presetName) << p.entry.toStdString();
        EXPECT_EQ(item->EncodeVideoStreamsObjects.empty(), p.variant == BuiltinPresetVariant::AudioOnly)
            << p.entry.toStdString();
        EXPECT_EQ(p.variant == BuiltinPresetVariant::MovCodecRules, !p.movCodec.isEmpty()) << p.entry.toStdString();
        EXPECT_EQ(p.variant == BuiltinPresetVariant::AudioOnly, p.audioOnlyRules != nullptr) << p.entry.toStdString();
    }
    lowered.removeDuplicates();
    EXPECT_EQ(lowered.size(), 93);

    QStringList menuEntries;
    const std::vector<BuiltinPresetSubmenu>& menu = builtinPresetMenu();
    ASSERT_EQ(menu.size(), 4u);
    const std::pair<const char*, int> shapes[] = {
        {"Containers/Format    ", 18}, {"Common Presets", 29}, {"Devices", 30}, {"Audio Only", 9}};
    for (size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].title, QLatin1String(shapes[i].first));
        EXPECT_EQ(menu[i].entries.size(), shapes[i].second);
        menuEntries << menu[i].entries;
    }
    menuEntries.sort();
    offered.sort();
    EXPECT_EQ(menuEntries, offered);
    EXPECT_EQ(hidden,
              (QStringList{"Apple TV3 [.mp4]", "iPhone4s [.mp4]", "iPod [.mp4]", "iPad 3 [.mp4]", "SONY PSP [.mp4]",
                           "MS X360 [.mov]", "Nintendo Wii [.avi]"}));
    EXPECT_EQ(wizard, menu[0].entries.mid(0, 12));
    const std::map<QString, int> expectedCounts = {
        {"MP4", 46}, {"MOV", 17},    {"AVI", 2},     {"RealMedia", 2}, {"AVS", 2}, {"ASF", 2},       {"MKV", 1},
        {"MPEG", 1}, {"MPEG TS", 1}, {"MPEG PS", 1}, {"AVCHD", 1},     {"VOB", 1}, {"MXF", 1},       {"WEBM", 1},
        {"GXF", 1},  {"FLV", 1},     {"OGG", 1},     {"3GP", 1},       {"GIF", 1}, {"audio only", 9}};
    EXPECT_EQ(perFormat, expectedCounts);
    EXPECT_EQ(findBuiltinPreset(QStringLiteral("matroska container [.MKV]"))->presetName,
              QStringLiteral("Matroska Container [.mkv]"));
    EXPECT_EQ(findBuiltinPreset(QStringLiteral("MP4 Container [.mp4] ")), nullptr) << "blanks count";
}

TEST_F(BuiltinPresetTest, LoadsIntoAnImportedH264AacClipWithNeutralAdvancedValues)
{
    auto item = importedClip(); // takes the default choice: built-in "MOV Container [.mov]"
    ASSERT_EQ(item->EncodePresetName, QString::fromLatin1(BuiltinMovPresetName));
    select(item);
    ASSERT_TRUE(LoadPreset(*item, item->EncodePresetName, item->EncodePresetLoadMethode));

    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".mov"));
    ASSERT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
    const auto& v = *item->video();
    EXPECT_EQ(v.codec, QStringLiteral("H264"));
    EXPECT_EQ(v.resolution, QStringLiteral("Original"));
    EXPECT_EQ(v.fps, QStringLiteral("Original"));
    EXPECT_EQ(v.PixelFormat, QStringLiteral("YUV420p"));
    EXPECT_EQ(v.CRF, 20);
    EXPECT_EQ(v.QVideo, -1);
    ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 1u);
    const auto& au = *item->EncodeAudioStreamsObjects[0];
    EXPECT_EQ(au.codec, QStringLiteral("AAC"));
    EXPECT_EQ(au.sampelrate, QStringLiteral("Original"));
    EXPECT_EQ(au.bitrate, QStringLiteral("Original"));
    EXPECT_EQ(au.channels, QStringLiteral("Original"));
    EXPECT_TRUE(item->EncodeFilterObjects.empty());

    EXPECT_EQ(refusedValues(*item->advanced()), QStringList());
    EXPECT_EQ(item->advanced()->EncodeOption_264Partitions, QStringLiteral("Default"));
    // Every carried advanced value is the neutral one.
    AdvancedObject neutral;
    setNeutralAdvancedValues(neutral);
    EXPECT_EQ(differingFields(neutral, *item->advanced(), advancedFieldsWithoutKey()), QStringList());
}

TEST_F(BuiltinPresetTest, ACopyWithH265ChosenKeepsTheNeutralValues)
{
    QString text = builtinMovPresetText();
    ASSERT_TRUE(text.contains(QStringLiteral("<key>VideoCodec0 H264</key>")));
    text.replace(QStringLiteral("<key>VideoCodec0 H264</key>"), QStringLiteral("<key>VideoCodec0 H265</key>"));
    const QString name = presetName(QStringLiteral("MOV H265"));
    ASSERT_TRUE(writeBytes(userPresetPath(name), text.toUtf8()));

    auto item = importedClip();
    select(item);
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));
    EXPECT_EQ(item->video()->codec, QStringLiteral("H265"));
    EXPECT_EQ(refusedValues(*item->advanced()), QStringList());
}

// A preset that cannot be loaded leaves a new item on settings the program
// holds itself: a built-in preset becomes the program's own copy of it, any
// other the built-in default; each is told once.
TEST_F(BuiltinPresetTest, WithoutTheFileTheFallbackGivesTheProgramsOwnSettingsAndSaysSoOnce)
{
    resetPresetFallbackNotices();
    auto loaded = importedClip();
    select(loaded);
    ASSERT_TRUE(LoadPreset(*selectedItem(), QString::fromLatin1(BuiltinMovPresetName), 1));

    // A missing user preset: the built-in default, the same values as the
    // file gives.
    const QString gone = presetName(QStringLiteral("gone"));
    auto first = importedClip();
    first->EncodePresetName = gone;
    first->EncodePresetLoadMethode = 0;
    select(first);
    ASSERT_FALSE(LoadPreset(*selectedItem(), gone, 0, false)); // as the import does
    applyPresetFallback(*first, gone, 0, QString());
    EXPECT_EQ(first->EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(first->EncodeFileExtension, QStringLiteral(".mov"));
    EXPECT_EQ(first->EncodePresetName, QString::fromLatin1(BuiltinMovPresetName));
    EXPECT_EQ(first->EncodePresetLoadMethode, 1);
    EXPECT_EQ(refusedValues(*first->advanced()), QStringList());
    EXPECT_EQ(differingFields(*loaded->advanced(), *first->advanced(), advancedFieldsWithoutKey()), QStringList());
    EXPECT_EQ(differingFields(*loaded->video(), *first->video(), videoFieldsWithoutKey()), QStringList());

    // A second item: no second message.
    auto second = importedClip();
    select(second);
    applyPresetFallback(*second, gone, 0, QString());
    EXPECT_EQ(messages, QStringList{missingPresetFallbackMessage(gone, 0)});

    // A built-in preset whose file is gone: the program's own copy of it.
    messages.clear();
    auto gif = importedClip();
    select(gif);
    applyPresetFallback(*gif, QStringLiteral("Animated GIF [.gif]"), 1, QString());
    EXPECT_EQ(gif->EncodeContainer, QStringLiteral("GIF"));
    EXPECT_EQ(gif->EncodeFileExtension, QStringLiteral(".gif"));
    EXPECT_EQ(gif->EncodePresetName, QStringLiteral("Animated GIF [.gif]"));
    EXPECT_EQ(messages, QStringList{missingPresetFallbackMessage(QStringLiteral("Animated GIF [.gif]"), 1)});
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("own copy"))) << messages.value(0).toStdString();

    // A refused preset: the default, told with the refusal.
    messages.clear();
    auto refused = importedClip();
    select(refused);
    applyPresetFallback(*refused, QStringLiteral("shared"), 0, QStringLiteral("The preset was refused."));
    EXPECT_EQ(refused->EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(messages, QStringList{defaultPresetFallbackMessage(QStringLiteral("The preset was refused."))});
}

} // namespace
} // namespace kestrova::test
