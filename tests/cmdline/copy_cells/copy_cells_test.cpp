// Every copy the windows offer, run: each clip the stream table is measured
// with (a picture or a sound of each codec a source may bring, in the file
// it comes in) is added as Add Files adds it, given each container preset
// through the rules, and where the PassThru row is offered the real
// builder's line runs and the file is read back as the table reads its
// copies. An offered copy must be a cell of the table that it holds as
// kept, and its file must read back so: the codec, whole (decoded samples
// and pictures), no second stream of the kind, what a bare stream's file
// is named for. A row the table refuses must be greyed with its reason.

#include "cmdline/copy_cells/copy_cells_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "cmdline/common/kept_streams.h"
#include "records/audio_record.h"
#include "rules/stream_table.h"
#include "rules/stream_table_measure.h"

#include <QFile>

#include <map>
#include <memory>

namespace kestrova::test {
namespace {

struct Source {
    std::string name;
    TableSource source;
};

void PrintTo(const Source& s, std::ostream* os)
{
    *os << s.name;
}

std::vector<Source> sources()
{
    std::vector<Source> all;
    for (const TableSource& s : tableSources()) {
        QString name = s.codec + QLatin1Char('_') + QString::number(s.channels) + QLatin1Char('_')
            + QString::number(s.rate) + s.file + QLatin1String(s.pal ? "_pal" : "");
        if (s.stream == TableStream::Video)
            name = s.codec + s.file + QLatin1String(s.pal ? "_pal" : "");
        all.push_back({caseName(name), s});
    }
    return all;
}

// The clips, made by the table's own measurement as each is first asked for.
class Clips {
public:
    static Clips& get()
    {
        static Clips clips;
        return clips;
    }
    // The clip of `source`; empty where this ffmpeg made none.
    QString file(const TableSource& source)
    {
        if (!m_measure) {
            const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
            if (ffmpeg.isEmpty() || !m_dir.isValid())
                return {};
            StreamTableMeasure::setRunPriority(platform::RunPriority::Inherited);
            m_measure = std::make_unique<StreamTableMeasure>(ffmpeg, m_dir.path(), patientMs(60000));
        }
        const QString file = m_measure->sourceFile(source);
        if (!QFileInfo::exists(file))
            m_measure->makeSources([&source](const TableSource& s) {
                return s.stream == source.stream && s.codec == source.codec && s.channels == source.channels
                    && s.rate == source.rate && s.file == source.file && s.pal == source.pal;
            });
        return QFileInfo::exists(file) ? file : QString();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<StreamTableMeasure> m_measure;
};

class CopyCells : public PresetItemTest, public ::testing::WithParamInterface<Source> {
protected:
    // The output read back as the table reads its copies.
    static CopyCell readBack(const QString& output, const CopyCell& cell, double seconds)
    {
        const QString frames = output + QStringLiteral(".crc");
        QString console;
        runTool(ffmpegPath(),
                {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                 QStringLiteral("level+info"), QStringLiteral("-y"), QStringLiteral("-i"), output,
                 QStringLiteral("-map"), QLatin1String(cell.stream == TableStream::Video ? "0:v:0?" : "0:a:0?"),
                 QStringLiteral("-vsync"), QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("framecrc"),
                 frames},
                &console);
        QString text;
        if (QFile file(frames); file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        return judgeReadBack(cell, console, text, seconds);
    }
};

TEST_P(CopyCells, EveryOfferedCopyReadsBackAsTheTableHolds)
{
    SKIP_WITHOUT_FFMPEG();
    const TableSource& source = GetParam().source;
    const QString path = Clips::get().file(source);
    if (path.isEmpty())
        GTEST_SKIP() << "this ffmpeg makes no clip of " << source.codec.toStdString();
    const BatchItemPtr clip = imported(path);
    ASSERT_TRUE(clip);
    const bool picture = source.stream == TableStream::Video;
    const StreamTable& table = streamTableInUse();
    int round = 0;
    int offered = 0;
    for (const TablePreset& preset : tablePresets()) {
        // Pictures go into video containers, PAL's into the broadcast ones.
        if (picture && (preset.audioOnly || source.pal != preset.standardPictures))
            continue;
        if (!picture && source.pal)
            continue;
        SCOPED_TRACE(preset.container.toStdString() + " " + preset.extension.toStdString());
        const BatchItemPtr item = itemUnder(*clip, preset.container, preset.extension, preset.audioOnly, ++round);
        // A container of one picture stream leaves the sound out.
        if (!item || (!picture && (item->EncodeAudioStreamsObjects.empty() || containerHoldsNoSound(*item))))
            continue;
        const RuleControl control = picture ? ctl::Convert_VideoCodec : ctl::Convert_AudioCodec;
        const QStringList rows = model.control(control).rows;
        const qsizetype row = rows.indexOf(QStringLiteral("PassThru"));
        if (row < 0)
            continue;
        QList<QVariant> values;
        for (const QString& r : rows)
            values << QVariant(r);
        const ChoiceField field =
            picture ? ChoiceField{ChoiceRecord::Video, "codec"} : ChoiceField{ChoiceRecord::Audio, "codec", 0};
        const RowVerdict verdict = choiceRowVerdicts(*item, field, values, true)[size_t(row)];
        const CopyCell* cell = table.copyCell(preset.container, preset.extension, source.stream, source.codec,
                                              source.channels, source.rate, source.file);
        if (!verdict.taken) {
            // A row the table refuses is greyed with the table's reason
            // (a sound without a picture goes into no broadcast container
            // or DV file, for a reason of their own).
            if (cell && !cell->kept() && (picture || preset.audioOnly)) {
                EXPECT_TRUE(verdict.reason.contains(cell->reason())) << verdict.reason.toStdString();
            }
            continue;
        }
        ++offered;
        ASSERT_TRUE(cell) << "PassThru is offered for a copy the table has no cell of";
        EXPECT_TRUE(cell->kept()) << "PassThru is offered for a copy the table holds: " << cell->reason().toStdString();
        if (picture)
            model.pickVideoCodec(QStringLiteral("PassThru"));
        else
            model.pickAudioCodec(row);
        const QString refusal = build(item);
        ASSERT_EQ(refusal, QString()) << "an offered copy refused at Start";
        const QString& line = item->plan.encodeLine;
        QString log;
        ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
        const CopyCell read = readBack(item->outputFile->path(), *cell, source.seconds);
        EXPECT_TRUE(read.kept()) << read.reason().toStdString() << "\n" << line.toStdString();
        QFile::remove(item->outputFile->path());
    }
    RecordProperty("offered", offered);
}

INSTANTIATE_TEST_SUITE_P(Clips, CopyCells, ::testing::ValuesIn(sources()),
                         [](const ::testing::TestParamInfo<Source>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
