// Every list of the settings windows whose rows the encoder checks judge,
// for every video codec of every container, as the windows offer them
// after the format rules and the user's codec choice: the rows shown
// selected are offered, and the item's line is not refused at Start.
// Rows are run through the windows, the real builder and ffmpeg, decoded
// to their end: an offered row runs and writes what it says, a greyed row
// stored as it stands (the builder's mends off) fails or writes something
// else. The sample runs in every suite; KESTROVA_FULL_ROW_MATRIX=1 runs
// every row of every list that greys a row, of every pair, and 2 every row
// of every list (one process prints the counts at its end:
//   KESTROVA_FULL_ROW_MATRIX=1 build/tests/test_offered_rows).

#include "ui/settings/settings_fixture.h"

#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/output_naming.h"
#include "ffmpeg/encoder_facts.h"
#include "records/general_record.h"
#include "rules/container_rules.h"
#include "rules/rule_sets.h"
#include "ui/main/batch_list_view.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/window_video_settings.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>
#include <iostream>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// KESTROVA_FULL_ROW_MATRIX: 1 runs every row of every list that greys a
// row, for every pair; 2 every row of every list.
int fullLevel()
{
    return qEnvironmentVariableIntValue("KESTROVA_FULL_ROW_MATRIX");
}
bool fullMatrix()
{
    return fullLevel() >= 1;
}

struct Pair {
    std::string name;
    QString container;
    QString extension;
    QString codec;
};

void PrintTo(const Pair& p, std::ostream* os)
{
    *os << p.name;
}

std::vector<Pair> allPairs()
{
    std::vector<Pair> pairs;
    for (const ContainerRules& c : videoContainers()) {
        const QString container = ruleText(c.name);
        const QString extension = c.video->extensions.toStringList().value(0);
        for (const QString& codec : c.video->codecs.toStringList())
            if (codec != QLatin1String("PassThru"))
                pairs.push_back({caseName(container + "_" + codec), container, extension, codec});
    }
    return pairs;
}

// The pairs whose rows run in every suite.
bool sampled(const Pair& p)
{
    static const QStringList names = {"MOV_PRORES", "MKV_H264", "WEBM_VP9"};
    return names.contains(QString::fromStdString(p.name));
}

// The counts of one process, printed at its end.
struct Counts {
    int offered = 0, greyed = 0, refusedAtStart = 0, failing = 0, greyedRan = 0, greyedFailed = 0, runs = 0;
    ~Counts()
    {
        std::cout << "Offered rows: " << offered << ", greyed " << greyed << ", refused at Start " << refusedAtStart
                  << ", offered rows failing " << failing << "; runs " << runs << ", greyed rows run as stored "
                  << greyedRan << " (failing " << greyedFailed << ")\n";
    }
};
Counts& counts()
{
    static Counts c;
    return c;
}

QString fieldName(const ChoiceField& f)
{
    return QLatin1String(f.name)
        + (f.record == ChoiceRecord::Audio ? QStringLiteral("[%1]").arg(f.audioIndex) : QString());
}

// Whether a stream written in `format` decodes as `decoded`: the same
// format, or the one ffmpeg's decoder gives the stream's pictures (the
// semi-planar layouts as planar ones, grey H.264 as full-range 4:2:0,
// ProRes 4:4:4 at 12 bits, full range as a range flag, WebM's alpha on
// its own).
bool decodesAs(const QString& format, const QString& decoded, const QString& codec)
{
    // A full-range "j" format is written as the plain one with its range.
    if (format == decoded || QString(format).replace(QLatin1String("yuvj"), QLatin1String("yuv")) == decoded)
        return true;
    static const std::pair<const char*, const char*> layouts[] = {
        {"nv12", "yuv420p"},  {"nv21", "yuv420p"}, {"nv16", "yuv422p"},         {"nv20le", "yuv422p10le"},
        {"gray", "yuvj420p"}, {"gray", "yuv420p"}, {"gray10le", "yuv420p10le"}, {"gray12le", "yuv420p12le"},
    };
    for (const auto& [written, read] : layouts)
        if (format == QLatin1String(written) && decoded == QLatin1String(read))
            return true;
    // WebM keeps VP8's and VP9's alpha beside the pictures.
    if ((codec == QLatin1String("vp8") || codec == QLatin1String("vp9")) && format == QLatin1String("yuva420p"))
        return decoded == QLatin1String("yuv420p");
    return codec == QLatin1String("prores")
        && QString(decoded).replace(QLatin1String("p12"), QLatin1String("p10")) == format;
}

