/*
 * Keeps a few decoder processes running and hands each one read at a time, in the order asked.
 * read() queues a request and posts dispatch(), which gives it to an idle reader or starts a new
 * one while fewer than m_most exist; send() writes the request, take() gathers the output until a
 * line is whole, and answer() posts the result. A process that goes wrong ends in fail(), which
 * kills it, answers its read with an empty text and posts its removal. Signals and posted calls
 * carry a reader's id, not its address, so a late one cannot reach a removed reader.
 */
#include "media/packet_readers.h"

#include "platform/native_names.h"
#include "platform/process_runner.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kestrova {

namespace {

// An answer longer than this is none: a film's pictures take a few
// megabytes.
constexpr qsizetype kLongestAnswer = qsizetype(256) * 1024 * 1024;

} // namespace

// Held by unique_ptr, so its address stays the same while m_readers grows. `busy` is the read it
// works on; a reader with neither `busy` nor `ended` set is free for the next one.
struct PacketReaders::Reader {
    quint64 id = 0;
    bool ended = false; // failed, to be removed on a later turn
    std::unique_ptr<platform::ProcessRunner> runner;
    std::unique_ptr<QTimer> bound;
    std::optional<Read> busy;
    QByteArray pending;
};

// At least one reader is allowed: with 0, dispatch() could start none and the reads would wait for
// ever.
PacketReaders::PacketReaders(QString program, int most) : m_program(std::move(program)), m_most(std::max(1, most)) {}

PacketReaders::~PacketReaders()
{
    for (const std::unique_ptr<Reader>& reader : m_readers) {
        if (reader->runner) {
            // Cut off first, so that a signal sent by the kill cannot call into an object being
            // destroyed.
            reader->runner->disconnect(this);
            reader->runner->kill();
        }
    }
}

quint64 PacketReaders::read(const QString& path, int boundMs, Done done)
{
    const quint64 number = ++m_lastRead;
    // Stays in m_live until the answer is handed over or cancel() takes it out; numbers start at
    // 1.
    m_live.insert(number);
    m_waiting.push_back(Read{number, path, boundMs, std::move(done)});
    QMetaObject::invokeMethod(this, &PacketReaders::dispatch, Qt::QueuedConnection);
    return number;
}

void PacketReaders::cancel(quint64 read)
{
    // Covers an answer already posted too: answer() looks the number up again just before calling
    // back.
    m_live.erase(read);
    m_waiting.erase(
        std::remove_if(m_waiting.begin(), m_waiting.end(), [read](const Read& r) { return r.number == read; }),
        m_waiting.end());
    for (const std::unique_ptr<Reader>& reader : m_readers) {
        if (!reader->ended && reader->busy && reader->busy->number == read) {
            // Its answer is no one's: the reader is ended, the read dropped.
            reader->busy->done = nullptr;
            fail(*reader);
            return;
        }
    }
}

int PacketReaders::running() const
{
    return int(
        std::count_if(m_readers.begin(), m_readers.end(), [](const std::unique_ptr<Reader>& r) { return !r->ended; }));
}

PacketReaders::Reader* PacketReaders::find(quint64 id) const
{
    const auto found = std::find_if(m_readers.begin(), m_readers.end(),
                                    [id](const std::unique_ptr<Reader>& r) { return r->id == id && !r->ended; });
    return found == m_readers.end() ? nullptr : found->get();
}

void PacketReaders::dispatch()
{
    while (!m_waiting.empty()) {
        const auto idle = std::find_if(m_readers.begin(), m_readers.end(),
                                       [](const std::unique_ptr<Reader>& r) { return !r->busy && !r->ended; });
        if (idle != m_readers.end()) {
            Read read = std::move(m_waiting.front());
            m_waiting.pop_front();
            send(**idle, std::move(read));
            continue;
        }
        // Ended readers count here until their removal, and that removal calls dispatch() again,
        // so the reads left waiting are not forgotten.
        if (int(m_readers.size()) >= m_most)
            return;
        m_readers.push_back(std::make_unique<Reader>());
        Reader& reader = *m_readers.back();
        reader.id = ++m_lastReader;
        // Set before the start, so that a start that fails has a read to answer and the loop does
        // not take this reader for a free one.
        reader.busy = std::move(m_waiting.front());
        m_waiting.pop_front();
        start(reader);
    }
}

