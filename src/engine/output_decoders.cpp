#include "engine/output_decoders.h"

#include "ffmpeg/ffmpeg_args.h"

#include "batch/state_reset.h"
#include "engine/batch_scheduler.h"
#include "engine/work_files.h"
#include "platform/process_runner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <limits>

namespace kestrova::engine {

namespace {

// How long a decoder with nothing to do waits, once no job runs or waits,
// before it ends.
constexpr int IdleMs = 5000;

// The longest answer a decoder gives (a file of many streams stays far
// below it, and so do the fine grids of a nearly still stretch's pictures
// out to the reach either side of two times, some 14 MB at 60 fps); more
// without a line end is no answer.
constexpr qsizetype LongestAnswer = qsizetype(64) << 20;

QString secondsText(qint64 ms)
{
    return QString::number((ms + 999) / 1000);
}

} // namespace

struct OutputDecoders::Decoder {
    quint64 id = 0;
    std::unique_ptr<platform::ProcessRunner> runner;
    std::optional<Request> busy;
    QByteArray pending; // the answer's line so far
    // The request's time bound (it may end the decoder from its own
    // signal: it goes later).
    QTimer* bound = nullptr;
    // It was started with the program's font configuration.
    bool fontconfig = false;
};

OutputDecoders::OutputDecoders()
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(IdleMs);
    connect(&m_idle, &QTimer::timeout, this, &OutputDecoders::endIdleDecoders);
}

OutputDecoders::~OutputDecoders()
{
    reset();
}

QString OutputDecoders::program() const
{
    if (!m_program.isEmpty())
        return m_program;
    return ffmpeg::checkDecoderProgram();
}

int OutputDecoders::running() const
{
    return int(m_decoders.size());
}

int OutputDecoders::busy() const
{
    return int(std::count_if(m_decoders.begin(), m_decoders.end(),
                             [](const std::unique_ptr<Decoder>& d) { return d->busy.has_value(); }));
}

quint64 OutputDecoders::decode(const QString& file, bool picture, qint64 boundMs, Done done)
{
    if (m_longestBound > 0)
        boundMs = std::min(boundMs, m_longestBound);
    Request request{++m_lastRequest, file, picture, std::max<qint64>(1, boundMs), std::move(done)};
    const quint64 number = request.number;
    m_waiting.push_back(std::move(request));
    QMetaObject::invokeMethod(this, &OutputDecoders::dispatch, Qt::QueuedConnection);
    return number;
}

quint64 OutputDecoders::decodeWithEnds(const QString& file, qint64 boundMs, Done done)
{
    if (m_longestBound > 0)
        boundMs = std::min(boundMs, m_longestBound);
    Request request{++m_lastRequest, file, true, std::max<qint64>(1, boundMs), std::move(done), std::nullopt, true};
    const quint64 number = request.number;
    m_waiting.push_back(std::move(request));
    QMetaObject::invokeMethod(this, &OutputDecoders::dispatch, Qt::QueuedConnection);
    return number;
}

quint64 OutputDecoders::fingerprint(const QString& file, const FingerprintAsk& ask, qint64 boundMs, Done done)
{
    if (m_longestBound > 0)
        boundMs = std::min(boundMs, m_longestBound);
    Request request{++m_lastRequest, file, false, std::max<qint64>(1, boundMs), std::move(done), ask};
    const quint64 number = request.number;
    m_waiting.push_back(std::move(request));
    QMetaObject::invokeMethod(this, &OutputDecoders::dispatch, Qt::QueuedConnection);
    return number;
}

void OutputDecoders::cancel(quint64 request)
{
    m_answering.erase(request);
    m_waiting.erase(
        std::remove_if(m_waiting.begin(), m_waiting.end(), [request](const Request& r) { return r.number == request; }),
        m_waiting.end());
    for (const std::unique_ptr<Decoder>& decoder : m_decoders) {
        if (decoder->busy && decoder->busy->number == request) {
            // It is in the middle of the file: only its end frees it.
            remove(*decoder);
            QMetaObject::invokeMethod(this, &OutputDecoders::dispatch, Qt::QueuedConnection);
            return;
        }
    }
}

void OutputDecoders::reset()
{
    m_waiting.clear();
    m_answering.clear();
    while (!m_decoders.empty())
        remove(*m_decoders.front());
    m_idle.stop();
    m_mostAtOnce = 0;
}