// A check box the checks grey (not one another setting turns off).
bool greyedBox(const ShownChoice& c)
{
    return c.check && c.check->property("kestrovaUnavailable").toBool();
}

class OfferedRows : public SettingsFixture, public ::testing::WithParamInterface<Pair> {
protected:
    // One clip for every pair of the process.
    QString clip()
    {
        static QTemporaryDir folder;
        static QString path;
        if (path.isEmpty()) {
            const QString file = folder.filePath(QStringLiteral("clip.mp4"));
            if (makeTestClip(file, 1.0, true,
                             {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac")}))
                path = file;
        }
        return path;
    }

    // The item of the clip in the windows, with the container's rules and
    // the codec picked in the video window as a user picks it.
    BatchItemPtr prepare(const Pair& p)
    {
        const QString source = clip();
        if (source.isEmpty())
            return nullptr;
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        BatchItemPtr i =
            makeItem(source, dir.filePath(QStringLiteral("out")),
                     p.codec == QLatin1String("DNxHR") ? QStringLiteral("256x144") : QStringLiteral("160X120"));
        i->EncodeContainer = p.container;
        i->EncodeFileExtension = p.extension;
        BatchItems.append(i);
        batchListView().SelectedBatchIndex = BatchItems.indexOf(i);
        // As the program finds this ffmpeg: its encoders and what they take.
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        ffmpegCapabilities().FFmpegHasLibvorbis = true;
        readEncoderFactsNow(encodersToRead());
        loadWindows();
        LoadingSettings = false;
        ApplyContainerRules(i, p.container, false);
        PopupMenu* codecs = WindowVideoSettings::instance().Convert_VideoCodec;
        const int row = codecs->indexOfRow(p.codec);
        if (row < 0)
            return nullptr;
        codecs->setSelectedRowIndex(row);
        refreshChoicesNow();
        return i;
    }

    void loadWindows()
    {
        const qint64 index = batchListView().SelectedBatchIndex;
        LoadGeneralOptions(BatchItems.at(index));
        LoadVideoSettings(BatchItems.at(index));
        LoadAudioSettings(BatchItems.at(index), 0);
        LoadAdvancedSettings(BatchItems.at(index));
    }

    QString build(const BatchItemPtr& i)
    {
        try {
            BuildFFmpegCommandLine(i);
        } catch (const CommandLineBuildError& e) {
            return e.message();
        }
        return {};
    }

    // Runs the item's line and decodes its output: empty when it ran,
    // decoded and (for a pixel format row) wrote the format; else why not.
    QString runs(const BatchItemPtr& i, const ShownChoice& c, const QString& row)
    {
        ++counts().runs;
        const QString& line = i->plan.encodeLine;
        QString log;
        if (runLine(line, &log) != 0)
            return QStringLiteral("ffmpeg failed: ") + log.right(600);
        // The encoder took another format in place of the one written.
        if (log.contains(QLatin1String("Incompatible pixel format")))
            return QStringLiteral("ffmpeg replaced the pixel format");
        const QString output = i->outputFile->path();
        QString decode;
        if (runTool(ffmpegPath(), {"-v", "error", "-i", output, "-f", "null", "-"}, &decode) != 0
            || !decode.trimmed().isEmpty())
            return QStringLiteral("the output does not decode: ") + decode.left(600);
        const QJsonArray streams = streamsOf(output);
        if (streams.isEmpty())
            return QStringLiteral("no stream in the output");
        if (c.field.is(ChoiceRecord::Video, "PixelFormat") && row != QLatin1String("Default")) {
            for (const auto& s : streams) {
                const QJsonObject stream = s.toObject();
                const QString written = stream.value(QStringLiteral("pix_fmt")).toString();
                if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")
                    && !decodesAs(row.toLower(), written, stream.value(QStringLiteral("codec_name")).toString()))
                    return QStringLiteral("wrote ") + stream.value(QStringLiteral("pix_fmt")).toString();
            }
        }
        if (const QString why = rowDiffers(*i, streams); !why.isEmpty())
            return why;
        // A ProRes file flagged 4444 holds 4:4:4 pixels.
        for (const auto& s : streams) {
            const QJsonObject stream = s.toObject();
            if (stream.value(QStringLiteral("codec_name")).toString() == QLatin1String("prores")
                && stream.value(QStringLiteral("profile")).toString().contains(QLatin1String("4444"))
                && !stream.value(QStringLiteral("pix_fmt")).toString().contains(QLatin1String("444")))
                return QStringLiteral("a 4444 file of ") + stream.value(QStringLiteral("pix_fmt")).toString();
        }
        return {};
    }

    // What the item's row says against what its line writes and the file
    // holds: a bitrate only where the line writes one (PCM's is its
    // samples'), the quality written, the channels written. Empty when they
    // agree.
    static QString rowDiffers(const BatchItem& i, const QJsonArray& streams)
    {
        const std::optional<LinePlan> plan = LinePlan(i.plan);
        const WrittenStreams& w = plan->written;
        if (!i.EncodeVideoStreamsObjects.empty()) {
            const QString video = VideoSummaryText(i, plan);
            if (video.contains(QLatin1String("kb/s")) && w.videoBitrate.isEmpty())
                return QStringLiteral("the row shows a video bitrate the line does not write: ") + video;
            if (w.quality >= 0 && !video.endsWith(QLatin1Char(' ') + QString::number(w.quality)))
                return QStringLiteral("the row does not show the quality written: ") + video;
        }
        if (!w.audio || i.EncodeAudioStreamsObjects.empty())
            return {};
        const QString audio = AudioSummaryText(i, plan);
        if (audio.contains(QLatin1String("kb/s")) && w.audioBitrate.isEmpty()
            && !w.audioCodec.startsWith(QLatin1String("PCM"), Qt::CaseInsensitive))
            return QStringLiteral("the row shows a sound bitrate the line does not write: ") + audio;
        for (const auto& s : streams) {
            const QJsonObject stream = s.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() != QLatin1String("audio"))
                continue;
            if (!w.audioChannels.isEmpty()
                && stream.value(QStringLiteral("channels")).toInt() != w.audioChannels.toInt())
                return QStringLiteral("the file's sound has %1 channels, the line writes %2")
                    .arg(stream.value(QStringLiteral("channels")).toInt())
                    .arg(w.audioChannels);
            break;
        }
        return {};
    }

    // The rows of a shown list to run: every row, or in the sample, of a
    // list with greyed rows, one offered row other than the selected and
    // one greyed row.
    static std::vector<int> rowsToRun(const ShownChoice& c, bool every)
    {
        std::vector<int> rows;
        if (c.check)
            return fullLevel() >= 2 || greyedBox(c) ? std::vector<int>{0} : std::vector<int>{};
        bool anyGreyed = false;
        for (int r = 0; r < c.list->count(); ++r)
            anyGreyed = anyGreyed || !rowAvailable(*c.list, r);
        if (!anyGreyed && (!every || fullLevel() < 2))
            return {};
        const int selected = c.list->currentIndex();
        int offered = -1, greyed = -1;
        for (int r = 0; r < c.list->count(); ++r) {
            if (every) {
                rows.push_back(r);
                continue;
            }
            if (rowAvailable(*c.list, r) && r != selected && offered < 0 && r > 0)
                offered = r;
            if (!rowAvailable(*c.list, r) && greyed < 0)
                greyed = r;
        }
        for (int r : {offered, greyed})
            if (r >= 0)
                rows.push_back(r);
        return rows;
    }
};

TEST_P(OfferedRows, SelectedRowsAreOfferedAndOfferedRowsRun)
{
    SKIP_WITHOUT_FFMPEG();
    const Pair& p = GetParam();
    BatchItemPtr i = prepare(p);
    ASSERT_TRUE(i) << "no clip, or the codec is not in the container's list";
    // A codec row the container cannot carry is greyed: no user picks it.
    // Stored, the start refuses it, or where the container holds a codec
    // near it the builder writes that one, and the line runs.
    PopupMenu* codecs = WindowVideoSettings::instance().Convert_VideoCodec;
    if (!rowAvailable(*codecs, codecs->selectedRowIndex())) {
        if (build(i).isEmpty()) {
            QString log;
            EXPECT_EQ(runLine(i->plan.encodeLine, &log), 0) << log.right(600).toStdString();
            EXPECT_TRUE(streamsOf(i->outputFile->path()).size() > 0);
        }
        GTEST_SKIP() << "greyed: " << rowUnavailableReason(*codecs, codecs->selectedRowIndex()).toStdString();
    }
    std::vector<ShownChoice> shown = shownChoices();
    ASSERT_FALSE(shown.empty());
    for (const ShownChoice& c : shown) {
        if (c.check) {
            ++counts().offered;
            if (greyedBox(c))
                ++counts().greyed;
            continue;
        }
        for (int r = 0; r < c.list->count(); ++r) {
            ++counts().offered;
            if (!rowAvailable(*c.list, r))
                ++counts().greyed;
        }
        // What the rules and the user's choice left selected is offered.
        const int selected = c.list->currentIndex();
        if (selected >= 0) {
            EXPECT_TRUE(rowAvailable(*c.list, selected))
                << fieldName(c.field).toStdString() << ": " << c.list->itemText(selected).toStdString() << " | "
                << rowUnavailableReason(*c.list, selected).toStdString();
        }
    }
    // A codec this ffmpeg has no encoder for is refused, as it is.
    const QString refusal = build(i);
    if (refusal.contains(QLatin1String("does not have"))) {
        GTEST_SKIP() << refusal.toStdString();
    }
    if (!refusal.isEmpty())
        ++counts().refusedAtStart;
    ASSERT_EQ(refusal, QString());
    if (!fullMatrix() && !sampled(p))
        return;

    // Each row in turn from the pair's state.
    const VideoObject video = *i->video();
    const AdvancedObject advanced = *i->advanced();
    const GeneralObject general = *i->general();
    std::vector<AudioObject> audio;
    for (const auto& a : i->EncodeAudioStreamsObjects)
        audio.push_back(*a);
    const auto restore = [&] {
        *i->video() = video;
        *i->advanced() = advanced;
        *i->general() = general;
        for (size_t k = 0; k < audio.size(); ++k)
            *i->EncodeAudioStreamsObjects[k] = audio[k];
        setChoiceMendsForTesting(true);
        for (const QString& file : QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files))
            QFile::remove(dir.filePath(QStringLiteral("out/")) + file);
        loadWindows();
        refreshChoicesNow();
    };
    const qsizetype lists = qsizetype(shown.size());
    for (qsizetype k = 0; k < lists; ++k) {
        // The windows are reloaded between rows: the controls are found again.
        for (const int r : rowsToRun(shownChoices().at(size_t(k)), fullMatrix())) {
            const ShownChoice c = shownChoices().at(size_t(k));
            const bool offered = c.check ? !greyedBox(c) : rowAvailable(*c.list, r);
            const QString row = c.check ? QStringLiteral("on") : c.list->itemText(r);
            SCOPED_TRACE(fieldName(c.field).toStdString() + " = " + row.toStdString());
            if (c.check && c.check->value())
                continue; // a box already ticked
            if (offered) {
                if (c.check)
                    c.check->setValue(true);
                else if (auto* popup = qobject_cast<PopupMenu*>(c.list))
                    popup->setSelectedRowIndex(r);
                else if (auto* combo = qobject_cast<ComboBox*>(c.list))
                    combo->setSelectedRowIndex(r);
                refreshChoicesNow();
                const QString refused = build(i);
                if (!refused.isEmpty()) {
                    ++counts().refusedAtStart;
                    ADD_FAILURE() << "refused at Start: " << refused.toStdString();
                } else if (const QString why = runs(i, c, row); !why.isEmpty()) {
                    ++counts().failing;
                    ADD_FAILURE() << why.toStdString() << "\n" << i->plan.encodeLine.toStdString();
                }
            } else {
                // Greyed: stored as a preset would store it, the line
                // written as it stands.
                const std::optional<QVariant> kind = choiceFieldValue(*i, c.field);
                ASSERT_TRUE(kind);
                setChoiceField(*i, c.field,
                               c.check                                    ? QVariant::fromValue(bool(true))
                                   : kind->typeId() == QMetaType::QString ? QVariant(c.list->itemText(r))
                                                                          : QVariant::fromValue(qint64(r)));
                setChoiceMendsForTesting(false);
                ++counts().greyedRan;
                const QString refused = build(i);
                const QString why = refused.isEmpty() ? runs(i, c, row) : refused;
                if (!why.isEmpty())
                    ++counts().greyedFailed;
                else if (fullMatrix())
                    std::cout << "greyed row ran: " << p.name << " " << fieldName(c.field).toStdString() << " = "
                              << row.toStdString() << "\n";
                EXPECT_FALSE(why.isEmpty() && !fullMatrix())
                    << "greyed, yet it runs and writes what it says: " << i->plan.encodeLine.toStdString();
            }
            restore();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, OfferedRows, ::testing::ValuesIn(allPairs()),
                         [](const ::testing::TestParamInfo<Pair>& info) { return info.param.name; });

} // namespace
