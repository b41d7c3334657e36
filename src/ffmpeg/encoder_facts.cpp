#include "ffmpeg/encoder_facts.h"

#include "platform/native_names.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace kestrova {

const QStringList* EncoderFacts::valuesOf(const QString& option) const
{
    const auto it = optionValues.constFind(option);
    return it == optionValues.constEnd() || it->isEmpty() ? nullptr : &*it;
}

std::optional<EncoderFacts> parseEncoderHelp(const QString& helpText)
{
    if (!helpText.contains(QLatin1String("Encoder ")) || helpText.contains(QLatin1String("is not recognized")))
        return std::nullopt;
    EncoderFacts facts;
    const auto listAfter = [](const QString& line, QLatin1StringView label) {
        return line.mid(line.indexOf(label) + label.size()).simplified();
    };
    // An option line: "  -coder   <int>   E..V....... Coder type"; a named
    // value below it: "     cavlc   0   E..V.......".
    static const QRegularExpression optionLine(QStringLiteral("^  (-[\\w-]+)\\s+<\\w+>"));
    static const QRegularExpression valueLine(QStringLiteral("^     (\\S+)\\s+(\\S+\\s+)?[E.][D.][F.][V.][A.][S.]"));
    QString option;
    for (const QString& line : helpText.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Supported pixel formats:"))) {
            facts.pixelFormats = listAfter(line, QLatin1StringView("Supported pixel formats:")).split(QLatin1Char(' '));
        } else if (line.contains(QLatin1String("Supported sample rates:"))) {
            for (const QString& rate :
                 listAfter(line, QLatin1StringView("Supported sample rates:")).split(QLatin1Char(' ')))
                if (const int value = rate.toInt(); value > 0)
                    facts.sampleRates << value;
        } else if (line.contains(QLatin1String("Supported channel layouts:"))) {
            // Names with spaces ("2 channels (FC+LFE)") stay whole only as
            // far as the list tells them apart; the plain names are what the
            // callers look for.
            facts.channelLayouts =
                listAfter(line, QLatin1StringView("Supported channel layouts:")).split(QLatin1Char(' '));
        } else if (const auto o = optionLine.match(line); o.hasMatch()) {
            option = o.captured(1);
            facts.optionValues.insert(option, {});
        } else if (const auto v = valueLine.match(line); v.hasMatch() && !option.isEmpty()) {
            facts.optionValues[option] << v.captured(1);
        } else if (!line.startsWith(QLatin1String("  "))) {
            option.clear(); // the end of an option block ("... AVOptions:")
        }
    }
    return facts;
}

QStringList parseEncoderList(const QString& encodersText)
{
    // " V....D libx264   libx264 H.264 / AVC ..." after the " ------" line.
    static const QRegularExpression row(QStringLiteral("^ [VAS][.F][.S][.X][.B][.D] (\\S+)"));
    QStringList names;
    bool inList = false;
    for (const QString& line : encodersText.split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("------")) {
            inList = true;
            continue;
        }
        if (!inList)
            continue;
        if (const auto m = row.match(line); m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

namespace {

constexpr int kRunTimeoutMs = 15000;

// The facts of one executable: a cache of what the file says, kept while
// the program runs (not program state: the module reset leaves it).
struct ExecutableFacts {
    QString executable; // path and stamp of the file read
    std::optional<QSet<QString>> encoders;
    QHash<QString, EncoderFacts> facts;
    QSet<QString> asked; // encoders read or being read
};

struct Reading {
    QString executable;
    QStringList waiting; // help runs still to start, in order
    std::unique_ptr<platform::AsyncRun> run;
    std::vector<std::function<void()>> done;
};

ExecutableFacts& known()
{
    static ExecutableFacts facts;
    return facts;
}

std::unique_ptr<Reading>& reading()
{
    static std::unique_ptr<Reading> r;
    return r;
}

QString executablePath()
{
    const File& file = ffmpegCapabilities().CurrentFFmpegExecutable;
    return file ? file->path() : QString();
}

// The executable's path with its size and time: another file put in its
// place is read afresh. Asked at every look-up of a fact (the settings
// windows' checks make hundreds at a time): one call to the system, and no
// time zone (a local time is read from the zone file again on each use).
QString executableKey(const QString& path)
{
    struct ::stat st {};
    if (::stat(platform::nativeName(path).constData(), &st) != 0)
        return path;
    return path + QLatin1Char('|') + QString::number(qint64(st.st_size)) + QLatin1Char('|')
        + QString::number(qint64(st.st_mtim.tv_sec)) + QLatin1Char('.') + QString::number(qint64(st.st_mtim.tv_nsec));
}

// The facts of the executable in use, made current (emptied for another file).
ExecutableFacts& current()
{
    ExecutableFacts& facts = known();
    const QString path = executablePath();
    if (path.isEmpty())
        return facts;
    const QString key = executableKey(path);
    if (facts.executable != key) {
        facts = ExecutableFacts();
        facts.executable = key;
    }
    return facts;
}

QStringList listArguments()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")};
}

QStringList helpArguments(const QString& encoder)
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("encoder=") + encoder};
}