void OutputDecoders::dispatch()
{
    const size_t lanes = size_t(std::max<qint64>(1, BatchScheduler::jobLimit()));
    while (!m_waiting.empty()) {
        const auto idle = std::find_if(m_decoders.begin(), m_decoders.end(),
                                       [](const std::unique_ptr<Decoder>& d) { return !d->busy; });
        // A decoder started before the font configuration was written is
        // started again with it.
        if (idle != m_decoders.end() && !(*idle)->fontconfig && fontconfigWrittenThisRun()) {
            remove(**idle);
            continue;
        }
        if (idle != m_decoders.end()) {
            Request request = std::move(m_waiting.front());
            m_waiting.pop_front();
            send(**idle, std::move(request));
            continue;
        }
        if (m_decoders.size() >= lanes)
            break;
        m_decoders.push_back(std::make_unique<Decoder>());
        m_decoders.back()->id = ++m_lastDecoder;
        m_mostAtOnce = std::max(m_mostAtOnce, int(m_decoders.size()));
        Decoder& decoder = *m_decoders.back();
        Request request = std::move(m_waiting.front());
        m_waiting.pop_front();
        decoder.busy = std::move(request);
        startDecoder(decoder);
    }
    // A decoder with nothing to do ends once the batch is over.
    if (m_waiting.empty() && !m_idle.isActive()
        && std::any_of(m_decoders.begin(), m_decoders.end(),
                       [](const std::unique_ptr<Decoder>& d) { return !d->busy; }))
        m_idle.start();
}

OutputDecoders::Decoder* OutputDecoders::find(quint64 id) const
{
    const auto found = std::find_if(m_decoders.begin(), m_decoders.end(),
                                    [id](const std::unique_ptr<Decoder>& d) { return d->id == id; });
    return found == m_decoders.end() ? nullptr : found->get();
}

void OutputDecoders::startDecoder(Decoder& decoder)
{
    // Its signals find it by its number: it may have ended meanwhile.
    const quint64 id = decoder.id;
    decoder.bound = new QTimer;
    decoder.bound->setSingleShot(true);
    connect(decoder.bound, &QTimer::timeout, this, [this, id] {
        if (Decoder* d = find(id))
            fail(*d, QStringLiteral("it gave no answer within %1 s").arg(secondsText(d->busy ? d->busy->boundMs : 0)));
    });
    decoder.runner = platform::ProcessRunner::create();
    platform::ProcessRunner* runner = decoder.runner.get();
    connect(runner, &platform::ProcessRunner::outputReceived, this, [this, id](const QString& chunk) {
        if (Decoder* d = find(id))
            read(*d, chunk);
    });
    connect(runner, &platform::ProcessRunner::finished, this, [this, id](int exitCode, bool crashed) {
        Decoder* d = find(id);
        if (!d)
            return;
        if (!d->busy)
            remove(*d);
        else
            fail(*d, crashed ? QStringLiteral("it crashed") : QStringLiteral("it ended (exit code %1)").arg(exitCode));
    });
    connect(runner, &platform::ProcessRunner::startFailed, this, [this, id](const QString& message) {
        if (Decoder* d = find(id))
            fail(*d, QStringLiteral("it could not be started (%1)").arg(message));
    });
    const QString path = program();
    if (!QFileInfo(path).isExecutable()) {
        // Answered on a later turn, as any other failure.
        QMetaObject::invokeMethod(
            this,
            [this, id, path] {
                if (Decoder* d = find(id))
                    fail(*d, QStringLiteral("it is not installed (%1)").arg(path));
            },
            Qt::QueuedConnection);
        return;
    }
    // The subtitles a job burns in are drawn with the program's own font
    // configuration (engine/work_files.h); so are those the check draws on
    // the source's pictures beside them, once it is written.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    decoder.fontconfig = fontconfigWrittenThisRun();
    if (decoder.fontconfig)
        env = withFontconfig(env);
    runner->start(path, {}, env);
    // A start that failed has answered the request and ended the decoder.
    Decoder* const started = find(id);
    if (!started || !started->busy)
        return;
    Request request = std::move(*started->busy);
    started->busy.reset();
    send(*started, std::move(request));
}

int OutputDecoders::threadsFor(const Load& load)
{
    // A picture's decode takes the lanes nothing else wants: those no job
    // holds or waits for and no other decode uses. Beside encodes still to
    // start it takes at most a lane's share of the processors, and no more
    // than four: a long output's verdict then follows its encode within a
    // second (a 10-minute output decodes in 3.0 s on one thread, 0.95 s on
    // four), while its work stays what it was on one (per thread 92 % of one
    // thread's speed on two, 80 % on four, 61 % on eight), so the encodes
    // beside it lose nothing over the batch. Once none waits, the batch ends
    // with its last encodes and checks: a check then takes its share of the
    // processors beside those, so that the last verdicts follow the last
    // encodes closely.
    constexpr qint64 kThreadsBesideWaitingEncodes = 4;
    const qint64 lanes = std::max<qint64>(1, load.lanes);
    const qint64 processors = std::max(1, load.processors);
    const qint64 freeLanes = lanes - std::min(lanes, load.running + load.waiting) - load.busy;
    if (load.waiting > 0) {
        const qint64 laneShare = std::clamp<qint64>(processors / (lanes + load.busy), 1, kThreadsBesideWaitingEncodes);
        return int(std::clamp<qint64>(std::max(freeLanes, laneShare), 1, 64));
    }
    const qint64 share = processors / (load.running + load.busy + 1);
    return int(std::clamp<qint64>(std::max(freeLanes, share), 1, 64));
}

