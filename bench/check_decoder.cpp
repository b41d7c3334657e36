// The check's decoder (kestrova-decode) on the outputs of 1 s, 3 s and 30 s
// sources, asked what the check of each job asks it: the output's decode
// with the fingerprints of its first and last pictures, and the
// fingerprints of the source's pictures near the span's ends. The sources
// are made once (640x360 pictures at 25 a second with sound, as the batch
// benchmark's), imported by the real import, their lines built by the
// command-line builder (the startup's built-in choice) and run through
// ffmpeg; the requests are the check's own (decodeRequest and
// fingerprintRequest of what the item's plan asks), sent at once to two
// decoders kept for the whole run, one each, as the check sends them and
// as the batch keeps its decoders. Each request is
// timed from its sending to its answer, and the verdict's wait (the later
// of the two) beside their sum, the median of the rounds; the
// decoder's threads are those a check gets beside encodes still to start
// (one) unless told.
//
// With "--callgrind" each request is also run once in a decoder of its own
// under valgrind's callgrind, and the instructions it took are printed: a
// figure that does not move with the machine's load. The request files and
// callgrind's output stay in the folder printed, for callgrind_annotate.
//
// With "--decoder PATH" that program is asked in place of the one beside
// the benchmark (another build's, to compare the two on the same outputs).
//
//   bench_check_decoder [rounds (default 7)] [SECONDS ...] [--threads N] [--callgrind] [--decoder PATH]
//
// Run it from the build's bench folder (the built-in presets lie there).

#include "import_support.h"

#include "batch/batch_list.h"
#include "check/output_decode.h"
#include "check/picture_ends.h"
#include "check/planned_output_check.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "ffmpeg/ffmpeg_args.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "records/batch_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace kestrova;

namespace {

// A source and the output its job wrote, with the check's two requests
// (their serials left to the sending).
struct Case {
    int seconds = 0;
    QString source;
    QString output;
    bool ends = false; // the output's decode gives its ends too
    std::optional<engine::FingerprintAsk> ask;
};

// One decoder kept for the run, as the batch keeps its decoders.
class KeptDecoder {
public:
    bool start(const QString& program)
    {
        m_process.setProgram(program);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] {
            if (!m_answered && m_process.canReadLine()) {
                m_ms = double(m_clock.nsecsElapsed()) / 1e6;
                m_answer = m_process.readLine();
                m_answered = true;
            }
        });
        m_process.start();
        return m_process.waitForStarted(10000);
    }
    ~KeptDecoder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    // Sends `request`; its answer comes on the event loop.
    void send(const QByteArray& request)
    {
        m_answered = false;
        m_answer.clear();
        m_clock.start();
        m_process.write(request);
    }
    bool answered() const { return m_answered; }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The time from the sending to the answer's line, and the line.
    double ms() const { return m_ms; }
    const QByteArray& answer() const { return m_answer; }

private:
    QProcess m_process;
    QElapsedTimer m_clock;
    bool m_answered = false;
    double m_ms = 0;
    QByteArray m_answer;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `program` with `args` to its end; true on its exit code 0.
bool run(const QString& program, const QStringList& args, const QString& input = QString(),
         QByteArray* errors = nullptr)
{
    QProcess process;
    if (!input.isEmpty())
        process.setStandardInputFile(input);
    else
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
    if (errors)
        *errors = process.readAllStandardError();
    return ran && process.exitCode() == 0;
}

