// Initial values of every record class. The expected non-zero values are the
// lists written out in the record definitions' prose; everything else must be
// at its type's zero.

#include "records/records.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

using namespace kestrova;

namespace {

using Expected = std::variant<qint64, bool, double, QString, quint32>;

// Tally of one record's fields by their C++ type. `other` takes whatever type countTypes does not
// name, so a field of a new kind shows up there instead of being lost.
struct TypeCounts {
    // The zero initialisers are needed: countTypes makes its tally without braces and only ever
    // increments it.
    int integers = 0, booleans = 0, doubles = 0, strings = 0, colors = 0, files = 0, other = 0;
};

// Counts by walking a new record with visitFields. Only the types matter here; names and values
// are ignored, so the record just has to be default-constructible.
template <class Record>
TypeCounts countTypes()
{
    TypeCounts c;
    Record r;
    // The generic lambda is instantiated once for each field type, and `if constexpr` leaves one
    // increment in each instance. The tally is captured by reference because the lambda writes to
    // it.
    r.visitFields([&c](const char*, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        // The match is on the exact type, after const and the reference are stripped. A field
        // declared as plain int would land in `other`, not in `integers`.
        if constexpr (std::is_same_v<T, qint64>)
            ++c.integers;
        else if constexpr (std::is_same_v<T, bool>)
            ++c.booleans;
        else if constexpr (std::is_same_v<T, double>)
            ++c.doubles;
        else if constexpr (std::is_same_v<T, QString>)
            ++c.strings;
        else if constexpr (std::is_same_v<T, Color>)
            ++c.colors;
        else if constexpr (std::is_same_v<T, File>)
            ++c.files;
        else
            ++c.other;
    });
    return c;
}

// Checks every field of a new record: listed ones against their value, the
// rest against the zero of their type. Also checks that every listed name is
// a field.
template <class Record>
void expectInitialValues(const std::map<std::string, Expected>& listed)
{
    // Without braces a scalar field that has no initialiser of its own is not zeroed, so the
    // checks below rest on what the record itself sets. Record{} could zero such a field and hide
    // the difference.
    Record r;
    // Gathers the visited names, so that the loop after the walk can find listed names that no
    // field carries.
    std::set<std::string> seen;
    r.visitFields([&](const char* name, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        seen.insert(name);
        const auto it = listed.find(name);
        SCOPED_TRACE(name);
        if constexpr (std::is_same_v<T, qint64>) {
            // std::get throws std::bad_variant_access if the list gives the value in another
            // alternative than the field's type. A qint64 field therefore has to be listed as
            // qint64(16), not as a string or a double.
            EXPECT_EQ(value, it == listed.end() ? 0 : std::get<qint64>(it->second));
        } else if constexpr (std::is_same_v<T, bool>) {
            EXPECT_EQ(value, it == listed.end() ? false : std::get<bool>(it->second));
        } else if constexpr (std::is_same_v<T, double>) {
            EXPECT_DOUBLE_EQ(value, it == listed.end() ? 0.0 : std::get<double>(it->second));
        } else if constexpr (std::is_same_v<T, QString>) {
            // QString compares a null and an empty string as equal, so an unlisted text field
            // passes with either.
            EXPECT_EQ(value, it == listed.end() ? QString() : std::get<QString>(it->second));
        } else if constexpr (std::is_same_v<T, Color>) {
            // Colours are listed as the plain quint32 that rgb() returns; an unlisted one must
            // give 0.
            EXPECT_EQ(value.rgb(), it == listed.end() ? 0u : std::get<quint32>(it->second));
        } else if constexpr (std::is_same_v<T, File>) {
            EXPECT_EQ(value, nullptr);
            // Expected has no alternative for a file, so a file field can only be null. Listing
            // one fails here.
            EXPECT_EQ(it, listed.end());
        } else if constexpr (std::is_same_v<T, Picture> || std::is_same_v<T, CompactPicture>) {
            EXPECT_TRUE(value.isNull());
        } else {
            // arrays are empty, object references none
            if constexpr (requires { value.empty(); })
                EXPECT_TRUE(value.empty());
            else {
                // Whatever has no empty() is compared with nullptr. A field type that supports
                // neither stops the build here and needs a branch of its own above.
                EXPECT_EQ(value, nullptr);
            }
        }
    });
    // A misspelt name whose real field starts at zero, as checkCropReset does, would otherwise
    // pass: the field is checked as unlisted and the entry is never looked up.
    for (const auto& [name, _] : listed)
        EXPECT_TRUE(seen.count(name)) << name << " is not a field";
}

// Makes the QString alternative of Expected explicit in the lists below.
QString s(const char* t)
{
    return QString::fromUtf8(t);
}

} // namespace