void PacketReaders::start(Reader& reader)
{
    // Its signals find it by its number: it may have ended meanwhile.
    const quint64 id = reader.id;
    reader.bound = std::make_unique<QTimer>();
    reader.bound->setSingleShot(true);
    connect(reader.bound.get(), &QTimer::timeout, this, [this, id] {
        if (Reader* r = find(id))
            fail(*r);
    });
    reader.runner = platform::ProcessRunner::create();
    platform::ProcessRunner* runner = reader.runner.get();
    connect(runner, &platform::ProcessRunner::outputReceived, this, [this, id](const QString& chunk) {
        if (Reader* r = find(id))
            take(*r, chunk);
    });
    connect(runner, &platform::ProcessRunner::finished, this, [this, id](int, bool) {
        if (Reader* r = find(id))
            fail(*r);
    });
    connect(runner, &platform::ProcessRunner::startFailed, this, [this, id](const QString&) {
        if (Reader* r = find(id))
            fail(*r);
    });
    if (!QFileInfo(m_program).isExecutable()) {
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (Reader* r = find(id))
                    fail(*r);
            },
            Qt::QueuedConnection);
        return;
    }
    runner->start(m_program, {});
    // A start that failed has answered the read and ended the reader.
    Reader* const started = find(id);
    if (!started || !started->busy)
        return;
    // Taken out because send() sets `busy` itself, and leaves the reader free when it refuses the
    // name.
    Read read = std::move(*started->busy);
    started->busy.reset();
    send(*started, std::move(read));
}

void PacketReaders::send(Reader& reader, Read read)
{
    // The decoder opens the file by these bytes; a NUL byte ends a request,
    // and no file's name holds one.
    const QByteArray name = platform::nativeName(read.path);
    if (name.isEmpty() || name.contains('\0')) {
        answer(std::move(read), QString());
        QMetaObject::invokeMethod(this, &PacketReaders::dispatch, Qt::QueuedConnection);
        return;
    }
    const QByteArray text = QByteArray::number(read.number) + " t " + name + '\0';
    reader.pending.clear();
    reader.bound->start(std::max(1, read.boundMs));
    reader.busy = std::move(read);
    // The last step: a runner may tell of its end inside the write.
    reader.runner->writeToStdin(text);
}

void PacketReaders::take(Reader& reader, const QString& chunk)
{
    reader.pending += chunk.toUtf8();
    const qsizetype end = reader.pending.indexOf('\n');
    if (end < 0) {
        if (reader.pending.size() > kLongestAnswer)
            fail(reader);
        return;
    }
    // One answer to the one read asked, of its number.
    const QByteArray head = "{\"serial\":" + QByteArray::number(reader.busy ? reader.busy->number : 0) + ',';
    // The line end must be the last byte and the number must match: for read 7 the text has to
    // begin {"serial":7, where the comma keeps 70 from passing. More output behind the line, or
    // output while no read is asked, ends the reader.
    if (!reader.busy || end != reader.pending.size() - 1 || !reader.pending.startsWith(head)) {
        fail(reader);
        return;
    }
    reader.bound->stop();
    const QString line = QString::fromUtf8(reader.pending.first(end));
    reader.pending.clear();
    Read read = std::move(*reader.busy);
    reader.busy.reset();
    answer(std::move(read), line);
    QMetaObject::invokeMethod(this, &PacketReaders::dispatch, Qt::QueuedConnection);
}

void PacketReaders::fail(Reader& reader)
{
    std::optional<Read> read = std::move(reader.busy);
    // A moved-from optional still holds a value, so it is emptied by hand.
    reader.busy.reset();
    if (reader.runner) {
        // Without this, the kill's own signals could come back into fail().
        reader.runner->disconnect(this);
        reader.runner->kill();
    }
    const quint64 id = reader.id;
    // Removed on a later turn: this may run inside one of its runner's
    // signals.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            m_readers.erase(std::remove_if(m_readers.begin(), m_readers.end(),
                                           [id](const std::unique_ptr<Reader>& r) { return r->id == id; }),
                            m_readers.end());
            dispatch();
        },
        Qt::QueuedConnection);
    // From here find() and dispatch() pass this reader over, so its bound running out later does
    // nothing.
    reader.ended = true;
    if (read)
        answer(std::move(*read), QString());
}

void PacketReaders::answer(Read read, const QString& line)
{
    if (!read.done)
        return;
    // A read cancelled before its turn comes is not answered.
    QMetaObject::invokeMethod(
        this,
        [this, number = read.number, done = std::move(read.done), line] {
            // Erasing the number is the test: it succeeds once, so a read is called back at most
            // once and a cancelled one not at all.
            if (m_live.erase(number) > 0)
                done(line);
        },
        Qt::QueuedConnection);
}

} // namespace kestrova