// The instructions of a run of the decoder on one request under callgrind
// (its "summary:" line), its output kept as `out`; 0 where it gave none.
// Without `start`, those of its main function only: a kept decoder starts
// once for many requests.
qint64 instructions(const QString& decoder, const QString& requestFile, const QString& out, bool start = false)
{
    QByteArray errors;
    QStringList args = {"--tool=callgrind", "--callgrind-out-file=" + out, "--dump-instr=no"};
    if (!start)
        args << QStringLiteral("--toggle-collect=main");
    run(QStringLiteral("valgrind"), args << decoder, requestFile, &errors);
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression summary(QStringLiteral("^(?:summary|totals): (\\d+)"),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = summary.match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::useOffscreenPrivateHome(home);
    QGuiApplication app(argc, argv);
    int rounds = 7;
    int threads = 1;
    bool callgrind = false;
    QString otherDecoder;
    std::vector<int> lengths;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--callgrind"))
            callgrind = true;
        else if (arg == QLatin1String("--decoder") && i + 1 < argc)
            otherDecoder = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--threads") && i + 1 < argc)
            threads = std::clamp(QString::fromLocal8Bit(argv[++i]).toInt(), 1, 64);
        else if (i == 1)
            rounds = std::max(1, arg.toInt());
        else if (arg.toInt() > 0)
            lengths.push_back(arg.toInt());
    }
    if (lengths.empty())
        lengths = {1, 3, 30};

    const QString ffmpeg = bench::findFfmpeg();
    if (ffmpeg.isEmpty() || !bench::setUpImport(ffmpeg))
        return 1;
    // The starters' host: no window to ask; what a start that is refused
    // says is printed.
    struct PrintingStarts : CmdlineHost {
        void showMessage(const QString& message, const QString& explanation) override
        {
            std::fprintf(stderr, "%s %s\n", qPrintable(message), qPrintable(explanation));
        }
    } starts;
    setCmdlineHost(&starts);
    const QString decoder = otherDecoder.isEmpty() ? ffmpeg::checkDecoderProgram() : otherDecoder;
    if (!QFileInfo(decoder).isExecutable()) {
        std::fprintf(stderr, "no check decoder at %s\n", qPrintable(decoder));
        return 1;
    }
    QTemporaryDir dir;
    dir.setAutoRemove(!callgrind);

    // The sources, imported; the builder's line of each run to its output.
    std::vector<Case> cases;
    for (const int seconds : lengths) {
        Case c;
        c.seconds = seconds;
        const QString length = QString::number(seconds);
        c.source = dir.filePath(QStringLiteral("clip%1s.mp4").arg(seconds));
        if (!run(ffmpeg,
                 {"-hide_banner", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=" + length, "-f",
                  "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v", "libx264",
                  "-preset", "ultrafast", "-c:a", "aac", c.source})) {
            std::fprintf(stderr, "could not make the source\n");
            return 1;
        }
        BatchItems.clear();
        ImportFilesToBatch({makeFile(c.source)});
        while (importIsRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (BatchItems.count() != 1) {
            std::fprintf(stderr, "the import failed\n");
            return 1;
        }
        const BatchItemPtr item = BatchItems.at(0);
        const QString folder = dir.filePath(QStringLiteral("out%1").arg(seconds));
        QDir().mkpath(folder);
        item->destinationPath = makeFile(folder);
        std::optional<StartOutcome> prepared;
        if (prepareItemLines(item, BuildRequest(), [&prepared](StartOutcome outcome) { prepared = outcome; }))
            while (!prepared)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (prepared != StartOutcome::Queued || !item->outputFile || !item->plan.passLines.isEmpty()) {
            std::fprintf(stderr, "the line of %s could not be built\n", qPrintable(c.source));
            return 1;
        }
        c.output = item->outputFile->path();
        const QStringList args = platform::splitCommandLine(item->plan.encodeLine);
        if (!run(ffmpeg, args)) {
            std::fprintf(stderr, "the encode failed: %s\n", qPrintable(item->plan.encodeLine));
            return 1;
        }
        c.ask = engine::sourceFingerprintAsk(item->plan.planned);
        c.ends = c.ask.has_value();
        std::printf("%d s: %s\n", seconds, qPrintable(item->plan.encodeLine));
        cases.push_back(c);
    }

    const auto outputRequest = [&](const Case& c, quint64 serial) {
        return engine::decodeRequest(serial, c.output, true, threads, c.ends);
    };
    const auto sourceRequest = [&](const Case& c, quint64 serial) {
        return c.ask ? engine::fingerprintRequest(serial, c.source, *c.ask, threads) : QByteArray();
    };

    // The output's decode and the source's fingerprints each in a decoder
    // of its own, as the check asks for them: the verdict waits for the
    // later of the two.
    KeptDecoder outputDecoder;
    KeptDecoder sourceDecoder;
    if (!outputDecoder.start(decoder) || !sourceDecoder.start(decoder)) {
        std::fprintf(stderr, "the decoder did not start\n");
        return 1;
    }
    quint64 serial = 0;
    std::printf("\n%d rounds, %d decoder thread(s), load %s\n", rounds, threads, qPrintable(bench::loadAverages(3)));
    std::printf("%-6s %12s %12s %12s %12s\n", "output", "decode ms", "source ms", "verdict ms", "sum ms");
    for (const Case& c : cases) {
        std::vector<double> decodes;
        std::vector<double> sources;
        std::vector<double> verdicts;
        std::vector<double> sums;
        // The first round warms the decoders and the file system's cache.
        for (int r = 0; r <= rounds; ++r) {
            QElapsedTimer clock;
            clock.start();
            outputDecoder.send(outputRequest(c, ++serial));
            if (c.ask)
                sourceDecoder.send(sourceRequest(c, ++serial));
            const auto done = [&] { return outputDecoder.answered() && (!c.ask || sourceDecoder.answered()); };
            while (!done() && outputDecoder.running() && sourceDecoder.running() && clock.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
            if (!done()) {
                std::fprintf(stderr, "the decoder gave no answer\n");
                return 1;
            }
            if (r == 0 && c.seconds == cases.front().seconds)
                std::printf("(the output's answer: %.120s...)\n", outputDecoder.answer().constData());
            if (r == 0)
                continue;
            const double source = c.ask ? sourceDecoder.ms() : 0.0;
            decodes.push_back(outputDecoder.ms());
            sources.push_back(source);
            verdicts.push_back(std::max(outputDecoder.ms(), source));
            sums.push_back(outputDecoder.ms() + source);
        }
        std::printf("%-6s %12.1f %12.1f %12.1f %12.1f\n", qPrintable(QStringLiteral("%1 s").arg(c.seconds)),
                    median(decodes), median(sources), median(verdicts), median(sums));
    }

    if (callgrind) {
        std::printf("\ninstructions (callgrind, one run of each request in a decoder of its own, its start left "
                    "out), in %s\n",
                    qPrintable(dir.path()));
        std::printf("%-6s %16s %16s %16s\n", "output", "decode", "source", "total");
        for (const Case& c : cases) {
            qint64 counts[2] = {0, 0};
            for (int which = 0; which < 2; ++which) {
                const QByteArray request = which == 0 ? outputRequest(c, 1) : sourceRequest(c, 1);
                if (request.isEmpty())
                    continue;
                const QString name = QStringLiteral("%1s-%2").arg(c.seconds).arg(which == 0 ? "decode" : "source");
                QFile file(dir.filePath(name + QStringLiteral(".request")));
                if (!file.open(QIODevice::WriteOnly) || file.write(request) != request.size())
                    return 1;
                file.close();
                counts[which] = instructions(decoder, file.fileName(), dir.filePath(name + QStringLiteral(".out")));
            }
            std::printf("%-6s %16lld %16lld %16lld\n", qPrintable(QStringLiteral("%1 s").arg(c.seconds)), counts[0],
                        counts[1], counts[0] + counts[1]);
        }
        // A decoder's start and end with no request: what each of the
        // batch's decoders costs once.
        QFile none(dir.filePath(QStringLiteral("none.request")));
        if (!none.open(QIODevice::WriteOnly))
            return 1;
        none.close();
        std::printf("a decoder's start and end: %lld\n",
                    instructions(decoder, none.fileName(), dir.filePath(QStringLiteral("start.out")), true));
    }
    return 0;
}
