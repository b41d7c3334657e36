// Codec rows that a container's lists offer but its ffmpeg muxer does not
// take: the row stays in its place, greyed with the reason, the nearest
// codec the container holds open beside it; a preset that stored the codec
// builds, runs, and the file holds the nearest codec, the item keeping its
// own value.

#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "records/records.h"

namespace kestrova::test {
namespace {

struct Pair {
    const char* name;
    const char* container;
    const char* videoCodec; // picked after the container's defaults
    bool audio;             // an audio codec row, else a video codec row
    const char* codec;      // the row the muxer does not take
    const char* mend;       // the row written instead
    const char* probed;     // what ffprobe names the written stream
    bool copies;            // the container takes a copy of the clip's stream (H.264 video, AAC audio)
};

void PrintTo(const Pair& p, std::ostream* os)
{
    *os << p.name;
}

const Pair pairs[] = {
    {"MovFlac", "MOV", "PRORES", true, "FLAC", "ALAC", "alac", true},
    {"Mp4Pcm", "MP4", "MPEG2VIDEO", true, "PCM_S16LE", "ALAC", "alac", true},
    {"FlvPcm24", "FLV", "H264", true, "PCM_S24LE", "PCM_S16LE", "pcm_s16le", true},
    {"FlvAc3", "FLV", "H264", true, "AC3", "AAC", "aac", true},
    {"FlvEac3", "FLV", "H264", true, "EAC3", "AAC", "aac", true},
    {"FlvDts", "FLV", "H264", true, "DTS", "AAC", "aac", true},
    {"ProgramStreamAac", "MPEG PS", "H264", true, "AAC", "AC3", "ac3", false},
    {"ProgramStreamEac3", "MPEG PS", "H264", true, "EAC3", "AC3", "ac3", false},
    {"MxfAc3", "MXF", "MPEG2VIDEO", true, "AC3", "PCM_S16LE", "pcm_s16le", false},
    {"GxfPcm24", "GXF", "MPEG2VIDEO", true, "PCM_S24LE", "PCM_S16LE", "pcm_s16le", false},
    {"OggDirac", "OGG", "DIRAC", false, "DIRAC", "THEORA", "theora", false},
    // The clip's AAC decodes to float samples: kept losslessly in 24 bits.
    {"AviAlac", "AVI", "HAP", true, "ALAC", "PCM_S24LE", "pcm_s24le", true},
    {"AviFlac", "AVI", "HAP", true, "FLAC", "PCM_S24LE", "pcm_s24le", true},
    {"ProgramStreamSmpte302m", "MPEG PS", "MPEG2VIDEO", true, "SMPTE 302M", "PCM_S16BE", "pcm_dvd", false},
};

class ContainerCodecRows : public MatrixTest, public ::testing::WithParamInterface<Pair> {
protected:
    static QList<QVariant> values(const QStringList& rows)
    {
        QList<QVariant> out;
        for (const QString& row : rows)
            out << QVariant(row);
        return out;
    }
};

TEST_P(ContainerCodecRows, AreGreyedAndAStoredOneIsWrittenAsTheNearest)
{
    SKIP_WITHOUT_FFMPEG();
    const Pair& p = GetParam();
    BatchItemPtr item = prepareItem(QLatin1String(p.container));
    ASSERT_TRUE(item);
    applyContainer(QLatin1String(p.container));
    model.pickVideoCodec(QLatin1String(p.videoCodec));
    const ChoiceField field =
        p.audio ? ChoiceField{ChoiceRecord::Audio, "codec", 0} : ChoiceField{ChoiceRecord::Video, "codec"};

    // The row keeps its place in the list the rules fill, greyed with why.
    const QStringList rows = model.control(p.audio ? ctl::Convert_AudioCodec : ctl::Convert_VideoCodec).rows;
    const qsizetype row = rows.indexOf(QLatin1String(p.codec));
    const qsizetype mendRow = rows.indexOf(QLatin1String(p.mend));
    ASSERT_GE(row, 0) << rows.join(',').toStdString();
    ASSERT_GE(mendRow, 0) << rows.join(',').toStdString();
    const std::vector<RowVerdict> verdicts = choiceRowVerdicts(*item, field, values(rows), true);
    ASSERT_EQ(verdicts.size(), size_t(rows.size()));
    EXPECT_FALSE(verdicts[size_t(row)].taken);
    const QString reason =
        QStringLiteral("%1 does not carry %2").arg(QLatin1String(p.container), QLatin1String(p.codec));
    EXPECT_EQ(verdicts[size_t(row)].reason, reason);
    EXPECT_TRUE(verdicts[size_t(mendRow)].taken) << verdicts[size_t(mendRow)].reason.toStdString();
    // PassThru is judged by the source's codec, whatever the codec rows.
    EXPECT_EQ(verdicts[0].taken, p.copies) << verdicts[0].reason.toStdString();
    if (!p.copies) {
        EXPECT_TRUE(verdicts[0].reason.contains(QLatin1String("not the source's"))
                    || verdicts[0].reason.contains(QLatin1String("does not carry a copy")))
            << verdicts[0].reason.toStdString();
    }

    // Stored as a preset stores it: the note tells what is written.
    setChoiceField(*item, field, QString::fromLatin1(p.codec));
    const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*item);
    const auto problem = std::find_if(problems.begin(), problems.end(),
                                      [&](const ChoiceProblem& q) { return q.field && *q.field == field; });
    ASSERT_NE(problem, problems.end());
    EXPECT_EQ(problem->note(), QLatin1String(p.mend) + QLatin1String(": ") + reason);

