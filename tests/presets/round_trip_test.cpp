// Every setting that a preset carries survives a save and a load, and every
// field of the records is either carried by a key or named as left out.

#include "left_out_fields.h"
#include "preset_test_support.h"
#include "records/filter_record.h"
#include "records/metadata_record.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "presets/preset_tables.h"

#include <QRegularExpression>

#include <set>

namespace kestrova::test {
namespace {

template <class R>
QStringList keyedFields(const std::vector<presets::KeyRow<R>>& rows)
{
    QStringList names;
    for (const auto& row : rows)
        names << QString::fromLatin1(row.field);
    return names;
}

// Every field of a record stands either in its key table or in the list of
// fields without a key, never in both; and no key is written twice.
template <class R>
void expectTableCoversRecord(const std::vector<presets::KeyRow<R>>& rows, const QStringList& withoutKey,
                             const QStringList& alsoKeyed = {})
{
    const QStringList keyed = keyedFields(rows) + alsoKeyed;
    for (const QString& field : fieldNames(R())) {
        const bool inTable = keyed.contains(field);
        const bool listed = withoutKey.contains(field);
        EXPECT_TRUE(inTable != listed) << field.toStdString() << (inTable ? " is keyed and listed" : " has no key");
    }
    for (const QString& name : withoutKey)
        EXPECT_TRUE(fieldNames(R()).contains(name)) << "no field " << name.toStdString();
    std::set<QString> keys;
    for (const auto& row : rows)
        EXPECT_TRUE(keys.insert(row.key.toLower()).second) << "key twice: " << row.key.toStdString();
}

// No key of a table of indexed records is another key followed by digits:
// with the record index after it, the two would name the same entry.
template <class R>
void expectNoKeyHidesAnother(const std::vector<presets::KeyRow<R>>& rows)
{
    std::set<QString> keys;
    for (const auto& row : rows)
        keys.insert(row.key.toLower());
    for (const QString& key : keys) {
        for (qsizetype end = key.size(); end > 0 && key.at(end - 1).isDigit(); --end)
            EXPECT_FALSE(keys.count(key.left(end - 1)))
                << key.toStdString() << " and " << key.left(end - 1).toStdString();
    }
}

TEST(PresetKeyTables, EveryFieldIsKeyedOrListedAsLeftOut)
{
    EXPECT_EQ(presets::advancedKeyRows().size(), 342u);
    expectTableCoversRecord(presets::advancedKeyRows(), advancedFieldsWithoutKey());
    EXPECT_EQ(presets::videoKeyRows().size(), 19u);
    expectTableCoversRecord(presets::videoKeyRows(), videoFieldsWithoutKey());
    EXPECT_EQ(presets::audioKeyRows().size(), 13u);
    expectTableCoversRecord(presets::audioKeyRows(), audioFieldsWithoutKey());
    expectNoKeyHidesAnother(presets::audioKeyRows());

    // The filter table: 450 written rows and the two older crop entries
    // that are only read; the crop flags come back as the crop mode.
    size_t written = 0;
    for (const auto& row : presets::filterKeyRows())
        written += row.readOnly ? 0 : 1;
    EXPECT_EQ(written, 450u);
    expectTableCoversRecord(presets::filterKeyRows(), filterFieldsWithoutKey(),
                            {QStringLiteral("CropAutoto196"), QStringLiteral("CropAutoto43")});
    expectNoKeyHidesAnother(presets::filterKeyRows());

    // Each field left out says why.
    for (const auto* list : {&presets::generalFieldsNotKept(), &presets::videoFieldsNotKept(),
                             &presets::audioFieldsNotKept(), &presets::filterFieldsNotKept()}) {
        for (const presets::FieldNotKept& f : *list)
            EXPECT_GT(qstrlen(f.reason), 10u) << f.field;
    }
    for (const QString& name : generalFieldsWithoutKey())
        EXPECT_TRUE(fieldNames(GeneralObject()).contains(name)) << name.toStdString();
}

class PresetRoundTrip : public PresetTest {
protected:
    QTemporaryDir files; // paths of external files; the files need not exist
};

TEST_F(PresetRoundTrip, EveryCarriedFieldComesBackAfterSaveAndLoad)
{
    ASSERT_TRUE(files.isValid());
    const QString name = presetName(QStringLiteral("round trip"));

    // The source item: every field of every record at a value of its own.
    auto source = importedItem(1, 3, 2);
    setDistinctValues(*source, 1, files.path());
    source->EncodePresetName = name; // as the save button sets it
    setDistinctValues(*source->general(), 2, files.path());
    setDistinctValues(*source->advanced(), 3, files.path());
    // With the colours taken from the source the colour keys are not read
    // (a test of its own covers that rule).
    source->advanced()->EncodeOption_ColorUseSource = false;
    setDistinctValues(*source->video(), 4, files.path());
    for (size_t i = 0; i < source->EncodeAudioStreamsObjects.size(); ++i)
        setDistinctValues(*source->EncodeAudioStreamsObjects[i], 10 + int(i), files.path());
    for (size_t i = 0; i < source->EncodeSubtitleObjects.size(); ++i)
        setDistinctValues(*source->EncodeSubtitleObjects[i], 20 + int(i), files.path());
    source->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    setDistinctValues(*source->metadata(), 30, files.path());
    source->EncodeTrimming = true;
    // A chain of several kinds, every parameter set.
    const std::pair<const char*, const char*> kinds[] = {
        {"Video", "Cropping"}, {"Video", "Draw Text"}, {"Audio", "Audio Tempo"}, {"Video", "3D LUT"}};
    int seed = 40;
    for (const auto& [kind, type] : kinds) {
        auto f = std::make_shared<FilterObject>();
        setDistinctValues(*f, seed++, files.path());
        f->filterKind = QString::fromLatin1(kind);
        f->filterType = QString::fromLatin1(type);
        f->CropCustom = false; // when set it comes back as crop mode 4, modulus 1
        source->EncodeFilterObjects.push_back(f);
    }
    BatchItems.append(source);
    ASSERT_TRUE(SavePreset(name, source));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // A fresh item as the import leaves it, with subtitle records of its own.
    auto fresh = importedItem(0, 1, 2);
    select(fresh);
    ASSERT_TRUE(LoadPreset(*selectedItem(), name, 0));

    // Item level.
    for (const auto field :
         {&BatchItem::EncodePreset, &BatchItem::EncodePresetName, &BatchItem::EncodeContainer,
          &BatchItem::EncodeFileExtension, &BatchItem::EncodeTrimmingStart, &BatchItem::EncodeTrimmingStop,
          &BatchItem::EncodeTrimmingLength, &BatchItem::EncodeTrimmingStartFrame, &BatchItem::EncodeTrimmingStopFrame})
        EXPECT_EQ((*fresh).*field, (*source).*field);
    EXPECT_EQ(fresh->EncodePresetName, name);
    EXPECT_EQ(fresh->EncodeAudioSyncType, source->EncodeAudioSyncType);
    EXPECT_EQ(fresh->EncodeAudioNormalisation, source->EncodeAudioNormalisation);
    EXPECT_EQ(fresh->EncodeAudioNormalisationTreshold, source->EncodeAudioNormalisationTreshold);
    EXPECT_EQ(fresh->EncodeAudioSplitChannels, source->EncodeAudioSplitChannels);
    EXPECT_TRUE(fresh->EncodeTrimming);
    // The places in the presets menu are never carried: fixed values.
    EXPECT_EQ(fresh->EncodePresetMenuCheckedNumber, -1);
    EXPECT_EQ(fresh->EncodePresetSubCheckedNumber1, -1);
    EXPECT_EQ(fresh->EncodePresetSubCheckedNumber2, -1);
    EXPECT_EQ(fresh->EncodePresetSubCheckedNumber3, 0);

    // Records, field by field.
    EXPECT_EQ(differingFields(*source->general(), *fresh->general(), generalFieldsWithoutKey()), QStringList());
    EXPECT_EQ(differingFields(*source->advanced(), *fresh->advanced(), advancedFieldsWithoutKey()), QStringList());
    ASSERT_EQ(fresh->EncodeVideoStreamsObjects.size(), 1u);
    EXPECT_EQ(differingFields(*source->video(), *fresh->video(), videoFieldsWithoutKey()), QStringList());
    ASSERT_EQ(fresh->EncodeAudioStreamsObjects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(differingFields(*source->EncodeAudioStreamsObjects[i], *fresh->EncodeAudioStreamsObjects[i],
                                  audioFieldsWithoutKey()),
                  QStringList())
            << "audio record " << i;
        ASSERT_TRUE(fresh->EncodeAudioStreamsObjects[i]->ExternalFile);
    }
    ASSERT_EQ(fresh->EncodeMetadataObjects.size(), 1u);
    EXPECT_EQ(differingFields(*source->metadata(), *fresh->metadata(), metadataFieldsNotRead()), QStringList());
    EXPECT_EQ(fresh->metadata()->Comment, source->metadata()->Comment);
    ASSERT_EQ(fresh->EncodeSubtitleObjects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        QStringList notCarried = fieldNames(SubtitleObject());
        for (const QString& carried : subtitleFieldsCarried())
            notCarried.removeAll(carried);
        EXPECT_EQ(differingFields(*source->EncodeSubtitleObjects[i], *fresh->EncodeSubtitleObjects[i], notCarried),
                  QStringList())
            << "subtitle record " << i;
    }
    ASSERT_EQ(fresh->EncodeFilterObjects.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(differingFields(*source->EncodeFilterObjects[i], *fresh->EncodeFilterObjects[i],
                                  filterFieldsWithoutKey() + filterFieldsReadIntoCropMode()),
                  QStringList())
            << "filter record " << i;
}

// Values that the format writes or reads in a form of its own come back in
// that form.
TEST_F(PresetRoundTrip, NormalisedValuesComeBackInTheirFixedForms)
{
    auto source = importedItem(1, 1);
    source->video()->resolution = QStringLiteral("oRiGiNaL");
    source->video()->fps = QStringLiteral("original");
    source->video()->PixelFormat = QStringLiteral("ORIGINAL");
    source->video()->QVideo = -1;
    auto& audio = *source->EncodeAudioStreamsObjects[0];
    audio.sampelrate = QString(); // empty and "Original" travel as "0"
    audio.channels = QStringLiteral("original");
    audio.language = QString();   // an empty language reads as "Default"
    audio.ExternalFile = nullptr; // the key alone, read as no file
    auto& a = *source->advanced();
    a.EncodeOption_264Partitions = QString(); // "Default"
    a.EncodeOption_GOPSize = QString();       // "Auto"
    a.EncodeOption_TimeCodeStart = QString(); // the timecode type's default
    a.EncodeOption_TimecodeType = 2;
    a.EncodeOption_PsyTrellis = 0.15;
    a.EncodeOption_265MasterLMin = 0.0001;
    a.EncodeOption_Chromaoffset = -4;

    auto fresh = importedItem(1, 1);
    applyPresetText(buildPresetText(*source), *fresh);

    EXPECT_EQ(fresh->video()->resolution, QStringLiteral("Original"));
    EXPECT_EQ(fresh->video()->fps, QStringLiteral("Original"));
    EXPECT_EQ(fresh->video()->PixelFormat, QStringLiteral("Original"));
    EXPECT_EQ(fresh->video()->QVideo, -1);
    const auto& back = *fresh->EncodeAudioStreamsObjects[0];
    EXPECT_EQ(back.sampelrate, QStringLiteral("Original"));
    EXPECT_EQ(back.channels, QStringLiteral("Original"));
    EXPECT_EQ(back.language, QStringLiteral("Default"));
    EXPECT_FALSE(back.ExternalFile);
    const auto& b = *fresh->advanced();
    EXPECT_EQ(b.EncodeOption_264Partitions, QStringLiteral("Default"));
    EXPECT_EQ(b.EncodeOption_GOPSize, QStringLiteral("Auto"));
    EXPECT_EQ(b.EncodeOption_TimeCodeStart, QStringLiteral("09:57:00;00"));
    EXPECT_EQ(b.EncodeOption_PsyTrellis, 0.15);
    EXPECT_EQ(b.EncodeOption_265MasterLMin, 0.0001);
    EXPECT_EQ(b.EncodeOption_Chromaoffset, -4);
}

// A preset written before a key existed leaves that field as a new record
// has it: a loudness filter of an older preset keeps the filter's own target
// level, not 0; the same filter saved now comes back in two passes.
TEST_F(PresetRoundTrip, KeysAnOlderPresetLacksKeepTheRecordsValues)
{
    auto source = importedItem(1, 1, 0);
    auto loudness = std::make_shared<FilterObject>();
    loudness->filterKind = QStringLiteral("Audio");
    loudness->filterType = QStringLiteral("Loudness Normalization");
    loudness->LoudNormMode = 1;
    loudness->LoudNormI = 120;
    source->EncodeFilterObjects.push_back(loudness);
    BatchItems.append(source);
    const QString text = buildPresetText(*source);
    ASSERT_TRUE(text.contains(QStringLiteral("<key>LoudNormMode0 1</key>"))) << "kept by the preset";

    auto fresh = importedItem(1, 1, 0);
    select(fresh);
    applyPresetText(text, *fresh);
    ASSERT_EQ(fresh->EncodeFilterObjects.size(), 1u);
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->LoudNormMode, 1);
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->LoudNormI, 120);

    QString older = text;
    older.remove(QRegularExpression(QStringLiteral("<key>LoudNorm[^<]*</key><false/>\r")));
    ASSERT_FALSE(older.contains(QStringLiteral("LoudNorm")));
    applyPresetText(older, *fresh);
    ASSERT_EQ(fresh->EncodeFilterObjects.size(), 1u);
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->LoudNormMode, FilterObject().LoudNormMode);
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->LoudNormI, 160);
}

} // namespace
} // namespace kestrova::test