// A field added to or removed from a record changes its total here and, for the seven records in
// the table, one column of its row. BatchItem and ChaptersObject have only their totals pinned.
TEST(RecordDefaults, FieldCountsAndKinds)
{
    EXPECT_EQ(BatchItem::fieldCount, 100);
    EXPECT_EQ(VideoObject::fieldCount, 21);
    EXPECT_EQ(AudioObject::fieldCount, 16);
    EXPECT_EQ(SubtitleObject::fieldCount, 28);
    EXPECT_EQ(MetadataObject::fieldCount, 18);
    EXPECT_EQ(ChaptersObject::fieldCount, 5);
    EXPECT_EQ(GeneralObject::fieldCount, 20);
    EXPECT_EQ(FilterObject::fieldCount, 447);
    EXPECT_EQ(AdvancedObject::fieldCount, 342);

    // The columns run strings, integers, booleans, colours, files, doubles, which is not the
    // member order of TypeCounts. Keep to this order when editing a row.
    struct Row {
        const char* cls;
        TypeCounts got;
        int str, integer, boolean, color, file, dbl;
    };
    // Each row adds up to the fieldCount above: VideoObject has 10 + 8 + 3 = 21, FilterObject 51 +
    // 316 + 60 + 4 + 12 + 4 = 447.
    const Row rows[] = {
        {"VideoObject", countTypes<VideoObject>(), 10, 8, 3, 0, 0, 0},
        {"AudioObject", countTypes<AudioObject>(), 11, 2, 2, 0, 1, 0},
        {"SubtitleObject", countTypes<SubtitleObject>(), 8, 5, 11, 2, 2, 0},
        {"MetadataObject", countTypes<MetadataObject>(), 15, 0, 3, 0, 0, 0},
        {"GeneralObject", countTypes<GeneralObject>(), 7, 2, 11, 0, 0, 0},
        {"AdvancedObject", countTypes<AdvancedObject>(), 21, 152, 153, 0, 1, 15},
        {"FilterObject", countTypes<FilterObject>(), 51, 316, 60, 4, 12, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cls);
        EXPECT_EQ(r.got.strings, r.str);
        EXPECT_EQ(r.got.integers, r.integer);
        EXPECT_EQ(r.got.booleans, r.boolean);
        EXPECT_EQ(r.got.colors, r.color);
        EXPECT_EQ(r.got.files, r.file);
        EXPECT_EQ(r.got.doubles, r.dbl);
        // These records hold nothing but the six counted types, so an array, picture or object
        // reference added to one of them fails here.
        EXPECT_EQ(r.got.other, 0);
    }
}

// Some names are shared by two records with different types, so code written for one record's
// field cannot be carried over to the other's unchanged.
TEST(RecordDefaults, SameNameWithTwoTypes)
{
    static_assert(std::is_same_v<decltype(AudioObject::streamID), qint64>);
    static_assert(std::is_same_v<decltype(VideoObject::streamID), QString>);
    static_assert(std::is_same_v<decltype(AudioObject::bitrate), QString>);
    static_assert(std::is_same_v<decltype(VideoObject::bitrate), qint64>);
    static_assert(std::is_same_v<decltype(AudioObject::ExternalFile), File>);
    static_assert(std::is_same_v<decltype(FilterObject::watermarkXOffset), QString>);
    // The checks above are made by the compiler: a changed type stops the build, and nothing is
    // left to test at run time.
    SUCCEED();
}