    ASSERT_EQ(build(item), QString());
    const QString& line = item->plan.encodeLine;
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    EXPECT_EQ(streamCodecs(item->outputFile->path(), p.audio ? "audio" : "video"), QStringList{QLatin1String(p.probed)})
        << line.toStdString();
    EXPECT_EQ(choiceFieldValue(*item, field), QVariant(QString::fromLatin1(p.codec)));
}

INSTANTIATE_TEST_SUITE_P(Pairs, ContainerCodecRows, ::testing::ValuesIn(pairs),
                         [](const ::testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

// FLV holds 16-bit PCM at three rates only: the other rate rows are greyed
// for it, and a 48 kHz source kept at "Original" is written at 44.1 kHz.
TEST_F(MatrixTest, FlvPcmIsWrittenAtARateFlvMarks)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = prepareItem(QStringLiteral("FLV"));
    ASSERT_TRUE(item);
    applyContainer(QStringLiteral("FLV"));
    const QStringList codecs = model.control(ctl::Convert_AudioCodec).rows;
    const qsizetype pcm = codecs.indexOf(QStringLiteral("PCM_S16LE"));
    ASSERT_GE(pcm, 0);
    model.pickAudioCodec(qint64(pcm));
    AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
    ASSERT_EQ(audio.codec, QStringLiteral("PCM_S16LE"));
    ASSERT_EQ(audio.sampelrate, QStringLiteral("Original"));

    // The codec row stays open: the rate is the one to change.
    QList<QVariant> codecValues;
    for (const QString& c : codecs)
        codecValues << QVariant(c);
    EXPECT_TRUE(choiceRowVerdicts(*item, {ChoiceRecord::Audio, "codec", 0}, codecValues, true)[size_t(pcm)].taken);
    const QList<QVariant> rates{QStringLiteral("Original"), QStringLiteral("22050Hz"), QStringLiteral("44100Hz"),
                                QStringLiteral("48000Hz")};
    const std::vector<RowVerdict> verdicts =
        choiceRowVerdicts(*item, {ChoiceRecord::Audio, "sampelrate", 0}, rates, true);
    std::vector<bool> taken;
    for (const RowVerdict& v : verdicts)
        taken.push_back(v.taken);
    EXPECT_EQ(taken, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(verdicts[3].reason, QStringLiteral("FLV takes PCM at 44100, 22050 or 11025 Hz"));

    ASSERT_EQ(build(item), QString());
    const QString& line = item->plan.encodeLine;
    EXPECT_TRUE(line.contains(QStringLiteral(" -ar 44100"))) << line.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    const QJsonArray streams = streamsOf(item->outputFile->path());
    bool found = false;
    for (const auto& s : streams) {
        const QJsonObject stream = s.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() != QLatin1String("audio"))
            continue;
        found = true;
        EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("pcm_s16le"));
        EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(audio.sampelrate, QStringLiteral("Original"));
}

} // namespace
} // namespace kestrova::test
