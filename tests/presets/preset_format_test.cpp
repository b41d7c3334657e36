// The file a save writes: header, sections in their order, footer, and the
// exact bytes for one small item; the number and name rules of the format.

#include "preset_test_support.h"

#include "batch/batch_list.h"
#include "platform/user_folders.h"
#include "presets/preset_format.h"
#include "presets/preset_loader.h"
#include "presets/preset_sections.h"
#include "records/filter_record.h"
#include "records/metadata_record.h"

#include <cmath>
#include <limits>

namespace kestrova::test {
namespace {

// Set up before the tests start, so sourceDir() has to work that early. The path leads into the
// source folder, so the file compared with is the one kept beside the tests.
const QString kGolden = sourceDir() + QStringLiteral("/data/small_item.prf");

// A small item with one record of each kind.
BatchItemPtr smallItem()
{
    // Brings one video, one audio and one subtitle stream; the metadata and filter records are
    // added by hand below. The golden file and the marks in the section test depend on these
    // values, so a change here has to be carried into both.
    auto item = importedItem(1, 1, 1);
    item->EncodePreset = QStringLiteral("My small preset");
    item->EncodePresetName = QStringLiteral("small item");
    item->EncodeContainer = QStringLiteral("MP4");
    item->EncodeFileExtension = QStringLiteral(".mp4");
    item->EncodeAudioNormalisationTreshold = -3;
    item->general()->EncodeOption_WriteMoovAtom = true;
    // Holds "&", "<" and ">" on purpose: the format writes values as they are, and a writer that
    // began to escape them would change the bytes.
    item->general()->EncodeOption_CustomEncodeoptions = QStringLiteral("-tune film & <more>");
    auto& v = *item->video();
    v.codec = QStringLiteral("H264");
    v.resolution = QStringLiteral("1280x720");
    v.fps = QStringLiteral("original");
    v.PixelFormat = QStringLiteral("YUV420p");
    v.CRF = 22;
    auto& a = *item->EncodeAudioStreamsObjects[0];
    a.codec = QStringLiteral("AAC");
    a.bitrate = QStringLiteral("160");
    a.language = QStringLiteral("English [eng]");
    a.ExternalFile = makeFile(QStringLiteral("/media/music/track 1.wav"));
    a.AudioExternalFileDisplay = QStringLiteral("track 1.wav");
    item->EncodeSubtitleObjects[0]->CharsetEncoding = QStringLiteral("UTF-8");
    item->EncodeSubtitleObjects[0]->HardburningScaler = true;
    // An imported item carries no metadata record, so one is added before metadata() is used to
    // fill it.
    item->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    item->metadata()->Title = QStringLiteral("Holiday 2024");
    item->metadata()->CopyMOVtags = true;
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01.50");
    item->EncodeTrimmingStop = QStringLiteral("00:00:09.00");
    auto f = std::make_shared<FilterObject>();
    f->filterKind = QStringLiteral("Video");
    f->filterType = QStringLiteral("Scale");
    f->ScaleWidth = 640;
    f->ScaleHeight = -2;
    f->FadeIn = 1.5;
    // Three different parts, so that a mix-up between them would show: green has to come out as
    // 128.
    f->DrawTextColor = Color::fromRgb(255, 128, 0);
    item->EncodeFilterObjects.push_back(f);
    item->advanced()->EncodeOption_264Partitions = QStringLiteral("All");
    item->advanced()->EncodeOption_PsyTrellis = 0.15;
    return item;
}

TEST_F(PresetTest, SavedFileMatchesTheGoldenFileByteForByte)
{
    auto item = smallItem();
    BatchItems.append(item);
    const QString name = presetName(QStringLiteral("small item"));
    ASSERT_TRUE(SavePreset(name, BatchItems.at(0)));
    const QByteArray written = readBytes(userPresetPath(name));
    // An unreadable file may come back as empty bytes, and two empty results would compare as
    // equal.
    ASSERT_FALSE(written.isEmpty());
    const QByteArray golden = readBytes(kGolden);
    if (written != golden) {
        const QString actual = QDir::tempPath() + QStringLiteral("/small_item.actual.prf");
        // Keeps the bytes of the failed run in the temporary folder, so that they can be compared
        // with the golden file by hand. The golden file itself is never written here.
        writeBytes(actual, written);
        FAIL() << "the saved preset differs from " << kGolden.toStdString() << "; it was written to "
               << actual.toStdString();
    }
}

TEST(PresetFormat, FileHasHeaderSectionsInOrderAndFooter)
{
    const QString text = buildPresetText(*smallItem());
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist version=\"1.0\"><dict>\r\r<key>EncodePreset ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("<key>DrawTextScrolling0 0</key><false/>\r</dict>\r</plist>\r")));
    // Lines end in a carriage return alone. The one line feed at the end of a saved file is added
    // by the save, not by this text.
    EXPECT_FALSE(text.contains(QChar(10))) << "the format itself writes no line feed";

    // Section by section, in the order of the file.
    const char* marks[] = {"<key>EncodePreset ",
                           "<key>AudioSplitChannels 0",
                           "<key>MetadataCount 1</key>",
                           "<key>AllwaySetEncodeandTagDate 0</key>",
                           "<key>MetadataTitle Holiday 2024</key>",
                           "<key>CopyMOVtags 1</key>",
                           "<key>encodeTrimming 1</key>\r <false/>\r",
                           "<key>EncodeTrimmingStopFrame </key>",
                           "<key>AdvancedCoderType 0</key>",
                           "<key>HAPChunks 1</key>",
                           "<key>VideoStreamsCount 0</key>",
                           "<key>FPS0 Original</key>",
                           "<key>AudioStreamsCount 0</key>",
                           "<key>SampleRate0 0</key>",
                           "<key>AudioExternalFile0 /media/music/track 1.wav</key>",
                           "<key>SubtitleCharsetEncoding0 UTF-8</key>",
                           "<key>SubtitleHardburningScaler0 1</key>",
                           "<key>FilterStreamsCount 1</key>",
                           "<key>Filter_filterKind0 Video</key>",
                           "<key>FilterWatermarkFile0</key><false/>",
                           "<key>ZscaleChromalin0 0</key>",
                           "<key>tpadkindframesend0 0</key>",
                           "<key>LoudNormI0 160</key>",
                           "</dict>"};
    // Starts below any position, so that even a first mark that is missing fails: indexOf gives -1
    // for it, and -1 is not greater than -1.
    qsizetype last = -1;
    for (const char* mark : marks) {
        // Searches from the start of the text each time, so a mark has to be one whose first
        // appearance is in its own section.
        const qsizetype at = text.indexOf(QString::fromUtf8(mark));
        EXPECT_GT(at, last) << mark;
        last = at;
    }

    // The advanced section: 342 entries from the coder type on.
    const qsizetype from = text.indexOf(QStringLiteral("<key>AdvancedCoderType "));
    const qsizetype to = text.indexOf(QStringLiteral("<key>VideoStreamsCount "));
    // An entry here ends in one carriage return, so counting them counts the entries. The count
    // stops before VideoStreamsCount, and adding or dropping an advanced entry changes the number.
    EXPECT_EQ(text.mid(from, to - from).count(QChar(13)), 342);
    // Fixed entries and forms.
    EXPECT_TRUE(text.contains(QStringLiteral("<key>EncodePresetSubCheckedNumber3 0</key><false/>\r")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>Videox264Partitions All</key><false/>\r")));
    // With no file set, the key is closed directly after its name, whereas EncodeTrimmingStopFrame
    // above keeps a blank before its empty value. Both forms have to stay as they are for the
    // bytes to match.
    EXPECT_TRUE(text.contains(QStringLiteral("<key>265ToneMappingFileX</key><false/>\r")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>AdvancedPsyTrellis 0.15</key>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FilterfadeIn0 1.5</key>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>filterdrawTextColorGreen0 128</key>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>VideoUserEncodeOptions -tune film & <more></key>")))
        << "values are written unescaped";
    // No curves, LUT or weights file: their entries are left out.
    EXPECT_FALSE(text.contains(QStringLiteral("FilterCurvesASVFile0")));
    // Left out means that not even the key is there, unlike FilterWatermarkFile0 above, which is
    // written without a value.
    EXPECT_FALSE(text.contains(QStringLiteral("LUT3DMode0")));
    EXPECT_FALSE(text.contains(QStringLiteral("NnediDeint0")));
}

TEST(PresetFormat, OptionalSectionsFollowTheirRecords)
{
    auto item = importedItem(0, 0, 0);
    const QString text = buildPresetText(*item);
    // With trimming off its entry fits on one line and is followed at once by the advanced
    // section; the start and stop entries are written only when trimming is on.
    EXPECT_TRUE(
        text.contains(QStringLiteral("<key>MetadataCount 0</key><false/>\r<key>AllwaySetEncodeandTagDate 0"
                                     "</key><false/>\r<key>encodeTrimming 0</key><false/>\r<key>AdvancedCoderType ")));
    // The stream counts are the highest index, so no stream gives -1 and one stream gives 0. The
    // filter and metadata counts are plain numbers, so none gives 0. A reader has to add one to
    // the former but not to the latter.
    EXPECT_TRUE(text.contains(QStringLiteral("<key>VideoStreamsCount -1</key><false/>\r"
                                             "<key>AudioStreamsCount -1</key><false/>\r"
                                             "<key>FilterStreamsCount 0</key><false/>\r</dict>")));
    // Two writes of an unchanged item give the same text.
    EXPECT_EQ(text, buildPresetText(*item));
}

TEST(PresetFormat, NumbersReadAsTheWritersWriteThem)
{
    struct Case {
        const char* text;
        qint64 integer;
        double number;
    };
    const Case cases[] = {
        {"3", 3, 3.0},
        {"-1", -1, -1.0},
        {"2.9", 2, 2.9},
        {"-2.9", -2, -2.9},
        {"-0.5", 0, -0.5},
        {"", 0, 0.0},
        {"abc", 0, 0.0},
        {"12abc", 12, 12.0},
        {"  7", 7, 7.0},
        {"1e-05", 0, 1e-05},
        {"1.5E3", 1500, 1500.0},
        {"9223372036854775807", 9223372036854775807LL, 9223372036854775807.0},
        {"1e300", std::numeric_limits<qint64>::min(), 1e300},
        {"NaN", 0, 0.0},
    };
    // The integer is cut toward zero, so "-2.9" gives -2 and "-0.5" gives 0. A leading number
    // counts and the rest is ignored, so "12abc" gives 12, while text without one gives 0. "1e300"
    // fits no 64-bit integer and gives the lowest one, so a caller must not take the result as
    // being in range.
    for (const auto& c : cases) {
        EXPECT_EQ(presets::valueInteger(QString::fromLatin1(c.text)), c.integer) << c.text;
        EXPECT_EQ(presets::valueNumber(QString::fromLatin1(c.text)), c.number) << c.text;
    }
    // Every real the writer writes reads back to the same double.
    for (const double d : {0.0, 0.15, 0.3127, 0.0001, 1000.0, -2.5, 1e-7, 123456789.125, 1.0 / 3.0, 1e-12, 1e20})
        EXPECT_EQ(presets::valueNumber(presets::realText(d)), d) << presets::realText(d).toStdString();
    EXPECT_EQ(presets::realText(0.0001), QStringLiteral("0.0001"));
    EXPECT_EQ(presets::realText(1000.0), QStringLiteral("1000"));
    EXPECT_EQ(presets::realText(0.0), QStringLiteral("0"));
    // Does not survive a round trip: the table above reads "NaN" back as 0, for the integer and
    // for the real.
    EXPECT_EQ(presets::realText(std::nan("")), QStringLiteral("NaN"));
}

TEST(PresetFormat, PresetNamesBecomePlainFileNames)
{
    // Saving and loading treat a name differently, hence the two columns: a save drops what a file
    // name may not hold, a load refuses the name. "a:b/c" is saved as "abc.prf" and can then be
    // loaded only as "abc".
    struct Case {
        const char* name;
        const char* saved; // "" when refused
        bool loadable;
    };
    const Case cases[] = {
        {"My preset", "My preset.prf", true},
        {"a:b/c", "abc.prf", false},
        {"../../etc/passwd", "....etcpasswd.prf", false},
        {"..", "", false},
        {".", "", false},
        {"", "", false},
        {"back\\slash", "backslash.prf", false},
        {"tab\tname", "tabname.prf", true},
        {"x.prf", "x.prf.prf", true},
        {"trailing ", "trailing .prf", true},
    };
    // "tab\tname" loses its tab on saving yet passes as a name to load, and "trailing " keeps its
    // blank both ways. ".prf" is added even to a name that already ends in it.
    for (const auto& c : cases) {
        EXPECT_EQ(presets::presetFileNameForSave(QString::fromUtf8(c.name)), QString::fromUtf8(c.saved)) << c.name;
        EXPECT_EQ(presets::isPlainPresetName(QString::fromUtf8(c.name)), c.loadable) << c.name;
    }
    // Put together from parts because a zero character would end the text in the table above,
    // which would then test plain "nul".
    EXPECT_FALSE(presets::isPlainPresetName(QStringLiteral("nul") + QChar(0) + QStringLiteral("x")));
    // An empty path means that there is nothing to open, either because the name is not plain or
    // because the source, here 2, is unknown.
    EXPECT_TRUE(presetFilePath(QStringLiteral("a/b"), 0).isEmpty());
    EXPECT_TRUE(presetFilePath(QStringLiteral("ok"), 2).isEmpty());
    // A name in other letters finds the file of its name; a missing one the
    // exact path.
    const QString folder = platform::programPresetsFolder();
    // The path returned is spelled as the file is on disk, "Matroska", not as it was asked for.
    EXPECT_EQ(presetFilePath(QStringLiteral("MATROSKA Container [.mkv]"), 1),
              folder + QStringLiteral("/Matroska Container [.mkv].prf"));
    EXPECT_EQ(presetFilePath(QStringLiteral("MOV Container [.mov]"), 1),
              folder + QStringLiteral("/MOV Container [.mov].prf"));
    // A preset that does not exist still gets a path, so an empty result must not be used to test
    // whether a file is there.
    EXPECT_EQ(presetFilePath(QStringLiteral("No Such Preset"), 1), folder + QStringLiteral("/No Such Preset.prf"));
}

} // namespace
} // namespace kestrova::test