TEST(RecordDefaults, StreamAndOptionRecords)
{
    // An empty list, as for AudioObject below, is still a full check: every field must be at its
    // type's zero.
    expectInitialValues<VideoObject>({{"QVideo", qint64(-1)}});
    expectInitialValues<AudioObject>({});
    // HardburnForceSize is text although it holds a number, hence s("20"). The outline colour is
    // listed at 0, which compares like an unlisted field but also pins its name.
    expectInitialValues<SubtitleObject>({
        {"ExternalSubtitleCharEncoding", s("Auto")},
        {"HardburnForceColor", quint32(16777215)},
        {"HardburnForceOutlineColor", quint32(0)},
        {"HardburnForceSize", s("20")},
        {"HardburnForceTransparency", qint64(150)},
    });
    expectInitialValues<MetadataObject>({});
    expectInitialValues<ChaptersObject>({});
    expectInitialValues<GeneralObject>({});
}

TEST(RecordDefaults, BatchItem)
{
    expectInitialValues<BatchItem>({
        {"checkCropModulus", qint64(16)},
        {"checkCropReset", qint64(0)},
        {"checkCropThreshold", qint64(36)},
    });
    // A new item has no general or video record behind these accessors, so code that takes them
    // from a bare item must be ready for nullptr.
    BatchItem item;
    EXPECT_EQ(item.status, StatusIdle);
    EXPECT_EQ(item.general(), nullptr);
    EXPECT_EQ(item.video(), nullptr);
}

// Names must match what visitFields reports, letter case included. The watermark offsets are text,
// while the other numbers here are qint64.
TEST(RecordDefaults, FilterRecord)
{
    expectInitialValues<FilterObject>({
        {"watermarkXOffset", s("10")},    {"watermarkYOffset", s("10")},
        {"CropModulus", qint64(16)},      {"NLMeansDenoising", qint64(1)},
        {"NLMeansPatchsize", qint64(7)},  {"NLMeansResearchsize", qint64(15)},
        {"NormalizeRatio", qint64(100)},  {"NormalizeStrength", qint64(100)},
        {"LoudNormTP", qint64(15)},       {"LoudNormI", qint64(160)},
        {"LoudNormLinear", true},         {"LoudNormLRA", qint64(110)},
        {"ADeclickWindow", qint64(55)},   {"ADeclickArorder", qint64(2)},
        {"ADeclickBurst", qint64(2)},     {"ADeclickOverlap", qint64(75)},
        {"ADeclickThreshold", qint64(2)}, {"aExciterAmount", qint64(1)},
        {"aExciterBlend", qint64(10)},    {"aExciterCeil", qint64(1000)},
        {"aExciterDrive", qint64(85)},    {"aExciterFreq", qint64(750)},
        {"aExciterLevelin", qint64(1)},   {"aExciterLevelOut", qint64(1)},
        {"mpdecimateFrac", qint64(33)},   {"mpdecimateHi", qint64(768)},
        {"mpdecimateLo", qint64(320)},    {"mpdecimatePTS", true},
        {"bm3dBlock", qint64(4)},         {"bm3dBstep", qint64(4)},
        {"bm3dGroup", qint64(1)},         {"bm3dHdthr", qint64(1)},
        {"bm3dMstep", qint64(1)},         {"bm3dRange", qint64(9)},
        {"bm3dSigma", qint64(1)},         {"bm3dThmse", qint64(1)},
        {"v360Interp", qint64(1)},        {"DrawTextScrollSpeed", qint64(50)},
    });
}

