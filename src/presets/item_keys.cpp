// The item-level key groups of a preset: general and muxer options,
// metadata, trimming and subtitles. Their key names follow no rule from the
// field names, so each entry is spelt here.

#include "presets/preset_sections.h"

#include "prefs/key_lines.h"
#include "presets/preset_format.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/metadata_record.h"
#include "records/subtitle_record.h"

namespace kestrova {

using namespace presets;

namespace {

// The general settings are the first element of a list, and further elements are not looked at.
// The writers use this const form, the reader the one below.
const GeneralObject& generalOf(const BatchItem& item)
{
    return requireObject(elementAt(item.EncodeGeneralObject, 0, "item without general settings"),
                         "item without general settings");
}

GeneralObject& generalOf(BatchItem& item)
{
    return requireObject(elementAt(item.EncodeGeneralObject, 0, "item without general settings"),
                         "item without general settings");
}

// A flag's state is part of the key text, not a value after it, which is why flagValue looks for
// the name followed by 1. The index stays empty for entries that exist once per item; the subtitle
// writer passes the record's position.
QString flagLine(bool value, const char* name, const QString& index = QString())
{
    return MakeBooleanKeyLine(value, QString::fromLatin1(name), index);
}

// The blank added to the name marks where it ends. Without it, a search for EncodePreset could
// stop at EncodePresetName, and MetadataCopy at MetadataCopyright.
QString textValue(QStringView text, const char* name)
{
    return GetKeyValue(text, QString(QString::fromLatin1(name) + QLatin1Char(' ')));
}

// Numbers are stored as text like any other value, so this is textValue followed by the conversion
// to an integer.
qint64 numberValue(QStringView text, const char* name)
{
    return valueInteger(textValue(text, name));
}

// An entry that says 0 and an entry that is absent both give false; the reader cannot tell them
// apart.
bool flagValue(QStringView text, const char* name)
{
    return TextHasKey(text, QString(QString::fromLatin1(name) + QStringLiteral(" 1")));
}

// The metadata texts in file order.
struct MetadataText {
    const char* key;
    // A pointer to the member lets the writer and the reader share one table, so a key and its
    // field are paired in a single place.
    QString MetadataObject::*field;
    // Looked at by the reader alone. A row with false here would still be written, but its field
    // would keep what the record held before.
    bool read;
};

// The order of the rows is the order of the written entries. The reader searches by name, so a new
// row affects the layout of the text but not the reading of the others.
const MetadataText kMetadataTexts[] = {
    {"MetadataTitle", &MetadataObject::Title, true},
    {"MetadataAlbum", &MetadataObject::Album, true},
    {"MetadataAuthor", &MetadataObject::Author, true},
    {"MetadataComment", &MetadataObject::Comment, true},
    {"MetadataComposer", &MetadataObject::Composer, true},
    {"MetadataCopyright", &MetadataObject::Copyright, true},
    {"MetadataDate", &MetadataObject::Date, true},
    {"MetadataDescription", &MetadataObject::Description, true},
    {"MetadataEpisodeID", &MetadataObject::EpisodeID, true},
    {"MetadataGenre", &MetadataObject::Genre, true},
    {"MetadataLanguage", &MetadataObject::Language, true},
    {"MetadataServiceName", &MetadataObject::ServiceName, true},
    {"MetadataServiceProvider", &MetadataObject::ServiceProvider, true},
    {"MetadataShow", &MetadataObject::Show, true},
    {"MetadataTracknumber", &MetadataObject::Tracknumber, true},
};

struct MetadataFlag {
    const char* key;
    bool MetadataObject::*field;
};

// Kept apart from the texts because flags are written and searched in another form. They follow
// all the texts in the written block.
const MetadataFlag kMetadataFlags[] = {
    {"MetadataCopy", &MetadataObject::Copy},
    {"CopyMOVtags", &MetadataObject::CopyMOVtags},
    {"MetadataRemove", &MetadataObject::Remove},
};

struct TrimmingText {
    const char* key;
    // These fields belong to the item itself, not to a record in one of its lists, so the loops
    // apply the pointer to the item directly.
    QString BatchItem::*field;
};

// Shared by writer and reader, and used by both only while trimming is on.
const TrimmingText kTrimmingTexts[] = {
    {"EncodeTrimmingStart", &BatchItem::EncodeTrimmingStart},
    {"EncodeTrimmingStop", &BatchItem::EncodeTrimmingStop},
    {"EncodeTrimmingLength", &BatchItem::EncodeTrimmingLength},
    {"EncodeTrimmingStartFrame", &BatchItem::EncodeTrimmingStartFrame},
    {"EncodeTrimmingStopFrame", &BatchItem::EncodeTrimmingStopFrame},
};

} // namespace

// ---------------------------------------------------------------- general

QString writePresetGeneralKeys(const BatchItem& item)
{
    // The item must already hold a general record, since the entries below mix fields of the item
    // with fields of that record.
    const GeneralObject& g = generalOf(item);
    QString t;
    t += valueEntry(QStringLiteral("EncodePreset"), item.EncodePreset);
    t += valueEntry(QStringLiteral("EncodePresetName"), item.EncodePresetName);
    // A preset never carries the item's places in the presets menu.
    t += valueEntry(QStringLiteral("EncodePresetMenuCheckedNumber"), QStringLiteral("-1"));
    t += valueEntry(QStringLiteral("EncodePresetSubCheckedNumber1"), QStringLiteral("-1"));
    t += valueEntry(QStringLiteral("EncodePresetSubCheckedNumber2"), QStringLiteral("-1"));
    // The last of the four differs from the others, with 0 in place of -1. The reader stores all
    // four as they stand, so an item that loads such a preset ends up with -1, -1, -1 and 0,
    // whatever its places were before.
    t += valueEntry(QStringLiteral("EncodePresetSubCheckedNumber3"), QStringLiteral("0"));
    t += valueEntry(QStringLiteral("EncodeContainer"), item.EncodeContainer);
    t += valueEntry(QStringLiteral("FileExtension"), item.EncodeFileExtension);
    t += valueEntry(QStringLiteral("XPassEncoding"), integerText(g.EncodeOption_XPassEncoding));
    t += flagLine(g.EncodeOption_WriteMoovAtom, "WriteMoovAtom");
    t += flagLine(g.EncodeOption_WriteSeparateMoov, "WriteSeparateMoov");
    t += flagLine(g.EncodeOption_ForceQTCompatible, "ForceQTCompatible");
    t += flagLine(g.EncodeOption_AddRTP, "AddRTP");
    t += flagLine(g.EncodeOption_MetadataRotate, "MetadataRotate");
    t += flagLine(g.EncodeOption_ForceKeyFramesChapter, "ForceKeyFramesChapter");
    t += flagLine(g.EncodeOption_AllwayAllStream, "AllwayAllStream");
    t += flagLine(g.EncodeOption_CopyAllDataStreams, "CopyAllDataStreams");
    t += flagLine(g.EncodeOption_FinishShortestStream, "FinishShortestStream");
    t += valueEntry(QStringLiteral("GeneralVideoFOURCC"), g.EncodeOption_FOURCC);
    // The queue size is kept as text in the record, so it goes out without integerText and is read
    // back with textValue. Changing one side alone would break the round trip.
    t += valueEntry(QStringLiteral("MaxMuxingQueueSize"), g.EncodeOptionMaxMuxingQueueSize);
    t += valueEntry(QStringLiteral("GeneralVideoBrand"), g.EncodeOption_Brand);
    t += valueEntry(QStringLiteral("GeneralVideoTargetFileSize"), g.EncodeOption_TargetFileSize);
    t += valueEntry(QStringLiteral("GeneralVideoTargetType"), g.EncodeOption_TargetType);
    t += valueEntry(QStringLiteral("VideoUserDecodeOptions"), g.EncodeOption_Customdecodeoptions);
    t += valueEntry(QStringLiteral("VideoUserEncodeOptions"), g.EncodeOption_CustomEncodeoptions);
    t += valueEntry(QStringLiteral("AudioSyncType"), integerText(item.EncodeAudioSyncType));
    t += flagLine(g.EncodeOption_H264Bitstream, "VideoH264Bitstream");
    t += flagLine(item.EncodeAudioNormalisation, "AudioNormalisation");
    // The spelling of a key is part of the file format. The reader searches for these same
    // letters, so a respelt key would no longer be found in presets already saved.
    t += valueEntry(QStringLiteral("AudioNormalisationTreshold"), integerText(item.EncodeAudioNormalisationTreshold));
    t += flagLine(item.EncodeAudioSplitChannels, "AudioSplitChannels");
    return t;
}

// This entry is written by a function of its own, although readPresetGeneralKeys reads it together
// with the general group. Whoever puts a preset together has to add both pieces, or the setting is
// lost on the next load. The setting is stored as a number, not as a flag.
QString writePresetTagDateKey(const BatchItem& item)
{
    return valueEntry(QStringLiteral("AllwaySetEncodeandTagDate"),
                      integerText(generalOf(item).EncodeOption_AlwaysSetEncodeandTagDate));
}

// Each value is searched for by name across the whole text, so the order of entries does not
// matter. Every field named here is overwritten: a flag that is absent becomes false instead of
// keeping the item's earlier state.
void readPresetGeneralKeys(QStringView text, BatchItem& item)
{
    item.EncodePreset = textValue(text, "EncodePreset");
    item.EncodePresetName = textValue(text, "EncodePresetName");
    item.EncodePresetMenuCheckedNumber = numberValue(text, "EncodePresetMenuCheckedNumber");
    item.EncodePresetSubCheckedNumber1 = numberValue(text, "EncodePresetSubCheckedNumber1");
    item.EncodePresetSubCheckedNumber2 = numberValue(text, "EncodePresetSubCheckedNumber2");
    item.EncodePresetSubCheckedNumber3 = numberValue(text, "EncodePresetSubCheckedNumber3");
    item.EncodeContainer = textValue(text, "EncodeContainer");
    item.EncodeFileExtension = readPresetFileExtension(text);

    // The general record is not created here, unlike the metadata record further down, so the item
    // has to bring one along.
    GeneralObject& g = generalOf(item);
    g.EncodeOption_XPassEncoding = numberValue(text, "XPassEncoding");
    g.EncodeOption_WriteMoovAtom = flagValue(text, "WriteMoovAtom");
    g.EncodeOption_WriteSeparateMoov = flagValue(text, "WriteSeparateMoov");
    g.EncodeOption_ForceQTCompatible = flagValue(text, "ForceQTCompatible");
    g.EncodeOption_AddRTP = flagValue(text, "AddRTP");
    g.EncodeOption_MetadataRotate = flagValue(text, "MetadataRotate");
    g.EncodeOption_ForceKeyFramesChapter = flagValue(text, "ForceKeyFramesChapter");
    g.EncodeOption_AllwayAllStream = flagValue(text, "AllwayAllStream");
    g.EncodeOption_CopyAllDataStreams = flagValue(text, "CopyAllDataStreams");
    g.EncodeOption_FinishShortestStream = flagValue(text, "FinishShortestStream");
    g.EncodeOption_FOURCC = textValue(text, "GeneralVideoFOURCC");
    g.EncodeOptionMaxMuxingQueueSize = textValue(text, "MaxMuxingQueueSize");
    g.EncodeOption_Brand = textValue(text, "GeneralVideoBrand");
    g.EncodeOption_TargetFileSize = textValue(text, "GeneralVideoTargetFileSize");
    g.EncodeOption_TargetType = textValue(text, "GeneralVideoTargetType");
    // Both texts come through the shared helper, so this reader and other callers of the helper
    // agree on the two keys.
    const PresetCustomOptions custom = readPresetCustomOptions(text);
    g.EncodeOption_Customdecodeoptions = custom.decode;
    g.EncodeOption_CustomEncodeoptions = custom.encode;
    g.EncodeOption_H264Bitstream = flagValue(text, "VideoH264Bitstream");
    item.EncodeAudioSyncType = numberValue(text, "AudioSyncType");
    item.EncodeAudioNormalisation = flagValue(text, "AudioNormalisation");
    item.EncodeAudioNormalisationTreshold = numberValue(text, "AudioNormalisationTreshold");
    item.EncodeAudioSplitChannels = flagValue(text, "AudioSplitChannels");
    // The counterpart of writePresetTagDateKey, which writes this entry outside the general group.
    g.EncodeOption_AlwaysSetEncodeandTagDate = numberValue(text, "AllwaySetEncodeandTagDate");
}

// Works on the text alone, so the extension can be learnt from a preset without an item to load it
// into.
QString readPresetFileExtension(QStringView text)
{
    return textValue(text, "FileExtension");
}

PresetCustomOptions readPresetCustomOptions(QStringView text)
{
    // The braces fill the result by position, so decode has to stay declared before encode.
    return {textValue(text, "VideoUserDecodeOptions"), textValue(text, "VideoUserEncodeOptions")};
}

// ---------------------------------------------------------------- metadata

QString writePresetMetadataCount(const BatchItem& item)
{
    // Written for any number of records, including 0, while the keys themselves appear for exactly
    // one. The reader needs the 0 to know that it should remove a record.
    return valueEntry(QStringLiteral("MetadataCount"), integerText(qint64(item.EncodeMetadataObjects.size())));
}

QString writePresetMetadataKeys(const BatchItem& item)
{
    // The metadata keys carry no index, so the entries of two records could not be told apart.
    // With none or several records, nothing is written.
    if (item.EncodeMetadataObjects.size() != 1)
        return QString();
    const MetadataObject& m = requireObject(item.EncodeMetadataObjects.front(), "missing metadata record");
    QString t;
    for (const auto& entry : kMetadataTexts)
        t += valueEntry(QString::fromLatin1(entry.key), m.*entry.field);
    for (const auto& entry : kMetadataFlags)
        t += flagLine(m.*entry.field, entry.key);
    return t;
}

void readPresetMetadataKeys(QStringView text, BatchItem& item)
{
    // The count ends at the next "<"; a missing count is 0.
    const auto countText = directValue(text, u"MetadataCount ");
    const qint64 count = countText ? valueInteger(*countText) : 0;
    auto& records = item.EncodeMetadataObjects;
    // The count can only remove a single record or create the first one. Count 0 with one record
    // empties the list, and count 1 with an empty list adds a record. Other pairs leave the list
    // alone: count 0 with two records keeps both, and count 1 with one record reuses it.
    if (count == 0 && records.size() == 1)
        records.clear();
    else if (count == 1 && records.empty())
        records.push_back(std::make_shared<MetadataObject>());
    // The size of the list decides here, not the count. An item with one record still takes the
    // texts when the count says 2, while an item with two records keeps them untouched.
    if (records.size() != 1)
        return;
    MetadataObject& m = requireObject(records.front(), "missing metadata record");
    for (const auto& entry : kMetadataTexts) {
        if (entry.read)
            m.*entry.field = textValue(text, entry.key);
    }
    for (const auto& entry : kMetadataFlags)
        m.*entry.field = flagValue(text, entry.key);
}

// ---------------------------------------------------------------- trimming

QString writePresetTrimmingKeys(const BatchItem& item)
{
    // The off state is written as an entry of its own, so the text states it openly and the five
    // times are left out.
    if (!item.EncodeTrimming)
        return QStringLiteral("<key>encodeTrimming 0</key><false/>") + CR;
    // Here the false element stands on its own line after a blank, while the off form keeps it
    // beside the key. The state is in the key text in both cases, and that is what flagValue
    // searches for.
    QString t = QStringLiteral("<key>encodeTrimming 1</key>") + CR + QStringLiteral(" <false/>") + CR;
    for (const auto& entry : kTrimmingTexts)
        t += valueEntry(QString::fromLatin1(entry.key), item.*entry.field);
    return t;
}

void readPresetTrimmingKeys(QStringView text, BatchItem& item)
{
    // While trimming is off the five texts are neither written nor read, so
    // the item keeps its own.
    item.EncodeTrimming = flagValue(text, "encodeTrimming");
    if (!item.EncodeTrimming)
        return;
    for (const auto& entry : kTrimmingTexts)
        item.*entry.field = textValue(text, entry.key);
}

// ---------------------------------------------------------------- subtitles

QString writePresetSubtitleKeys(const BatchItem& item)
{
    QString t;
    // No count of subtitles is written. The index in the key, starting at 0, is all that links an
    // entry to its record.
    for (size_t i = 0; i < item.EncodeSubtitleObjects.size(); ++i) {
        const SubtitleObject& s = requireObject(item.EncodeSubtitleObjects[i], "missing subtitle record");
        const QString index = QString::number(i);
        t += valueEntry(QStringLiteral("SubtitleCharsetEncoding"), index, s.CharsetEncoding);
        t += valueEntry(QStringLiteral("SubtitleStreamLangauge"), index, s.StreamLangauge);
        t += flagLine(s.HardburningScaler, "SubtitleHardburningScaler", index);
    }
    return t;
}

void readPresetSubtitleKeys(QStringView text, BatchItem& item)
{
    // The item's own list sets how many records are read; none are added or removed. With two
    // records and a text that has entries for index 0 only, record 1 has its flag set to false,
    // and entries past the end of the list are ignored.
    for (size_t i = 0; i < item.EncodeSubtitleObjects.size(); ++i) {
        SubtitleObject& s = requireObject(item.EncodeSubtitleObjects[i], "missing subtitle record");
        const QString index = QString::number(i);
        s.CharsetEncoding =
            GetKeyValue(text, QString(QStringLiteral("SubtitleCharsetEncoding") + index + QLatin1Char(' ')));
        s.StreamLangauge =
            GetKeyValue(text, QString(QStringLiteral("SubtitleStreamLangauge") + index + QLatin1Char(' ')));
        // The index stands between the name and the state, so the key sought for record 2 ends in
        // 2, a blank and 1.
        s.HardburningScaler =
            TextHasKey(text, QString(QStringLiteral("SubtitleHardburningScaler") + index + QStringLiteral(" 1")));
    }
}

} // namespace kestrova
