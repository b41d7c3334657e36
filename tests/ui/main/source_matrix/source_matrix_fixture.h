#pragma once

// The source matrix's fixture: the container presets every source goes
// through, the test's own decode of an output to its end, stream by
// stream, and the rows run as a user runs them (Add Files, a preset, the
// row's settings, Start All, "Send Source File to the Trash" on), each
// row's verdict held against that decode.

#include "ui/main/batch_list_fixture.h"

#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "records/audio_record.h"
#include "records/filter_record.h"
#include "records/video_record.h"
#include "support/cut_and_multitrack_media.h"
#include "support/user_sources.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/presets/preset_apply.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_video_settings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>

namespace kestrova::test {

inline constexpr double kSourceSeconds = 3.0;
// Every source's sound is stereo.
inline constexpr int kSourceChannels = 2;

// ---------------------------------------------------------------- sources

struct SourceKind {
    const char* name; // in the test's name
    const char* file;
    bool picture;
    std::function<bool(const QString& path)> make;
};

// Whether ffmpeg makes a file of `arguments` (the tests' own encodes).
inline bool ffmpegMakes(const QStringList& arguments)
{
    return media_detail::ffmpegRun(arguments);
}

inline QStringList args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out << QLatin1String(a);
    return out;
}

// ---------------------------------------------------------------- presets

struct PresetKind {
    const char* entry;
    bool picture; // writes a picture
    bool sound;   // writes sound
};

// One built-in preset for each container the program writes, and every
// sound-only format.
inline const std::vector<PresetKind>& picturePresets()
{
    static const std::vector<PresetKind> presets{
        {"MP4 Container [.mp4]", true, true},      {"MOV Container [.mov]", true, true},
        {"MATROSKA Container [.mkv]", true, true}, {"AVI Container [.avi]", true, true},
        {"MPEG Container [.mpg]", true, true},     {"MPEG TS Container [.ts]", true, true},
        {"MPEG PS Container [.ps]", true, true},   {"AVCHD Container [.m2ts]", true, true},
        {"VOB Container [.vob]", true, true},      {"MXF Container [.mxf]", true, true},
        {"WEBM Container [.webm]", true, true},    {"GXF Container [.gxf]", true, true},
        {"FLV Container [.flv]", true, true},      {"OGG Container [.ogg]", true, true},
        {"3GP Container [.3gp]", true, true},      {"ASF Container [.asf]", true, true},
        {"RealMedia Container [.rm]", true, true}, {"AVS Container [.cavs]", true, false},
        {"Animated GIF [.gif]", true, false},      {"DV PAL [.dv]", true, true},
    };
    return presets;
}

inline const std::vector<PresetKind>& soundPresets()
{
    static const std::vector<PresetKind> presets{
        {"AAC [.m4a]", false, true},  {"MP3 [.mp3]", false, true},  {"AC3 [.ac3]", false, true},
        {"OGG [.ogg]", false, true},  {"WAV [.wav]", false, true},  {"FLAC [.flac]", false, true},
        {"ALAC [.m4a]", false, true}, {"WMA2 [.wma]", false, true}, {"CAF [.caf]", false, true},
    };
    return presets;
}

// Combinations the program refuses at Start, with the reason it gives.
struct Exclusion {
    const char* source; // a source kind's name; nullptr: every source
    const char* preset;
    const char* reason;        // a pattern of the explanation Start shows
    const char* lackedEncoder; // where it holds: the ffmpeg in use lacks this encoder
};

inline const Exclusion kExclusions[] = {
    {nullptr, "AVS Container [.cavs]", "which the ffmpeg in use does not have", "libxavs"},
};

// Whether the ffmpeg on the path has the encoder `name`.
inline bool ffmpegHasEncoderNamed(const char* name)
{
    static const QString encoders = [] {
        QString text;
        runTool(findTool(QStringLiteral("ffmpeg")), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")},
                &text);
        return text;
    }();
    return encoders.contains(QRegularExpression(QStringLiteral("\\s%1\\s").arg(QLatin1String(name))));
}

