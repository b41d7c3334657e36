#pragma once

#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "support/test_support.h"

// Shared pieces of the preset tests: a fixture that starts from the module's
// first values in a home folder of the test's own, and helpers that set and compare every field of a record through its
// field table.

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "platform/user_folders.h"
#include "presets/fake_presets_host.h"
#include "presets/preset_format.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "presets/preset_trust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <type_traits>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{\n  " << l.join(QStringLiteral("\n  ")).toStdString() << "\n}";
}

namespace kestrova::test {

inline QString sourceDir()
{
    return QStringLiteral(KESTROVA_TEST_SOURCE_DIR);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// An item as the import leaves it: one general and one advanced record, the
// given numbers of video, audio and subtitle records, and a source with
// audio streams when it has audio records.
inline BatchItemPtr importedItem(int video = 1, int audio = 1, int subtitles = 0)
{
    auto item = std::make_shared<BatchItem>();
    item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    for (int i = 0; i < video; ++i)
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    for (int i = 0; i < audio; ++i)
        item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    for (int i = 0; i < subtitles; ++i)
        item->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
    if (audio > 0)
        item->AudioStreams = QStringLiteral("0:1");
    return item;
}

// The text of a whole preset as a user may get it from elsewhere: an item
// with an H.264 video and `audio` AAC records in MKV, saved by the writer.
// `entries` replace the values of keys the text holds, or are added before
// its footer.
inline QString wholePresetText(const std::vector<std::pair<QString, QString>>& entries = {}, int audio = 1)
{
    auto item = importedItem(1, audio, 0);
    item->EncodePreset = QStringLiteral("Shared");
    item->EncodePresetName = QStringLiteral("Shared");
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    item->video()->codec = QStringLiteral("H264");
    for (const auto& record : item->EncodeAudioStreamsObjects)
        record->codec = QStringLiteral("AAC");
    QString text = buildPresetText(*item);
    for (const auto& [key, value] : entries) {
        const QString open = QStringLiteral("<key>") + key + QLatin1Char(' ');
        const qsizetype at = text.indexOf(open);
        if (at < 0) {
            text.insert(text.indexOf(QStringLiteral("</dict>")), presets::valueEntry(key, value));
            continue;
        }
        const qsizetype from = at + open.size();
        text.replace(from, text.indexOf(QStringLiteral("</key>"), from) - from, value);
    }
    return text;
}

// Every test gets a home folder of its own (the standard paths' test mode
// puts the per-user folder under it), so that nothing is written outside it
// and tests running side by side do not meet.
class PresetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = std::make_unique<ScopedHome>();
        ASSERT_TRUE(m_home->isValid());
        ASSERT_TRUE(platform::userDataFolder().startsWith(m_home->path()));
        ASSERT_TRUE(platform::ensureUserDataFolder());
        initialiseModuleState();
        m_tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
        setPresetsHost(&presetsHost);
        presets::forgetOptionsAnswers();
    }

    void TearDown() override
    {
        setPresetsHost(nullptr);
        presets::forgetOptionsAnswers();
        initialiseModuleState();
        m_home.reset();
    }

    // A preset name used by this test alone.
    QString presetName(const QString& base = QStringLiteral("preset")) const { return base + QLatin1Char('-') + m_tag; }

    QString userPresetPath(const QString& name) const
    {
        return platform::userDataFolder() + QLatin1Char('/') + name + QStringLiteral(".prf");
    }

    // Puts the item into the batch list and selects it.
    void select(const BatchItemPtr& item)
    {
        BatchItems.append(item);
        batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
    }

    // The messages and questions of the preset code, and the answer.
    FakePresetsHost presetsHost;
    QStringList& messages = presetsHost.messages;
    QStringList& questions = presetsHost.questions;
    bool& answerYes = presetsHost.answer;

private:
    std::unique_ptr<ScopedHome> m_home;
    QString m_tag;
};

// ---------------------------------------------------------------- fields

// A text form of every plain field of a record (numbers, texts, flags,
// colours, files), by field name; arrays and handles are left out.
template <class R>
std::map<QString, QString> fieldTexts(const R& record)
{
    std::map<QString, QString> out;
    record.visitFields([&](const char* name, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, qint64>)
            out[QString::fromLatin1(name)] = QString::number(field);
        else if constexpr (std::is_same_v<T, double>)
            out[QString::fromLatin1(name)] = QString::number(field, 'g', 17);
        else if constexpr (std::is_same_v<T, QString>)
            out[QString::fromLatin1(name)] = QLatin1Char('"') + field + QLatin1Char('"');
        else if constexpr (std::is_same_v<T, bool>)
            out[QString::fromLatin1(name)] = field ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_same_v<T, Color>)
            out[QString::fromLatin1(name)] = QString::number(field.rgb(), 16);
        else if constexpr (std::is_same_v<T, File>)
            out[QString::fromLatin1(name)] = field ? field->path() : QStringLiteral("<no file>");
    });
    return out;
}

template <class R>
QStringList fieldNames(const R& record)
{
    QStringList names;
    for (const auto& [name, text] : fieldTexts(record))
        names << name;
    return names;
}

// The fields whose values differ between two records, leaving out those
// named in `skip`.
template <class R>
QStringList differingFields(const R& expected, const R& actual, const QStringList& skip)
{
    const auto a = fieldTexts(expected);
    const auto b = fieldTexts(actual);
    QStringList out;
    for (const auto& [name, text] : a) {
        if (skip.contains(name))
            continue;
        if (b.at(name) != text)
            out << name + QStringLiteral(": expected ") + text + QStringLiteral(", got ") + b.at(name);
    }
    return out;
}

// Gives every plain field of a record a value of its own that differs from
// a new record's: distinct numbers, texts without blanks, flipped flags,
// colours and files named after the field.
template <class R>
void setDistinctValues(R& record, int seed, const QString& fileFolder)
{
    int n = seed * 1000;
    record.visitFields([&](const char* name, auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        ++n;
        if constexpr (std::is_same_v<T, qint64>)
            field = (n % 2 ? -1 : 1) * (qint64(n) * 7 + 11);
        else if constexpr (std::is_same_v<T, double>)
            field = n / 8.0 + 0.125;
        else if constexpr (std::is_same_v<T, QString>)
            field = QStringLiteral("v%1_%2").arg(QString::fromLatin1(name)).arg(seed);
        else if constexpr (std::is_same_v<T, bool>)
            field = !field;
        else if constexpr (std::is_same_v<T, Color>)
            field = Color(quint32(n) * 2654435761u);
        else if constexpr (std::is_same_v<T, File>)
            field = makeFile(fileFolder + QStringLiteral("/%1_%2.dat").arg(QString::fromLatin1(name)).arg(seed));
    });
}

} // namespace kestrova::test
