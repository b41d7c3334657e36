#pragma once

// The check's decoders: the decoding program beside the program
// (kestrova-decode, check/output_decode.h says what passes between them),
// started when a check first asks for a decode and kept while the batch
// runs, so that no output costs a program's start. At most as many decode
// at once as the batch runs jobs at once (BatchScheduler::jobLimit), one
// decoder each; a request waits for a free one, in the order asked. A
// picture is decoded (and fingerprinted) beside encodes still to start on a
// lane's share of the processors (at most four threads), on the lanes left
// free, and once no job waits, on its share of the processors beside the
// last encodes and checks.
//
// It lives on the main thread and goes on from its processes' signals. The
// window never waits for a decoder: a decoder that crashes, gives no
// answer within the request's time bound, or answers what cannot be read
// is ended (killed), its request answered with the reason, and the next
// request starts a new one. Decoders that have nothing to do while no job
// runs or waits end.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "check/check_decoders.h"

namespace kestrova {

namespace platform {
class ProcessRunner;
}

namespace engine {

class OutputDecoders : public QObject, public CheckDecoders {
    Q_OBJECT
public:
    OutputDecoders();
    ~OutputDecoders() override;

    // The requests of check/check_decoders.h.
    quint64 decode(const QString& file, bool picture, qint64 boundMs, Done done) override;
    quint64 decodeWithEnds(const QString& file, qint64 boundMs, Done done) override;
    quint64 fingerprint(const QString& file, const FingerprintAsk& ask, qint64 boundMs, Done done) override;
    void cancel(quint64 request) override;
    // Every decoder ended at once and every request dropped unanswered.
    void reset();

    // The decoding program: kestrova-decode beside the running program,
    // unless a test named another.
    QString program() const;
    void setProgramForTesting(const QString& program) { m_program = program; }
    // A request's time bound at most this long (0: as asked).
    void setLongestBoundForTesting(qint64 ms) { m_longestBound = ms; }
    // The decoders running now, those of them decoding a file, and how
    // many ran at once at most.
    int running() const;
    int busy() const;
    int mostAtOnce() const { return m_mostAtOnce; }
    // The threads a picture's decode or fingerprints sent now are given.
    int pictureThreads() const;
    // What those threads follow from: the batch's lanes, its jobs running
    // and waiting, the decoders busy, the machine's processors.
    struct Load {
        qint64 lanes = 1;
        qint64 running = 0;
        qint64 waiting = 0;
        qint64 busy = 0;
        int processors = 1;
    };
    static int threadsFor(const Load& load);

private:
    struct Request {
        quint64 number = 0;
        QString file;
        bool picture = false;
        qint64 boundMs = 0;
        Done done;
        std::optional<FingerprintAsk> fingerprints = std::nullopt;
        bool ends = false; // a decode's, of its picture
    };
    struct Decoder;

    Decoder* find(quint64 id) const;
    void dispatch();
    void startDecoder(Decoder& decoder);
    void send(Decoder& decoder, Request request);
    void read(Decoder& decoder, const QString& chunk);
    // Ends `decoder` (killed) and answers its request, if any, with `failure`.
    void fail(Decoder& decoder, const QString& failure);
    void answer(Request request, DecodeOutcome outcome);
    void remove(Decoder& decoder);
    void endIdleDecoders();

    std::deque<Request> m_waiting;
    std::vector<std::unique_ptr<Decoder>> m_decoders;
    // Outcomes on their way to their requests' callbacks.
    std::map<quint64, Done> m_answering;
    quint64 m_lastRequest = 0;
    quint64 m_lastDecoder = 0;
    QString m_program;
    qint64 m_longestBound = 0;
    int m_mostAtOnce = 0;
    QTimer m_idle;
};

// The program's one set of decoders (main thread).
OutputDecoders& outputDecoders();

} // namespace engine
} // namespace kestrova