inline const Exclusion* exclusionFor(const SourceKind& source, const PresetKind& preset)
{
    for (const Exclusion& e : kExclusions) {
        if ((!e.source || QLatin1String(e.source) == QLatin1String(source.name))
            && QLatin1String(e.preset) == QLatin1String(preset.entry) && !ffmpegHasEncoderNamed(e.lackedEncoder))
            return &e;
    }
    return nullptr;
}

// What a container adds to every output that no row can take away.
struct ContainerTrait {
    const char* preset;
    double extraSoundSeconds;
};

inline constexpr ContainerTrait kTraits[] = {
    // GXF carries sound in packets of 32768 samples, the last one filled
    // out with silence.
    {"GXF Container [.gxf]", 32768.0 / 48000},
    // AVI and RealMedia hold no start of a sound's own: its lead-in before
    // the source's first sample (a WMV's picture opens at 43 ms) is
    // written as silence.
    {"AVI Container [.avi]", 0.15},
    {"RealMedia Container [.rm]", 0.15},
};

inline const ContainerTrait* traitOf(const PresetKind& preset)
{
    for (const ContainerTrait& t : kTraits) {
        if (QLatin1String(t.preset) == QLatin1String(preset.entry))
            return &t;
    }
    return nullptr;
}

// ---------------------------------------------------------------- spans

// What of the source the row asks for: all of it, the second second, or
// the second second slowed to half speed (Set PTS 2.0*PTS beside Audio
// Tempo 0.5).
enum class Span { Whole, Trimmed, Slowed };

inline const char* spanName(Span s)
{
    switch (s) {
    case Span::Whole:
        return "whole";
    case Span::Trimmed:
        return "trimmed";
    case Span::Slowed:
        return "slowed";
    }
    return "";
}

inline constexpr Span kSpans[] = {Span::Whole, Span::Trimmed, Span::Slowed};

// The output's length the row asks for, and the source's seconds it takes.
inline double expectedSeconds(Span s)
{
    return s == Span::Whole ? kSourceSeconds : s == Span::Trimmed ? 1.0 : 2.0;
}
inline double sourceSecondsTaken(Span s)
{
    return s == Span::Whole ? kSourceSeconds : 1.0;
}

// ---------------------------------------------------------------- decode

struct DecodedStream {
    int index = 0;
    QString type; // "video", "audio", ...
    QString codec;
    bool cover = false;
    int frames = 0;
    qint64 samples = 0;
    int sampleRate = 0;
    int channels = 0;
    double first = NAN; // the earliest frame's time
    double end = NAN;   // the latest frame's time plus its duration
    double next = NAN;  // where the frame after the last one read is shown

    double soundSeconds() const { return sampleRate > 0 ? double(samples) / sampleRate : 0; }
    double pictureSeconds() const { return std::isnan(first) ? 0 : end - first; }
};

struct Decoded {
    bool opened = false;
    std::vector<DecodedStream> streams;
    QString errors; // what the decoder said at -v error

    const DecodedStream* firstOf(const char* type, bool cover = false) const
    {
        for (const DecodedStream& s : streams) {
            if (s.type == QLatin1String(type) && s.cover == cover)
                return &s;
        }
        return nullptr;
    }
    QString facts() const
    {
        QStringList parts;
        for (const DecodedStream& s : streams) {
            if (s.type == QLatin1String("audio"))
                parts << QStringLiteral("#%1 %2 %3 Hz %4 ch: %5 s in %6 frames")
                             .arg(s.index)
                             .arg(s.codec)
                             .arg(s.sampleRate)
                             .arg(s.channels)
                             .arg(s.soundSeconds(), 0, 'f', 3)
                             .arg(s.frames);
            else
                parts << QStringLiteral("#%1 %2%3: %4 frames over %5 s")
                             .arg(s.index)
                             .arg(s.codec, s.cover ? QStringLiteral(" (cover)") : QString())
                             .arg(s.frames)
                             .arg(s.pictureSeconds(), 0, 'f', 3);
        }
        if (!opened)
            parts << QStringLiteral("does not open");
        if (!errors.isEmpty())
            parts << QStringLiteral("errors: ") + errors.left(300);
        return parts.join(QStringLiteral("; "));
    }
};

