#include "rules/stream_table_facts.h"

#include "platform/spawn_run.h"

#include <QCryptographicHash>
#include <QStringList>

#include <array>
#include <thread>
#include <vector>

namespace kestrova {

namespace {

// The lists the facts are made of, each the answer of one run.
constexpr std::array<const char*, 6> kLists = {"-version", "-muxers", "-demuxers", "-encoders", "-decoders", "-bsfs"};

// The version's answer as the facts keep it: the version itself, the
// configuration line and the libraries' lines, without the copyright's
// years and the compiler, which a rebuild of the same sources changes.
QString versionFacts(const QString& answer)
{
    QStringList kept;
    for (const QString& raw : answer.split(QLatin1Char('\n'))) {
        const QString line = raw.simplified();
        if (line.startsWith(QLatin1String("ffmpeg version ")))
            kept << line.section(QLatin1String(" Copyright"), 0, 0);
        else if (line.startsWith(QLatin1String("configuration:")) || line.startsWith(QLatin1String("lib")))
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

// A list's answer as the facts keep it: each entry's flags and name, after
// the legend (a muxer's or a codec's description may be reworded without
// its writing anything otherwise).
QString listFacts(const QString& answer, bool hasLegend)
{
    QStringList kept;
    bool inList = !hasLegend;
    for (const QString& raw : answer.split(QLatin1Char('\n'))) {
        const QString line = raw.simplified();
        if (!inList) {
            inList = line.startsWith(QLatin1String("--"));
            continue;
        }
        if (line.isEmpty() || line.endsWith(QLatin1Char(':')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '));
        kept << (hasLegend ? fields.mid(0, 2).join(QLatin1Char(' ')) : fields.first());
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace

std::optional<QString> readTableFacts(const QString& ffmpeg, int timeoutMs)
{
    std::array<platform::RunResult, kLists.size()> answers;
    {
        std::vector<std::jthread> runs;
        for (std::size_t i = 0; i < kLists.size(); ++i)
            runs.emplace_back([&, i] {
                answers[i] = platform::spawnToEnd(ffmpeg, {QStringLiteral("-hide_banner"), QLatin1String(kLists[i])},
                                                  timeoutMs, nullptr, platform::RunBound::ProcessorTime);
            });
    }
    QStringList facts;
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        const platform::RunResult& answer = answers[i];
        if (!answer.started || answer.timedOut || answer.exitCode != 0)
            return std::nullopt;
        const bool version = i == 0;
        const QString text = version ? versionFacts(answer.output)
                                     : listFacts(answer.output, QLatin1String(kLists[i]) != QLatin1String("-bsfs"));
        if (text.isEmpty())
            return std::nullopt;
        facts << QStringLiteral("[%1]").arg(QLatin1String(kLists[i])) << text;
    }
    return facts.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString tableFactsFingerprint(const QString& facts)
{
    return QString::fromLatin1(QCryptographicHash::hash(facts.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString debianTableFingerprint()
{
    static const QString fingerprint = QLatin1String(
#define KESTROVA_TABLE_FACTS(version, fingerprint) fingerprint
#include "rules/stream_table_facts_debian.inc"
#undef KESTROVA_TABLE_FACTS
    );
    return fingerprint;
}

QString tableFactsIncludeText(const QString& facts)
{
    const QString version = facts.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char(' '), 2);
    return QStringLiteral("KESTROVA_TABLE_FACTS(\"%1\", \"%2\")\n").arg(version, tableFactsFingerprint(facts));
}

} // namespace kestrova
