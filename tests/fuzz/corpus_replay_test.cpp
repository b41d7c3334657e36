// The fuzz targets' seed and regression corpora, replayed through the same
// entry functions: every input that once showed a fault stays fixed.

#include "fuzz/entries/fuzz_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kestrova::test {
namespace {

QString fuzzFolder()
{
    return QStringLiteral(KESTROVA_TEST_SOURCE_DIR "/../../fuzz");
}

// Runs every file of corpus/<name> and regression/<name>; returns how many.
int replay(const QString& name)
{
    const fuzz::Entry entry = fuzz::entryNamed(name);
    if (!entry)
        return -1;
    int count = 0;
    for (const char* kind : {"corpus", "regression"}) {
        const QDir dir(fuzzFolder() + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + name);
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(info.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Said before the run: a broken rule aborts the program.
            std::fprintf(stderr, "replaying %s\n", qUtf8Printable(info.absoluteFilePath()));
            entry(file.readAll());
            ++count;
        }
    }
    return count;
}

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const QString& name : fuzz::entryNames())
        names.push_back(name.toStdString());
    return names;
}

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryInputRunsClean)
{
    EXPECT_GT(replay(QString::fromStdString(GetParam())), 0) << "each target has a seed corpus";
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace kestrova::test