inline double jsonNumber(const QJsonValue& v)
{
    bool ok = false;
    const double n = v.toString().toDouble(&ok);
    if (ok)
        return n;
    return v.isDouble() ? v.toDouble() : NAN;
}

// Every frame of every stream of `path`, decoded to its end by ffprobe.
inline Decoded decodeToEnd(const QString& path)
{
    Decoded decoded;
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
                 QStringLiteral("-show_entries"),
                 QStringLiteral("stream=index,codec_type,codec_name,channels,sample_rate:stream_disposition="
                                "attached_pic:frame=stream_index,nb_samples,best_effort_timestamp_time,pkt_duration_"
                                "time"),
                 path});
    if (!waitForStart(probe) || !waitForEnd(probe, 120000))
        return decoded;
    const QByteArray out = probe.readAllStandardOutput();
    decoded.errors = QString::fromUtf8(probe.readAllStandardError()).trimmed();
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    std::map<int, size_t> at;
    for (const QJsonValue& v : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        DecodedStream stream;
        stream.index = s.value(QStringLiteral("index")).toInt();
        stream.type = s.value(QStringLiteral("codec_type")).toString();
        stream.codec = s.value(QStringLiteral("codec_name")).toString();
        stream.channels = s.value(QStringLiteral("channels")).toInt();
        stream.sampleRate = int(jsonNumber(s.value(QStringLiteral("sample_rate"))));
        stream.cover =
            s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1;
        at[stream.index] = decoded.streams.size();
        decoded.streams.push_back(stream);
    }
    decoded.opened = probe.exitCode() == 0 && !decoded.streams.empty();
    for (const QJsonValue& v : root.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject f = v.toObject();
        const auto found = at.find(f.value(QStringLiteral("stream_index")).toInt());
        if (found == at.end())
            continue;
        DecodedStream& s = decoded.streams[found->second];
        ++s.frames;
        s.samples += f.value(QStringLiteral("nb_samples")).toInt();
        double time = jsonNumber(f.value(QStringLiteral("best_effort_timestamp_time")));
        double duration = jsonNumber(f.value(QStringLiteral("pkt_duration_time")));
        if (std::isnan(duration))
            duration = 0;
        // MPEG's program streams stamp a few pictures only: frames come in
        // the order they are shown, an unstamped one after the one before.
        if (std::isnan(time))
            time = s.next;
        s.next = time + duration;
        if (!std::isnan(time)) {
            if (std::isnan(s.first) || time < s.first)
                s.first = time;
            if (std::isnan(s.end) || time + duration > s.end)
                s.end = time + duration;
        }
    }
    return decoded;
}

// What the row asks of its output.
struct Expected {
    double seconds = 0;
    bool picture = false;
    bool sound = false;
    int channels = 0; // 0: not judged
    int minFrames = 0;
    int maxFrames = 0;
    double extraSoundSeconds = 0; // sound a container adds past the end
    // How much longer the output runs than the span of the source it takes:
    // a seek's and a frame's slack in the source's time grow with it.
    double stretch = 1;
};