// The mastering values are doubles and need a decimal point, as in 1000.0, while the MaxCLL and
// MaxFALL values beside them are qint64. EncodeOption_SegmentTime is text.
TEST(RecordDefaults, AdvancedRecord)
{
    expectInitialValues<AdvancedObject>({
        {"EncodeOption_SegmentTime", s("5")},
        {"EncodeOption_AutoGOPMultiplier", qint64(1)},
        {"EncodeOption_265AQMode", qint64(1)},
        {"EncodeOption_265RDO", qint64(3)},
        {"EncodeOption_265BframePlacement", qint64(2)},
        {"EncodeOption_HWAsyncDepth", qint64(3)},
        {"EncodeOption_HWTier", qint64(3)},
        {"EncodeOption_265MasterGX", 0.265},
        {"EncodeOption_265MasterGY", 0.69},
        {"EncodeOption_265MasterBX", 0.15},
        {"EncodeOption_265MasterBY", 0.06},
        {"EncodeOption_265MasterRX", 0.68},
        {"EncodeOption_265MasterRY", 0.32},
        {"EncodeOption_265MasterWPX", 0.3127},
        {"EncodeOption_265MasterWPY", 0.329},
        {"EncodeOption_265MasterLMax", 1000.0},
        {"EncodeOption_265MasterLMin", 0.0001},
        {"EncodeOption_265MaxCLLValue", qint64(1000)},
        {"EncodeOption_265MaxFALLValue", qint64(400)},
        {"EncodeOption_AudioAC3ChannelCoupling", true},
        {"EncodeOption_AudioFLACCompLvl", qint64(5)},
        {"EncodeOption_AudioMP3BitReservoir", true},
        {"EncodeOption_VP8CpuUsed", qint64(1)},
        {"EncodeOption_HAPChunks", qint64(1)},
        {"EncodeOption_AudioOpusEncoder", qint64(1)},
        {"EncodeOption_AV1Encoder", qint64(1)},
        {"EncodeOptionAV1cpuused", qint64(4)},
        {"EncodeOptionAV1DenoiseBlockSize", qint64(5)},
        {"EncodeOptionAV1DenoiseLevel", qint64(100)},
        {"EncodeOptionAV1HieLevel", qint64(1)},
        {"EncodeOptionAV1LADepth", qint64(-1)},
        {"EncodeOptionAV1Preset", qint64(10)},
        {"EncodeOption_QSVPreset", qint64(3)},
        {"EncodeOption_HWAMFTier", qint64(1)},
        {"EncodeOption_CreateDashManifest", true},
        {"EncodeOption_DashMinTime", s("Default")},
        {"EncodeOption_DashRemoveFiles", true},
    });
}

TEST(RecordDefaults, DeclarationOrderEnds)
{
    // The visitor walks the declaration order: spot-check both ends of the
    // longest tables and the misspelt names other code relies on.
    auto firstAndLast = [](auto record) {
        std::vector<std::string> names;
        // The names are copied into strings in visiting order, so the pair returned does not
        // depend on the record. front() and back() need at least one field.
        record.visitFields([&](const char* n, const auto&) { names.emplace_back(n); });
        return std::make_pair(names.front(), names.back());
    };
    EXPECT_EQ(firstAndLast(FilterObject{}), std::make_pair(std::string("Atempo"), std::string("DrawTextScrolling")));
    EXPECT_EQ(firstAndLast(BatchItem{}),
              std::make_pair(std::string("AudioBitrate"), std::string("VideoRotateMetadata")));
    EXPECT_EQ(firstAndLast(AdvancedObject{}).second, "EncodeOption_InputTSScale");
    // The assignments from here on are checked by compiling: they hold the spelling of each name
    // and a type that accepts the value. No expectation reads them back.
    [[maybe_unused]] AudioObject a;
    a.sampelrate = QStringLiteral("48000Hz");
    a.EncodeAudioSaveSeperate = true;
    [[maybe_unused]] SubtitleObject st;
    st.StreamLangauge = QStringLiteral("English [eng]");
    [[maybe_unused]] BatchItem b;
    b.EncodePresetLoadMethode = 1;
    b.EncodeAudioNormalisationTreshold = 3;
    [[maybe_unused]] FilterObject f;
    f.DeTelecinePatern = QStringLiteral("23");
}

// An item's serial names it alone: a copy is a new item with its own, and
// assigning one item's values to another keeps the target's.
TEST(RecordDefaults, ItemSerialIsNotCopied)
{
    BatchItem a;
    BatchItem b;
    EXPECT_NE(a.serial.value(), b.serial.value());
    const BatchItem copy = a;
    EXPECT_NE(copy.serial.value(), a.serial.value());
    // The number is kept as a plain value before the assignment, so the check below compares
    // against what b had then, not against b itself.
    const quint64 before = b.serial.value();
    b = a;
    EXPECT_EQ(b.serial.value(), before);
}