void takeList(ExecutableFacts& facts, const platform::RunResult& run)
{
    if (run.started && !run.timedOut && !run.crashed)
        facts.encoders = QSet<QString>();
    else
        return;
    for (const QString& name : parseEncoderList(run.output))
        facts.encoders->insert(name);
}

void takeHelp(ExecutableFacts& facts, const QString& encoder, const platform::RunResult& run)
{
    if (!run.started || run.timedOut || run.crashed)
        return;
    if (std::optional<EncoderFacts> parsed = parseEncoderHelp(run.output))
        facts.facts.insert(encoder, *parsed);
}

// The encoders of `wanted` not yet asked about that the list holds (all of
// them while there is no list).
QStringList toAsk(ExecutableFacts& facts, const QStringList& wanted)
{
    QStringList names;
    for (const QString& name : wanted) {
        if (facts.asked.contains(name) || (facts.encoders && !facts.encoders->contains(name)))
            continue;
        facts.asked.insert(name);
        names << name;
    }
    return names;
}

void finishReading()
{
    std::unique_ptr<Reading> ended = std::move(reading());
    if (ended->run)
        ended->run.release()->deleteLater();
    for (const auto& done : ended->done)
        if (done)
            done();
}

void startNext()
{
    Reading& r = *reading();
    if (r.executable != current().executable || r.waiting.isEmpty()) {
        finishReading();
        return;
    }
    const QString encoder = r.waiting.takeFirst();
    if (r.run)
        r.run.release()->deleteLater();
    r.run = std::make_unique<platform::AsyncRun>(executablePath(), helpArguments(encoder), kRunTimeoutMs,
                                                 [encoder](const platform::RunResult& result) {
                                                     if (!reading())
                                                         return;
                                                     ExecutableFacts& facts = current();
                                                     if (reading()->executable == facts.executable)
                                                         takeHelp(facts, encoder, result);
                                                     startNext();
                                                 });
}

} // namespace

std::optional<bool> executableHasEncoder(const QString& encoder)
{
    const ExecutableFacts& facts = current();
    if (executablePath().isEmpty() || !facts.encoders)
        return std::nullopt;
    return facts.encoders->contains(encoder);
}

const EncoderFacts* factsOfEncoder(const QString& encoder)
{
    const ExecutableFacts& facts = current();
    const auto it = facts.facts.constFind(encoder);
    return it == facts.facts.constEnd() ? nullptr : &*it;
}

void requestEncoderFacts(const QStringList& encoders, std::function<void()> done)
{
    const QString path = executablePath();
    if (path.isEmpty())
        return;
    ExecutableFacts& facts = current();
    if (reading() && reading()->executable == facts.executable) {
        reading()->waiting << toAsk(facts, encoders);
        reading()->done.push_back(std::move(done));
        return;
    }
    QStringList ask;
    if (facts.encoders) {
        ask = toAsk(facts, encoders);
        if (ask.isEmpty())
            return; // every one read, or not in this executable
    }
    // Another executable's reading ends unheard.
    if (reading())
        finishReading();
    reading() = std::make_unique<Reading>();
    Reading& r = *reading();
    r.executable = facts.executable;
    r.done.push_back(std::move(done));
    if (facts.encoders) {
        r.waiting = ask;
        startNext();
        return;
    }
    r.run = std::make_unique<platform::AsyncRun>(path, listArguments(), kRunTimeoutMs,
                                                 [encoders](const platform::RunResult& result) {
                                                     if (!reading())
                                                         return;
                                                     ExecutableFacts& facts = current();
                                                     if (reading()->executable == facts.executable) {
                                                         takeList(facts, result);
                                                         reading()->waiting << toAsk(facts, encoders);
                                                     }
                                                     startNext();
                                                 });
}

void readEncoderFactsNow(const QStringList& encoders)
{
    const QString path = executablePath();
    if (path.isEmpty())
        return;
    ExecutableFacts& facts = current();
    if (!facts.encoders)
        takeList(facts, platform::runToEnd(path, listArguments(), kRunTimeoutMs));
    for (const QString& encoder : encoders) {
        if (facts.facts.contains(encoder) || (facts.encoders && !facts.encoders->contains(encoder)))
            continue;
        facts.asked.insert(encoder);
        takeHelp(facts, encoder, platform::runToEnd(path, helpArguments(encoder), kRunTimeoutMs));
    }
}

void forgetEncoderFacts()
{
    known() = ExecutableFacts();
    if (reading())
        reading()->executable.clear();
}

} // namespace kestrova