// Channels a channels row writes: "Original" the source's.
inline int channelsOfRow(const QString& row, int source)
{
    if (row.isEmpty() || row.compare(QLatin1String("Original"), Qt::CaseInsensitive) == 0)
        return source;
    if (row.compare(QLatin1String("Mono"), Qt::CaseInsensitive) == 0)
        return 1;
    if (row.compare(QLatin1String("Stereo"), Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

// A frame rate row's rate: "Original" the source's.
inline double rateOfRow(const QString& row)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+(\\.\\d+)?)"));
    const QRegularExpressionMatch m = number.match(row);
    return m.hasMatch() ? m.captured(1).toDouble() : double(kUserClipRate);
}

// What is wrong with the decoded output, each shortfall in a few words;
// none when it is whole.
inline QStringList shortfalls(const Decoded& d, const Expected& e)
{
    QStringList wrong;
    if (!d.opened)
        return {QStringLiteral("the output does not open")};
    if (!d.errors.isEmpty())
        wrong << QStringLiteral("decode errors");
    const double soundSlack = 0.1 * e.stretch;
    if (e.sound) {
        const DecodedStream* s = d.firstOf("audio");
        if (!s)
            wrong << QStringLiteral("no sound");
        else {
            const double over = s->soundSeconds() - e.seconds;
            if (over < -soundSlack || over > soundSlack + e.extraSoundSeconds)
                wrong << QStringLiteral("sound %1 s of %2 s").arg(s->soundSeconds(), 0, 'f', 3).arg(e.seconds);
            if (e.channels > 0 && s->channels != e.channels)
                wrong << QStringLiteral("%1 channels of %2").arg(s->channels).arg(e.channels);
        }
    } else if (d.firstOf("audio")) {
        wrong << QStringLiteral("sound where none was asked for");
    }
    if (e.picture) {
        const DecodedStream* v = d.firstOf("video");
        if (!v)
            wrong << QStringLiteral("no picture");
        else {
            if (std::abs(v->pictureSeconds() - e.seconds) > (0.1 + 1.0 / kUserClipRate) * e.stretch)
                wrong << QStringLiteral("picture %1 s of %2 s").arg(v->pictureSeconds(), 0, 'f', 3).arg(e.seconds);
            if (v->frames < e.minFrames || v->frames > e.maxFrames)
                wrong << QStringLiteral("%1 frames, not %2 to %3").arg(v->frames).arg(e.minFrames).arg(e.maxFrames);
        }
    } else if (d.firstOf("video")) {
        wrong << QStringLiteral("a picture where none was asked for");
    }
    for (const DecodedStream& s : d.streams) {
        if (s.cover && s.frames < 1)
            wrong << QStringLiteral("an empty cover");
    }
    return wrong;
}

// Chooses row "PassThru" of the selected item's codec list in its window,
// as a click on it does; false where the container does not offer it.
inline bool choosePassThru(bool picture)
{
    PopupMenuAdv* list = picture ? WindowVideoSettings::instance().Convert_VideoCodec
                                 : WindowAudioSettings::instance().Convert_AudioCodec;
    for (int i = 0; i < list->rowCount(); ++i) {
        if (list->rowText(i) == QLatin1String("PassThru")) {
            list->setSelectedRowIndex(i);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- fixture

class SourceMatrixFixture : public TrashOnFixture {
protected:
    void SetUp() override
    {
        TrashOnFixture::SetUp();
        prefs().PrefMaxBatchThreads = 3;
        prefs().PrefOpenOptionWindow = false;
        ASSERT_TRUE(sources.isValid());
    }

    // The source of `kind`, made once for the process.
    static QString sourceOf(const SourceKind& kind)
    {
        static QTemporaryDir folder;
        static std::map<std::string, QString> made;
        QString& path = made[kind.file];
        if (path.isEmpty() && folder.isValid()) {
            const QString file = folder.filePath(QLatin1String(kind.file));
            if (kind.make(file))
                path = file;
        }
        return path;
    }

    // A copy of `original` in this test's folder under `name`: each row has
    // a source of its own, so that the trash tells rows apart.
    QString copyOf(const QString& original, const QString& name)
    {
        const QString copy = sources.filePath(name);
        QFile::remove(copy);
        return QFile::copy(original, copy) ? copy : QString();
    }

    // A copy of `original` for each of `count` rows, named after `file`
    // with the row's number before its extension ("clip 0.mp4"); none where
    // a copy cannot be made (a failure is added).
    QStringList rowCopiesOf(const QString& original, const QString& file, size_t count)
    {
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        QStringList files;
        for (size_t row = 0; row < count; ++row) {
            files << copyOf(original, file.left(dot) + QStringLiteral(" %1").arg(row) + file.mid(dot));
            if (files.back().isEmpty()) {
                ADD_FAILURE() << "could not copy " << original.toStdString();
                return {};
            }
        }
        return files;
    }

    // The preset of each row of a table whose rows name theirs.
    template <class Row>
    static std::vector<const char*> presetsOf(const std::vector<Row>& rows)
    {
        std::vector<const char*> presets;
        for (const Row& row : rows)
            presets.push_back(row.preset);
        return presets;
    }

    // What the rows of a case left: each row's copy of the source, its item
    // once its job ended, and what its row showed before Start.
    struct RowsRan {
        QStringList files;
        std::vector<BatchItemPtr> items;
        std::vector<QString> toldBefore;
    };

    // Makes the source of `c` (its `file`, by its `make`), a copy of it for
    // each of its `rows`, and runs every row under the row's preset with
    // the settings the row's `choose` makes on `self`; `before` runs next,
    // then the row's text is taken. A source that cannot be made is a
    // failure, and no row runs.
    template <class Case, class Self>
    RowsRan runRows(const Case& c, Self& self, const std::function<void(int row, BatchItem&)>& before = {})
    {
        RowsRan ran;
        const QString original = sources.filePath(QStringLiteral("original-") + QLatin1String(c.file));
        if (!c.make(original)) {
            ADD_FAILURE() << "could not make " << c.file;
            return ran;
        }
        ran.files = rowCopiesOf(original, QLatin1String(c.file), c.rows.size());
        if (size_t(ran.files.size()) != c.rows.size())
            return ran;
        ran.toldBefore.resize(c.rows.size());
        ran.items = run(ran.files, presetsOf(c.rows), [&](int row, BatchItem& item) {
            const auto& r = c.rows[size_t(row)];
            if (r.choose)
                r.choose(self, row, item);
            if (before)
                before(row, item);
            ran.toldBefore[size_t(row)] = rowText(rowTexts(row));
        });
        return ran;
    }

    // Adds the files, gives each row its preset and the settings `choose`
    // makes on it, clicks Start All and waits for every job to end.
    std::vector<BatchItemPtr> run(const QStringList& files, const std::vector<const char*>& presets,
                                  const std::function<void(int row, BatchItem&)>& choose)
    {
        showList();
        fakeDialogs.chosenFiles = files;
        clickLeftPane(20);
        fakeDialogs.chosenFiles.clear();
        if (!runEventsUntil([] { return !importIsRunning(); }, 120000) || BatchItems.count() != files.size()) {
            ADD_FAILURE() << "the import gave " << BatchItems.count() << " items of " << files.size();
            return {};
        }
        for (int row = 0; row < files.size(); ++row) {
            selectRow(row);
            PresetApplySteps steps;
            applyPresetChoice({QLatin1String(presets[size_t(row)]), QString()}, {}, steps);
            if (choose)
                choose(row, *BatchItems.at(row));
        }
        const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
        clickLeftPane(120);
        if (!runEventsUntil([&] { return jobsEnded(items); }, 300000)) {
            ADD_FAILURE() << "the jobs did not end";
            return {};
        }
        return items;
    }

    // The trim of the second second, as the trim window stores it.
    static void trimSecondSecond(BatchItem& item)
    {
        item.EncodeTrimming = true;
        item.EncodeTrimmingStart = QStringLiteral("00:00:01");
        item.EncodeTrimmingStop = QStringLiteral("00:00:02");
        item.EncodeTrimmingLength = QStringLiteral("00:00:01");
        item.EncodeTrimmingStartFrame = QStringLiteral("00");
        item.EncodeTrimmingStopFrame = QStringLiteral("00");
    }

    // Half speed, as the filter menu adds it and its editor sets it: Set
    // PTS 2.0*PTS where the output has a picture, Audio Tempo 0.5.
    void slowToHalfSpeed(int row, BatchItem& item, bool picture)
    {
        selectRow(row);
        if (picture) {
            ASSERT_TRUE(addFilterEntry(QStringLiteral("Set PTS")));
            item.EncodeFilterObjects.back()->SetPTSValue = QStringLiteral("2.0*PTS  [Slow down x2]");
        }
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Audio Tempo")));
        item.EncodeFilterObjects.back()->Atempo = 50;
    }

    // The output a row left: the file of a green row, the kept file of a
    // red one.
    static QString outputOf(const BatchItem& item)
    {
        if (!item.failure.keptOutput().isEmpty())
            return item.failure.keptOutput();
        return item.outputFile ? item.outputFile->path() : QString();
    }

    // What a table's row left, in the words its failures give (printed for
    // every row under KESTROVA_MATRIX_FACTS=1): the row's source and
    // output, its verdict, what it told, what the decode found and found
    // wrong, and the line that ran.
    static std::string rowFacts(const QString& source, const BatchItem& item, const QString& told,
                                const Decoded& decoded, const QStringList& wrong)
    {
        const bool green = item.IsConverted && !item.failure.isSet();
        const std::string facts = QStringLiteral("%1 -> %2 (%3)\n  told: %4\n  decoded: %5\n  wrong: %6\n  line: %7")
                                      .arg(QFileInfo(source).fileName(), QFileInfo(outputOf(item)).fileName(),
                                           green ? QStringLiteral("green") : item.failure.reason(), told,
                                           decoded.facts(), wrong.join(QStringLiteral(", ")), item.plan.encodeLine)
                                      .toStdString();
        if (qEnvironmentVariableIsSet("KESTROVA_MATRIX_FACTS"))
            std::cout << facts << std::endl;
        return facts;
    }

    static QString rowText(const std::vector<TextRecorder::Text>& texts)
    {
        QStringList all;
        for (const TextRecorder::Text& t : texts)
            all << t.text;
        return all.join(QStringLiteral(" | "));
    }

    // What `item`'s row asks of its output for `span`.
    static Expected expectedOf(const BatchItem& item, Span span, bool picture, bool sound, int sourceChannels)
    {
        Expected e;
        e.seconds = expectedSeconds(span);
        e.picture = picture;
        e.sound = sound;
        if (!item.EncodeAudioStreamsObjects.empty() && item.EncodeAudioStreamsObjects.front())
            e.channels = channelsOfRow(item.EncodeAudioStreamsObjects.front()->channels, sourceChannels);
        const double rate = item.video() ? rateOfRow(item.video()->fps) : double(kUserClipRate);
        // Every source frame of the span, none dropped; a constant rate
        // repeats some where the span is slowed.
        e.stretch = std::max(1.0, e.seconds / sourceSecondsTaken(span));
        e.minFrames = int(std::lround(sourceSecondsTaken(span) * kUserClipRate)) - 1;
        e.maxFrames = int(std::ceil(e.seconds * std::max(rate, double(kUserClipRate)))) + 2;
        return e;
    }

    // A healthy source's row: green, its output decoded whole, its source
    // sent to the trash. Where it is not, the failure names which way the
    // verdict and the decode part: a false pass (green, the output not
    // whole), a false failure (red, the output whole) or a broken output
    // (red, rightly, but made of a whole source).
    void expectWholeAndGreen(int row, const BatchItem& item, const QString& source, const Expected& expected)
    {
        const bool green = item.IsConverted && !item.failure.isSet();
        const QString output = outputOf(item);
        const Decoded decoded = decodeToEnd(output);
        const QStringList wrong = shortfalls(decoded, expected);
        const bool whole = wrong.isEmpty();
        const char* kind = green == whole ? (whole ? "whole" : "BROKEN OUTPUT")
            : green                       ? "FALSE PASS"
                                          : "FALSE FAILURE";
        const QString said = green ? QStringLiteral("green") : QStringLiteral("red: ") + item.failure.reason();
        const std::string facts =
            QStringLiteral("%1: %2 -> %3 (%4)\n  decoded: %5\n  wrong: %6\n  line: %7")
                .arg(QLatin1String(kind), QFileInfo(source).fileName(), QFileInfo(output).fileName(), said,
                     decoded.facts(), wrong.join(QStringLiteral(", ")), item.plan.encodeLine)
                .toStdString();
        // KESTROVA_MATRIX_FACTS=1 prints what every row left, whole or not.
        if (qEnvironmentVariableIsSet("KESTROVA_MATRIX_FACTS"))
            std::cout << facts << std::endl;
        EXPECT_TRUE(green && whole) << facts;
        if (green) {
            EXPECT_TRUE(trash.moved().contains(source)) << "a whole output sends its source to the trash";
            EXPECT_FALSE(findExact(rowTexts(row), QStringLiteral("Retry"))) << "a green row offers no retry";
        } else {
            expectKeptAndSaid(row, item, source);
        }
    }

    // A red row: its source where it was, not in the trash, the reason on
    // the row.
    void expectKeptAndSaid(int row, const BatchItem& item, const QString& source)
    {
        EXPECT_FALSE(trash.moved().contains(source)) << "the source of a red row stays";
        EXPECT_TRUE(QFileInfo::exists(source));
        const auto texts = rowTexts(row);
        EXPECT_TRUE(findText(texts, item.failure.reason().left(20)))
            << "no reason on the row: " << rowText(texts).toStdString();
        EXPECT_TRUE(findExact(texts, QStringLiteral("Retry"))) << "a red row offers a retry";
    }

    // A row whose output may rightly be broken (a codec copied into a
    // container that does not keep it): green only where the test's decode
    // finds it whole, red only where it does not, and a red row names the
    // stream at fault and never blames the whole source.
    void expectVerdictBothWays(int row, const BatchItem& item, const QString& source, const Expected& expected,
                               const QStringList& alsoWrong)
    {
        const bool green = item.IsConverted && !item.failure.isSet();
        const QString output = outputOf(item);
        const Decoded decoded = decodeToEnd(output);
        const QStringList wrong = shortfalls(decoded, expected) + alsoWrong;
        const bool whole = wrong.isEmpty();
        const QString said = green ? QStringLiteral("green") : QStringLiteral("red: ") + item.failure.reason();
        const std::string facts = QStringLiteral("%1: %2 -> %3 (%4)\n  decoded: %5\n  wrong: %6\n  line: %7")
                                      .arg(QLatin1String(green == whole ? "agrees"
                                                             : green    ? "FALSE PASS"
                                                                        : "FALSE FAILURE"),
                                           QFileInfo(source).fileName(), QFileInfo(output).fileName(), said,
                                           decoded.facts(), wrong.join(QStringLiteral(", ")), item.plan.encodeLine)
                                      .toStdString();
        if (qEnvironmentVariableIsSet("KESTROVA_MATRIX_FACTS"))
            std::cout << facts << std::endl;
        EXPECT_EQ(green, whole) << facts;
        if (green) {
            EXPECT_TRUE(trash.moved().contains(source)) << "a whole output sends its source to the trash";
            return;
        }
        expectKeptAndSaid(row, item, source);
        // A run that ffmpeg itself refused says its own words.
        if (item.failure.keptOutput().isEmpty())
            return;
        static const QRegularExpression named(QStringLiteral(
            "^(The (second |third )?(picture|sound|subtitle) written as |.+ cannot be read back to its end: )"));
        EXPECT_TRUE(named.match(item.failure.reason()).hasMatch()) << "a red row names its stream: " << facts;
        EXPECT_FALSE(item.failure.reason().contains(QLatin1String("the source seems damaged"))) << facts;
    }

    QTemporaryDir sources;
};

} // namespace kestrova::test