int OutputDecoders::pictureThreads() const
{
    const BatchScheduler& scheduler = batchScheduler();
    return threadsFor({BatchScheduler::jobLimit(), scheduler.runningJobs(), qint64(scheduler.queuedJobs().size()),
                       busy(), QThread::idealThreadCount()});
}

void OutputDecoders::send(Decoder& decoder, Request request)
{
    const int threads = request.picture || request.fingerprints ? pictureThreads() : 1;
    const QByteArray text = request.fingerprints
        ? fingerprintRequest(request.number, request.file, *request.fingerprints, threads)
        : decodeRequest(request.number, request.file, request.picture, threads, request.ends);
    if (text.isEmpty()) {
        answer(std::move(request), {std::nullopt, QStringLiteral("its name cannot be handed to the decoder")});
        return;
    }
    decoder.pending.clear();
    decoder.bound->start(int(std::min<qint64>(request.boundMs, std::numeric_limits<int>::max())));
    decoder.busy = std::move(request);
    // The last step: a runner may tell of its end inside the write.
    decoder.runner->writeToStdin(text);
}

void OutputDecoders::read(Decoder& decoder, const QString& chunk)
{
    decoder.pending += chunk.toUtf8();
    const qsizetype end = decoder.pending.indexOf('\n');
    if (end < 0) {
        if (decoder.pending.size() > LongestAnswer)
            fail(decoder, QStringLiteral("it answered what could not be read"));
        return;
    }
    DecodeOutcome outcome;
    if (decoder.busy && end == decoder.pending.size() - 1) {
        const QByteArrayView line = QByteArrayView(decoder.pending).first(end);
        if (decoder.busy->fingerprints)
            outcome.fingerprints = readFingerprintAnswer(line, decoder.busy->number);
        else
            outcome.decoded = readDecodeAnswer(line, decoder.busy->number);
    }
    if (!outcome.decoded && !outcome.fingerprints) {
        fail(decoder, QStringLiteral("it answered what could not be read"));
        return;
    }
    decoder.bound->stop();
    decoder.pending.clear();
    Request request = std::move(*decoder.busy);
    decoder.busy.reset();
    answer(std::move(request), std::move(outcome));
    QMetaObject::invokeMethod(this, &OutputDecoders::dispatch, Qt::QueuedConnection);
}

void OutputDecoders::fail(Decoder& decoder, const QString& failure)
{
    std::optional<Request> request = std::move(decoder.busy);
    decoder.busy.reset();
    remove(decoder);
    if (request)
        answer(std::move(*request), {std::nullopt, failure});
    QMetaObject::invokeMethod(this, &OutputDecoders::dispatch, Qt::QueuedConnection);
}

void OutputDecoders::answer(Request request, DecodeOutcome outcome)
{
    const quint64 number = request.number;
    m_answering[number] = std::move(request.done);
    QMetaObject::invokeMethod(
        this,
        [this, number, outcome = std::move(outcome)] {
            const auto found = m_answering.find(number);
            if (found == m_answering.end())
                return;
            Done done = std::move(found->second);
            m_answering.erase(found);
            if (done)
                done(outcome);
        },
        Qt::QueuedConnection);
}

void OutputDecoders::remove(Decoder& decoder)
{
    const auto found = std::find_if(m_decoders.begin(), m_decoders.end(),
                                    [&decoder](const std::unique_ptr<Decoder>& d) { return d.get() == &decoder; });
    if (found == m_decoders.end())
        return;
    std::unique_ptr<Decoder> ending = std::move(*found);
    m_decoders.erase(found);
    if (ending->bound) {
        ending->bound->stop();
        ending->bound->disconnect(this);
        ending->bound->deleteLater();
    }
    if (ending->runner) {
        ending->runner->disconnect(this);
        ending->runner->kill();
        ending->runner.release()->deleteLater();
    }
}

void OutputDecoders::endIdleDecoders()
{
    // While the batch runs, its decoders stay for its next outputs.
    const BatchScheduler& scheduler = batchScheduler();
    if (!scheduler.runningControllers().empty() || !scheduler.queuedJobs().empty()) {
        m_idle.start();
        return;
    }
    std::vector<Decoder*> idle;
    for (const std::unique_ptr<Decoder>& decoder : m_decoders) {
        if (!decoder->busy)
            idle.push_back(decoder.get());
    }
    for (Decoder* decoder : idle)
        remove(*decoder);
}

OutputDecoders& outputDecoders()
{
    static OutputDecoders decoders;
    return decoders;
}

namespace {

const ModuleStateReset resetOutputDecoders([] { outputDecoders().reset(); });

} // namespace

} // namespace kestrova::engine
