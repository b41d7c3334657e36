#pragma once

// The readers of an import's sources' packets: the check's decoder
// (kestrova-decode, decoder/packet_times.h) kept running while the import
// gathers its files, a few at once, each read asked of one that is free
// ("<serial> t <file>", decoder/request.h), so that no source costs a
// program's start. A reader that crashes, ends, gives no answer within the
// read's bound or answers what cannot be read is ended (killed) and its
// read answered with nothing; the import then goes on without the times,
// and the next read starts a new reader. The readers end with their owner.
//
// It lives on the main thread and goes on from its processes' signals; a
// read is always answered on a later turn of the event loop, never inside
// read().

#include <QByteArray>
#include <QObject>
#include <QString>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;

namespace kestrova {

namespace platform {
class ProcessRunner;
}

class PacketReaders : public QObject {
    Q_OBJECT
public:
    // The answer's line of JSON (media/source_facts_read.h reads it);
    // empty where there is none.
    using Done = std::function<void(const QString& answer)>;

    // At most `most` readers at once, of the decoding program `program`.
    PacketReaders(QString program, int most);
    ~PacketReaders() override;

    // Asks for the packets of `path`, answered within `boundMs`; the
    // number of the read, for cancel().
    quint64 read(const QString& path, int boundMs, Done done);
    // Drops the read: its answer is not given. A reader busy with it is
    // ended.
    void cancel(quint64 read);

    // The readers running now.
    int running() const;

private:
    struct Read {
        quint64 number = 0;
        QString path;
        int boundMs = 0;
        Done done;
    };
    struct Reader;

    Reader* find(quint64 id) const;
    void dispatch();
    void start(Reader& reader);
    void send(Reader& reader, Read read);
    void take(Reader& reader, const QString& chunk);
    // Ends `reader` (killed) and answers its read, if any, with nothing.
    void fail(Reader& reader);
    void answer(Read read, const QString& line);

    QString m_program;
    int m_most = 1;
    std::deque<Read> m_waiting;
    std::vector<std::unique_ptr<Reader>> m_readers;
    // The reads asked and neither answered nor cancelled yet.
    std::set<quint64> m_live;
    quint64 m_lastRead = 0;
    quint64 m_lastReader = 0;
};

} // namespace kestrova
