// How each key group reads a preset text: missing keys, counts, the rules of
// their own (GOP size, timecode, colours, mastering values, crop entries,
// files), and the reading rules shared by every key.

#include "preset_test_support.h"

#include "presets/builtin_presets.h"
#include "presets/preset_format.h"
#include "presets/preset_sections.h"
#include "records/filter_record.h"
#include "records/metadata_record.h"

#include <functional>

namespace kestrova::test {
namespace {

// Builds preset texts from single entries, applies them to a freshly made item with
// applyPresetText and compares the item's records with the values the reading rules call for. Most
// tests hand a table of cases to runCases: the text comes from e and flag, prepare gives the item
// earlier values, and check looks at what the load wrote and what it left alone. Cases do not
// build on each other, as each gets its own item after a reset of the module state. The line-end
// test works without a table and compares two loads with each other.
QString e(const QString& key, const QString& value)
{
    return presets::valueEntry(key, value);
}

// Puts the state into the key text itself: flag("AddRTP", false) gives a key element holding
// "AddRTP 0". The false element behind it is the same for on and off, so a reader must take the
// state from the digit after the blank and not from that element.
QString flag(const QString& key, bool on)
{
    return QStringLiteral("<key>") + key + (on ? QStringLiteral(" 1") : QStringLiteral(" 0"))
        + QStringLiteral("</key><false/>\r");
}

// One row of a table test. The text is applied once, between prepare and check, so a check that a
// value was kept means something only when prepare set a value other than the one a read would
// give.
struct ReaderCase {
    const char* name;
    QString text;
    // May be nullptr, for a case that needs nothing beyond the item runCases makes.
    std::function<void(BatchItem&)> prepare;
    // Has to be set in each case: runCases calls it without a test, and calling an empty
    // std::function throws.
    std::function<void(const BatchItem&)> check;
};

// Runs the cases in table order, each on an item with one general, one advanced, one video and one
// audio record, no subtitles, filters or metadata, and AudioStreams set to "0:1". A failed ASSERT
// inside a check leaves only that lambda, so the cases after it still run.
void runCases(const std::vector<ReaderCase>& cases)
{
    for (const auto& c : cases) {
        // Adds the case's name to failures raised during this pass, also to those from inside the
        // lambdas, which do not know the name themselves.
        SCOPED_TRACE(c.name);
        // Goes before the item is made, so that module values changed by an earlier case cannot
        // reach this one.
        initialiseModuleState();
        auto item = importedItem(1, 1, 0);
        // Runs before the text is applied: what it sets plays the part of the values the item had
        // before the load. Without the test an empty function would throw here.
        if (c.prepare)
            c.prepare(*item);
        applyPresetText(c.text, *item);
        c.check(*item);
    }
}

// Shows rules that do not belong to one key group, each on a key that happens to make it visible:
// where a name and its index end, where a value ends, and how text turns into flags and numbers.
TEST(PresetReaderRules, SharedRules)
{
    runCases({
        {"a record index ends at its blank: stream 1 never reads stream 10",
         e("AudioStreamsCount", "10") + e("AudioCodec10", "MP3"), nullptr,
         [](const BatchItem& i) {
             // The audio count is the highest index, not the number of records: 10 stands for
             // records 0 to 10, which makes 11. The check is an ASSERT because the lines below
             // index up to 10.
             ASSERT_EQ(i.EncodeAudioStreamsObjects.size(), 11u);
             // "AudioCodec1" is the beginning of "AudioCodec10", so a match on the beginning alone
             // would put MP3 into record 1 as well.
             EXPECT_EQ(i.EncodeAudioStreamsObjects[1]->codec, QString());
             EXPECT_EQ(i.EncodeAudioStreamsObjects[10]->codec, QStringLiteral("MP3"));
         }},
        {"a flag written 0 and a missing flag are off; letter case is ignored",
         flag("AddRTP", false) + QStringLiteral("<key>writemoovatom 1</key><false/>\r"),
         [](BatchItem& i) { i.general()->EncodeOption_AddRTP = i.general()->EncodeOption_FinishShortestStream = true; },
         [](const BatchItem& i) {
             // Both flags were true before the load. AddRTP is turned off by its entry with 0,
             // FinishShortestStream by having no entry at all.
             EXPECT_FALSE(i.general()->EncodeOption_AddRTP);
             EXPECT_FALSE(i.general()->EncodeOption_FinishShortestStream);
             EXPECT_TRUE(i.general()->EncodeOption_WriteMoovAtom);
         }},
        {"a value keeps its blanks and line breaks and ends at the first \"</\"",
         e("EncodePreset", " two  blanks ") + e("MetadataCount", "1") + e("MetadataTitle", "line\rbreak")
             + e("GeneralVideoBrand", "cut</here"),
         nullptr,
         [](const BatchItem& i) {
             // One blank separates name and value; the blank after it belongs to the value and has
             // to survive, as do the double blank and the one at the end.
             EXPECT_EQ(i.EncodePreset, QStringLiteral(" two  blanks "));
             EXPECT_EQ(i.metadata()->Title, QStringLiteral("line\rbreak"));
             // The text held "cut</here". The two characters "</" end the value even where no real
             // closing element follows, so the rest is dropped.
             EXPECT_EQ(i.general()->EncodeOption_Brand, QStringLiteral("cut"));
         }},
        {"numbers are read as numbers, the fraction dropped",
         e("XPassEncoding", "2.9") + e("AudioSyncType", "-2.9") + e("AudioNormalisationTreshold", "x7"), nullptr,
         [](const BatchItem& i) {
             // Dropping the fraction goes towards zero: 2.9 gives 2, not 3, and -2.9 gives -2, not
             // -3.
             EXPECT_EQ(i.general()->EncodeOption_XPassEncoding, 2);
             EXPECT_EQ(i.EncodeAudioSyncType, -2);
             // Text that does not begin as a number reads as 0; the 7 behind the x is not picked
             // up.
             EXPECT_EQ(i.EncodeAudioNormalisationTreshold, 0);
         }},
        {"a key is a whole name: a longer name ending in it is not it",
         e("VideoStreamsCount", "0") + flag("Filter_CropRescaleResolution0", true),
         [](BatchItem& i) { i.video()->resolution = QStringLiteral("Original"); },
         [](const BatchItem& i) { EXPECT_EQ(i.video()->resolution, QStringLiteral("Original")); }},
    });
}

// A key is only ever read where an entry begins: texts inside values that
// look like keys (a title, custom options, even "<key>" itself) stay values.
TEST(PresetReaderRules, KeyTextsInsideValuesStayValues)
{
    // In the last case the title holds the key with 0 ahead of the real entry with 1. A reader
    // that searched for the bare name and took the first match would stop in the title and leave
    // the setting off.
    runCases({
        {"a title holding AudioSplitChannels 1 loads as a title only",
         e("MetadataCount", "1") + e("MetadataTitle", "AudioSplitChannels 1"), nullptr,
         [](const BatchItem& i) {
             // importedItem adds no metadata record, so the one found here was made by the load
             // because the count is 1. The ASSERT guards the access that follows.
             ASSERT_TRUE(i.metadata());
             EXPECT_EQ(i.metadata()->Title, QStringLiteral("AudioSplitChannels 1"));
             EXPECT_FALSE(i.EncodeAudioSplitChannels);
         }},
        {"a title that opens an entry of its own",
         e("MetadataCount", "1") + e("MetadataTitle", "x <key>AudioSplitChannels 1"), nullptr,
         [](const BatchItem& i) {
             ASSERT_TRUE(i.metadata());
             // An opening key element inside a value does not start a new entry: the title runs on
             // to the first "</" and keeps the opener as plain text.
             EXPECT_EQ(i.metadata()->Title, QStringLiteral("x <key>AudioSplitChannels 1"));
             EXPECT_FALSE(i.EncodeAudioSplitChannels);
         }},
        {"custom options holding -loop 1 leave Loop off", e("VideoUserEncodeOptions", "-loop 1 -map 0"), nullptr,
         [](const BatchItem& i) {
             EXPECT_EQ(i.general()->EncodeOption_CustomEncodeoptions, QStringLiteral("-loop 1 -map 0"));
             // Names match in any letter case, so "loop 1" inside the options would pass for the
             // key Loop switched on if it were looked for outside the beginning of an entry.
             EXPECT_FALSE(i.advanced()->EncodeOption_Loop);
         }},
        {"the real entry after such a value is still read",
         e("MetadataCount", "1") + e("MetadataTitle", "AudioSplitChannels 0") + flag("AudioSplitChannels", true),
         nullptr, [](const BatchItem& i) { EXPECT_TRUE(i.EncodeAudioSplitChannels); }},
    });
}

// Loads one preset twice, once as the writer built it and once with its line ends changed, and
// expects equal advanced and video records.
TEST(PresetReaderRules, CrLfFilesReadLikeCrFiles)
{
    auto source = importedItem(1, 1, 1);
    source->EncodePreset = QStringLiteral("line ends");
    source->video()->codec = QStringLiteral("H265");
    source->advanced()->EncodeOption_264Partitions = QStringLiteral("All");
    source->advanced()->EncodeOption_GOPSize = QStringLiteral("250");
    const QString cr = buildPresetText(*source);
    QString crlf = cr;
    // Turns each carriage return (13) into the pair CR LF. The texts set on the source above hold
    // no line break, so only the layout between entries changes.
    crlf.replace(QChar(13), QStringLiteral("\r\n"));
    // Two items made alike, so that a difference after the loads can only come from the line ends.
    auto a = importedItem(1, 1, 1);
    auto b = importedItem(1, 1, 1);
    applyPresetText(cr, *a);
    applyPresetText(crlf, *b);
    // Shows that the load did read the text. Without it, two loads that both read nothing would
    // also compare as equal below.
    EXPECT_EQ(a->EncodePreset, QStringLiteral("line ends"));
    // differingFields gives one line for each field whose value differs, so the empty list means
    // equal records and a failure names the fields.
    EXPECT_EQ(differingFields(*a->advanced(), *b->advanced(), {}), QStringList());
    EXPECT_EQ(differingFields(*a->video(), *b->video(), {}), QStringList());
    // Also checks the value itself in the CR LF copy: no line feed may stick to it.
    EXPECT_EQ(b->advanced()->EncodeOption_GOPSize, QStringLiteral("250"));
}

// Covers keys with different answers to a missing entry: plain keys take a fixed value, guarded
// ones leave the record as it was. Several guarded keys tell a missing entry from an empty one, so
// both forms appear in the cases.
TEST(PresetReaderRules, AdvancedKeys)
{
    runCases({
        {"an empty text gives plain keys their neutral values, \"Default\" partitions and keeps the guarded ones",
         QString(),
         [](BatchItem& i) {
             // Sets values the checks can tell apart from a read: Qmin must change from 5, while
             // the GOP, timecode and mastering values must come through untouched.
             auto& a = *i.advanced();
             a.EncodeOption_Qmin = 5;
             a.EncodeOption_264AQStrength = 100;
             a.EncodeOption_GOPSize = QStringLiteral("250");
             a.EncodeOption_AutoGOPMultiplier = 2;
             a.EncodeOption_TimeCodeStart = QStringLiteral("01:00:00:00");
             a.EncodeOption_265MasterLMax = 4000;
             a.EncodeOption_265MaxCLL = true;
         },
         [](const BatchItem& i) {
             const auto& a = *i.advanced();
             // The fixed value of a missing plain key need not be 0: Qmin goes from 5 to 1.
             EXPECT_EQ(a.EncodeOption_Qmin, 1);
             EXPECT_EQ(a.EncodeOption_264AQStrength, 100);
             EXPECT_EQ(a.EncodeOption_264DeblockAlpha, 6);
             EXPECT_EQ(a.EncodeOption_264Partitions, QStringLiteral("Default"));
             EXPECT_EQ(a.EncodeOption_GOPSize, QStringLiteral("250"));
             EXPECT_EQ(a.EncodeOption_AutoGOPMultiplier, 2);
             EXPECT_EQ(a.EncodeOption_TimeCodeStart, QStringLiteral("01:00:00:00"));
             EXPECT_EQ(a.EncodeOption_265MasterLMax, 4000.0);
             // With no entry for the red primary at all the mastering block is passed over, so
             // this flag keeps the item's value, although a plain flag without an entry would turn
             // off.
             EXPECT_TRUE(a.EncodeOption_265MaxCLL);
             EXPECT_EQ(a.EncodeOption_SegmentTime, QStringLiteral("5"));
         }},
        {"GOP size: empty is \"Auto\", the value ends at \"<\"; the multiplier is truncated",
         e("GOPSize", "") + e("GOPAutoMultiplier", "2.9"), nullptr,
         [](const BatchItem& i) {
             // The entry is there but empty, which gives "Auto"; with no entry the first case
             // keeps "250".
             EXPECT_EQ(i.advanced()->EncodeOption_GOPSize, QStringLiteral("Auto"));
             EXPECT_EQ(i.advanced()->EncodeOption_AutoGOPMultiplier, 2);
         }},
        {"an empty timecode start takes the default of a drop-frame type",
         e("TimecodeType", "1") + e("TimeCodeStart", ""), nullptr,
         [](const BatchItem& i) {
             // The semicolon before the frames is the usual mark of drop-frame timecode. Type 1 in
             // the text chooses this form; without a type the next case gets a colon there.
             EXPECT_EQ(i.advanced()->EncodeOption_TimeCodeStart, QStringLiteral("09:57:00;00"));
         }},
        {"an empty timecode start without a type takes the non-drop default", e("TimeCodeStart", ""), nullptr,
         [](const BatchItem& i) {
             EXPECT_EQ(i.advanced()->EncodeOption_TimeCodeStart, QStringLiteral("09:57:00:00"));
         }},
        {"colours taken from the source: the colour keys are not read",
         flag("ColorUseSource", true) + e("VideoColorPrimaries", "7") + e("VideoColorTransfert", "14"),
         [](BatchItem& i) {
             // 1 and 2 differ from the 7 and 14 in the text, and the source is HLG on top, which
             // could change the transfer by the rule of the next case.
             i.advanced()->EncodeOption_ColorPrimaries = 1;
             i.advanced()->EncodeOption_ColorTransfert = 2;
             i.VideoTransferCharacteristics = QStringLiteral("HLG");
         },
         [](const BatchItem& i) {
             EXPECT_TRUE(i.advanced()->EncodeOption_ColorUseSource);
             EXPECT_EQ(i.advanced()->EncodeOption_ColorPrimaries, 1);
             // Still 2: neither the 14 of the text nor the 16 that a default transfer of an HLG
             // source turns into.
             EXPECT_EQ(i.advanced()->EncodeOption_ColorTransfert, 2);
         }},
        {"a default transfer of an HLG source becomes ARIB STD-B67", flag("ColorUseSource", false),
         [](BatchItem& i) { i.VideoTransferCharacteristics = QStringLiteral("arib-std-b67"); },
         [](const BatchItem& i) { EXPECT_EQ(i.advanced()->EncodeOption_ColorTransfert, 16); }},
        {"a chosen transfer of an HLG source stays", e("VideoColorTransfert", "15"),
         [](BatchItem& i) { i.VideoTransferCharacteristics = QStringLiteral("HLG"); },
         [](const BatchItem& i) { EXPECT_EQ(i.advanced()->EncodeOption_ColorTransfert, 15); }},
        {"mastering values are read only when the red primary has a value",
         e("265MasterRX", "") + flag("265MaxCLL", true) + e("265MaxCLLValue", "5"),
         [](BatchItem& i) { i.advanced()->EncodeOption_265MaxCLLValue = 1000; },
         [](const BatchItem& i) {
             // The empty red primary keeps the block closed, so the 5 in the text is not read and
             // 1000 stays. The flag in the text has no effect either: MaxCLL is off although its
             // entry says 1.
             EXPECT_EQ(i.advanced()->EncodeOption_265MaxCLLValue, 1000);
             EXPECT_FALSE(i.advanced()->EncodeOption_265MaxCLL);
         }},
        {"a red primary that is no number still opens the mastering block",
         e("265MasterRX", "a") + e("265MaxFALLValue", "400.9"), nullptr,
         [](const BatchItem& i) {
             // What opens the block is that the value is not empty, not that it is a number: "a"
             // opens it and then reads as 0.
             EXPECT_EQ(i.advanced()->EncodeOption_265MasterRX, 0.0);
             // Has no entry in this text; inside the open block it comes out as 0.
             EXPECT_EQ(i.advanced()->EncodeOption_265MasterLMin, 0.0);
             EXPECT_EQ(i.advanced()->EncodeOption_265MaxFALLValue, 400);
         }},
        {"a tone-mapping path becomes a file", e("265ToneMappingFileX", "/grading/clip one.json"), nullptr,
         [](const BatchItem& i) {
             // The handle is empty when no file was read, so this has to hold before the path is
             // asked for. The blank in the file name must not end the path.
             ASSERT_TRUE(i.advanced()->EncodeOption_265ToneMappingFile);
             EXPECT_EQ(i.advanced()->EncodeOption_265ToneMappingFile->path(), QStringLiteral("/grading/clip one.json"));
         }},
        {"the tone-mapping key alone, or a relative path, is no file",
         QStringLiteral("<key>265ToneMappingFileX</key><false/>\r"),
         [](BatchItem& i) { i.advanced()->EncodeOption_265ToneMappingFile = makeFile(QStringLiteral("/a.json")); },
         [](const BatchItem& i) { EXPECT_FALSE(i.advanced()->EncodeOption_265ToneMappingFile); }},
        {"a relative tone-mapping path is no file", e("265ToneMappingFileX", "clip.json"), nullptr,
         [](const BatchItem& i) { EXPECT_FALSE(i.advanced()->EncodeOption_265ToneMappingFile); }},
        {"keys of the same stem stay apart", e("AudioAACEncoderMethod", "2") + e("AdvancedScalerDither", "1"), nullptr,
         [](const BatchItem& i) {
             // The name of the first entry begins with that of another setting. The 2 belongs to
             // the method alone, and the encoder stays 0.
             EXPECT_EQ(i.advanced()->EncodeOption_AudioAACEncoderMethod, 2);
             EXPECT_EQ(i.advanced()->EncodeOption_AudioAACEncoder, 0);
             EXPECT_EQ(i.advanced()->EncodeOption_ScalerDither, 1);
             // Compared with a new record instead of a written number, so the check follows the
             // record's default if that changes.
             EXPECT_EQ(i.advanced()->EncodeOption_Scaler, newAdvancedObject()->EncodeOption_Scaler);
         }},
    });
}

// Video and audio treat their counts differently. Video entries go into the records the item has,
// with one added when there is none; audio records are replaced by new ones, from index 0 up to
// the count. For audio -1 means no record, while for video it takes away just the first.
TEST(PresetReaderRules, VideoAndAudioCounts)
{
    runCases({
        {"video count -1 removes the first record only", e("VideoStreamsCount", "-1") + e("VideoCodec0", "X"),
         [](BatchItem& i) {
             // A second record with a codec of its own lets the check tell which of the two was
             // removed.
             auto second = std::make_shared<VideoObject>();
             second->codec = QStringLiteral("second");
             i.EncodeVideoStreamsObjects.push_back(second);
         },
         [](const BatchItem& i) {
             ASSERT_EQ(i.EncodeVideoStreamsObjects.size(), 1u);
             // The record left over is the former second one, and the "X" meant for record 0 has
             // not been read into it.
             EXPECT_EQ(i.video()->codec, QStringLiteral("second"));
         }},
        {"no video count: an item without video gets one record, filled from record 0",
         e("VideoCodec0", "H264") + e("CRF0", "23.7") + QStringLiteral("<key>vsync0 2</key><false/>\r"),
         [](BatchItem& i) { i.EncodeVideoStreamsObjects.clear(); },
         [](const BatchItem& i) {
             ASSERT_EQ(i.EncodeVideoStreamsObjects.size(), 1u);
             EXPECT_EQ(i.video()->codec, QStringLiteral("H264"));
             // Text fields and numbers share the entry form; 23.7 loses its fraction and is stored
             // as 23.
             EXPECT_EQ(i.video()->CRF, 23);
             EXPECT_EQ(i.video()->VSync, 2);
             // Has no entry in this text and comes out as -1, not as the 0 that other numbers get.
             EXPECT_EQ(i.video()->QVideo, -1);
         }},
        {"video count -2: a new record with its defaults, no key read",
         e("VideoStreamsCount", "-2") + e("VideoCodec0", "H264"),
         [](BatchItem& i) { i.EncodeVideoStreamsObjects.clear(); },
         [](const BatchItem& i) {
             // A count of -2 still ends with one video record, but VideoCodec0 is skipped, which
             // sets it apart from a missing count, where the same entry is read.
             ASSERT_EQ(i.EncodeVideoStreamsObjects.size(), 1u);
             EXPECT_EQ(i.video()->codec, QString());
         }},
        {"video count 3 into one record fills that record only", e("VideoStreamsCount", "3") + e("VideoCodec1", "X"),
         nullptr, [](const BatchItem& i) { EXPECT_EQ(i.EncodeVideoStreamsObjects.size(), 1u); }},
        {"directly read video keys keep the record's value when missing", e("VideoStreamsCount", "0"),
         [](BatchItem& i) {
             // The count 0 means that record 0 is read, but the text has no entry for these two
             // fields, so their values must outlast a read that does take place.
             i.video()->aspectratio = 3;
             i.video()->fps = QStringLiteral("25");
         },
         [](const BatchItem& i) {
             EXPECT_EQ(i.video()->aspectratio, 3);
             EXPECT_EQ(i.video()->fps, QStringLiteral("25"));
         }},
        {"rotation metadata of the source leaves the preset's rotation choice", flag("MetadataRotate", false),
         [](BatchItem& i) { i.VideoRotateMetadata = QStringLiteral("90"); },
         [](const BatchItem& i) { EXPECT_FALSE(i.general()->EncodeOption_MetadataRotate); }},
        {"a source without audio keeps its audio records", e("AudioStreamsCount", "-1"),
         [](BatchItem& i) { i.AudioStreams.clear(); },
         [](const BatchItem& i) { EXPECT_EQ(i.EncodeAudioStreamsObjects.size(), 1u); }},
        {"audio count -1 removes every record", e("AudioStreamsCount", "-1"), nullptr,
         [](const BatchItem& i) { EXPECT_TRUE(i.EncodeAudioStreamsObjects.empty()); }},
        {"audio count 1.9 gives two new records; 0 means Original; empty language means Default",
         e("AudioStreamsCount", "1.9") + e("SampleRate0", "0") + e("AudioChannels0", "") + e("AudioLanguage0", "")
             + e("SampleRate1", "48000") + e("AudioLanguage1", "English [eng]"),
         [](BatchItem& i) { i.EncodeAudioStreamsObjects[0]->ChannelMapping = 4; },
         [](const BatchItem& i) {
             // 1.9 is cut to 1, the highest index, so records 0 and 1 are made.
             ASSERT_EQ(i.EncodeAudioStreamsObjects.size(), 2u);
             const auto& a0 = *i.EncodeAudioStreamsObjects[0];
             // Empty and zero values are mapped field by field: a rate of "0" becomes "Original"
             // and an empty language "Default", while an empty channel text stays empty.
             EXPECT_EQ(a0.sampelrate, QStringLiteral("Original"));
             EXPECT_EQ(a0.channels, QString());
             EXPECT_EQ(a0.language, QStringLiteral("Default"));
             EXPECT_EQ(a0.ChannelMapping, 0) << "records read from a preset are new";
             EXPECT_EQ(i.EncodeAudioStreamsObjects[1]->sampelrate, QStringLiteral("48000"));
             EXPECT_EQ(i.EncodeAudioStreamsObjects[1]->language, QStringLiteral("English [eng]"));
             // No bitrate entry for record 1 gives the empty text, not a word such as "Original".
             EXPECT_EQ(i.EncodeAudioStreamsObjects[1]->bitrate, QString());
         }},
        {"the external file entry without blank is no file",
         e("AudioStreamsCount", "0") + QStringLiteral("<key>AudioExternalFile0</key><false/>\r"), nullptr,
         [](const BatchItem& i) { EXPECT_FALSE(i.EncodeAudioStreamsObjects[0]->ExternalFile); }},
    });
}

// Shows three ways a group decides what to touch: metadata acts on the counts 0 and 1 only,
// trimming texts are read only when trimming is on, and subtitles have no count and go by the
// records the item already has.
TEST(PresetReaderRules, MetadataTrimmingAndSubtitles)
{
    runCases({
        {"metadata count 0 removes the record", e("MetadataCount", "0"),
         [](BatchItem& i) { i.EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>()); },
         [](const BatchItem& i) { EXPECT_TRUE(i.EncodeMetadataObjects.empty()); }},
        {"metadata count 1 keeps the item's record and reads the comment",
         e("MetadataCount", "1.9") + e("MetadataComment", "from preset") + flag("MetadataCopy", true),
         [](BatchItem& i) {
             // Fills both texts so the check can tell the two outcomes apart: the comment has an
             // entry and is replaced, the title has none.
             auto m = std::make_shared<MetadataObject>();
             m->Comment = QStringLiteral("mine");
             m->Title = QStringLiteral("old");
             i.EncodeMetadataObjects.push_back(m);
         },
         [](const BatchItem& i) {
             ASSERT_EQ(i.EncodeMetadataObjects.size(), 1u);
             EXPECT_EQ(i.metadata()->Comment, QStringLiteral("from preset"));
             // Keeping the record does not keep its texts: a missing title entry empties the old
             // one.
             EXPECT_EQ(i.metadata()->Title, QString());
             EXPECT_TRUE(i.metadata()->Copy);
         }},
        {"metadata count 2 leaves the records alone", e("MetadataCount", "2"), nullptr,
         [](const BatchItem& i) { EXPECT_TRUE(i.EncodeMetadataObjects.empty()); }},
        {"trimming off keeps the item's trimming texts", QStringLiteral("<key>encodeTrimming 0</key><false/>\r"),
         [](BatchItem& i) {
             i.EncodeTrimming = true;
             i.EncodeTrimmingStart = QStringLiteral("00:00:05");
         },
         [](const BatchItem& i) {
             EXPECT_FALSE(i.EncodeTrimming);
             // With trimming off the start and stop entries are not looked at, so a missing one
             // does not empty the text, as it does in the next case.
             EXPECT_EQ(i.EncodeTrimmingStart, QStringLiteral("00:00:05"));
         }},
        {"trimming on replaces the texts, a missing one by the empty text",
         QStringLiteral("<key>encodeTrimming 1</key>\r <false/>\r") + e("EncodeTrimmingStop", "00:00:09"),
         [](BatchItem& i) { i.EncodeTrimmingStart = QStringLiteral("00:00:05"); },
         [](const BatchItem& i) {
             // This entry has a line break and a blank between its key and the false element,
             // which must not keep it from being read.
             EXPECT_TRUE(i.EncodeTrimming);
             EXPECT_EQ(i.EncodeTrimmingStart, QString());
             EXPECT_EQ(i.EncodeTrimmingStop, QStringLiteral("00:00:09"));
         }},
        {"subtitle entries apply by index to the item's own records",
         e("SubtitleCharsetEncoding0", "UTF-8") + flag("SubtitleHardburningScaler1", true)
             + e("SubtitleCharsetEncoding5", "ignored"),
         [](BatchItem& i) {
             // Three records against entries for 0, 1 and 5: record 2 has no entry, and index 5
             // has no record.
             for (int n = 0; n < 3; ++n) {
                 auto s = std::make_shared<SubtitleObject>();
                 s->StreamLangauge = QStringLiteral("kept?");
                 s->Type = QStringLiteral("srt");
                 i.EncodeSubtitleObjects.push_back(s);
             }
         },
         [](const BatchItem& i) {
             // The entry for index 5 adds no record.
             ASSERT_EQ(i.EncodeSubtitleObjects.size(), 3u);
             EXPECT_EQ(i.EncodeSubtitleObjects[0]->CharsetEncoding, QStringLiteral("UTF-8"));
             // The load reaches this record, so its language text, which has no entry, is emptied.
             // Type keeps "srt" through the same load.
             EXPECT_EQ(i.EncodeSubtitleObjects[0]->StreamLangauge, QString());
             EXPECT_EQ(i.EncodeSubtitleObjects[0]->Type, QStringLiteral("srt"));
             EXPECT_TRUE(i.EncodeSubtitleObjects[1]->HardburningScaler);
             EXPECT_FALSE(i.EncodeSubtitleObjects[2]->HardburningScaler);
         }},
    });
}

// The filter chain is built anew from its count, which here is the number of records: 3 gives
// records 0 to 2, where an audio count of 3 would give four.
TEST(PresetReaderRules, FilterKeys)
{
    runCases({
        {"the count makes new records; records without entries get the absent values",
         e("FilterStreamsCount", "3") + e("Filter_filterType0", "Cropping") + e("Filter_CropModulus0", "8"),
         [](BatchItem& i) {
             auto old = std::make_shared<FilterObject>();
             old->Atempo = 150;
             // Puts the same record in all four places, which is enough here: none of them may be
             // left after the load.
             i.EncodeFilterObjects.assign(4, old);
         },
         [](const BatchItem& i) {
             ASSERT_EQ(i.EncodeFilterObjects.size(), 3u);
             EXPECT_EQ(i.EncodeFilterObjects[0]->filterType, QStringLiteral("Cropping"));
             EXPECT_EQ(i.EncodeFilterObjects[0]->CropModulus, 8);
             const auto& f2 = *i.EncodeFilterObjects[2];
             // Neither the 150 of the old chain nor an entry: a missing tempo reads as 0.
             EXPECT_EQ(f2.Atempo, 0);
             EXPECT_EQ(f2.CropModulus, 0) << "read as an integer, absent gives 0";
             EXPECT_TRUE(f2.RotateFlipHorizontal) << "a flag read as off is true when absent";
             EXPECT_FALSE(f2.DrawTextBox);
             EXPECT_EQ(f2.NormalizeRatio, 100) << "fields without a key keep a new record's value";
         }},
        {"a count of 0 or below empties the chain", e("FilterStreamsCount", "-2"),
         [](BatchItem& i) { i.EncodeFilterObjects.push_back(std::make_shared<FilterObject>()); },
         [](const BatchItem& i) { EXPECT_TRUE(i.EncodeFilterObjects.empty()); }},
        {"older crop entries fix the crop mode",
         e("FilterStreamsCount", "2") + e("Filter_CropMode0", "4") + flag("Filter_CropAutoto430", true)
             + e("Filter_CropModulus1", "16") + flag("Filter_CropCustom1", true) + flag("Filter_CropCustom11", true),
         nullptr,
         [](const BatchItem& i) {
             // The text gives mode 4 for this record, but the older flag Filter_CropAutoto43 with
             // index 0 wins and sets mode 2 with square type 1.
             EXPECT_EQ(i.EncodeFilterObjects[0]->CropMode, 2);
             EXPECT_EQ(i.EncodeFilterObjects[0]->CropSquareType, 1);
             EXPECT_EQ(i.EncodeFilterObjects[1]->CropMode, 4);
             // The older custom entries win over the plain one here too: the modulus ends as 1
             // although the text says 16.
             EXPECT_EQ(i.EncodeFilterObjects[1]->CropModulus, 1);
             // The older flag shows up as the mode only; the field CropCustom stays off although
             // Filter_CropCustom1 is written with 1.
             EXPECT_FALSE(i.EncodeFilterObjects[1]->CropCustom);
         }},
        {"a flag read as off is false only for the value 0 (not \"00\"), in any letter case",
         e("FilterStreamsCount", "1") + QStringLiteral("<key>FILTERKERNDEINTMAP0 0</key><false/>\r")
             + e("FilterVignetteDither0", "00") + flag("FilterDelogoShow0", true),
         nullptr,
         [](const BatchItem& i) {
             EXPECT_FALSE(i.EncodeFilterObjects[0]->Kerndeintmap);
             // The value is compared as text, so "00" is not "0" and leaves the flag on, though
             // both are zero as numbers.
             EXPECT_TRUE(i.EncodeFilterObjects[0]->VignetteDither);
             EXPECT_TRUE(i.EncodeFilterObjects[0]->DelogoShow);
         }},
        {"the LUT mode is read only with a LUT file; colours come whole",
         e("FilterStreamsCount", "2") + e("LUT3DMode0", "3") + e("LUT3DFile1", "/luts/film.cube") + e("LUT3DMode1", "2")
             + e("filterdrawTextShadowcolorRed1", "10") + e("filterdrawTextShadowcolorGreen1", "20")
             + e("filterdrawTextShadowcolorBlue1", "300"),
         nullptr,
         [](const BatchItem& i) {
             // Record 0 has a mode of 3 but no file entry, so the mode is not taken over. Record 1
             // has both and gets its 2.
             EXPECT_EQ(i.EncodeFilterObjects[0]->LUT3DMode, 0);
             EXPECT_FALSE(i.EncodeFilterObjects[0]->LUT3DFile);
             ASSERT_TRUE(i.EncodeFilterObjects[1]->LUT3DFile);
             EXPECT_EQ(i.EncodeFilterObjects[1]->LUT3DFile->path(), QStringLiteral("/luts/film.cube"));
             EXPECT_EQ(i.EncodeFilterObjects[1]->LUT3DMode, 2);
             // The three parts come from entries of their own and form one colour; the blue of 300
             // is limited to 255.
             EXPECT_EQ(i.EncodeFilterObjects[1]->DrawTextShadowColor, Color::fromRgb(10, 20, 255));
         }},
        {"watermark, curves and weights paths become files, up to \"<\"",
         e("FilterStreamsCount", "1") + e("FilterWatermarkFile0", "/logos/logo.png")
             + e("FilterCurvesASVFile0", "/curves/warm.acv") + e("NnediWeightsFile0", "/w/nnedi3_weights.bin"),
         nullptr,
         [](const BatchItem& i) {
             const auto& f = *i.EncodeFilterObjects[0];
             // Checks the three handles together before the first path is read, since a missing
             // file leaves its handle empty.
             ASSERT_TRUE(f.WatermarkFile && f.CurvesASVFile && f.NnediWeightsFile);
             EXPECT_EQ(f.WatermarkFile->path(), QStringLiteral("/logos/logo.png"));
             EXPECT_EQ(f.CurvesASVFile->path(), QStringLiteral("/curves/warm.acv"));
             EXPECT_EQ(f.NnediWeightsFile->path(), QStringLiteral("/w/nnedi3_weights.bin"));
         }},
    });
}

} // namespace
} // namespace kestrova::test
