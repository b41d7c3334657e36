// The audio merge: streams of the inputs, or external audio files, joined
// by amerge into one stream. The graph maps its streams itself.

#include "cmdline/audio_filters/audio_filter_kinds.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "records/filter_record.h"

#include <QRegularExpression>

namespace kestrova::audiokinds {

using namespace cmdtext;

namespace {

const char* const kind = "Audio Merge";

// "0:12" from a probe row "Stream #0:12(eng): Audio: ...".
QString streamSpecifier(const QString& rowText, int entry)
{
    static const QRegularExpression form(QStringLiteral(" #(\\d+):(\\d+)"));
    const auto match = form.match(rowText);
    if (!match.hasMatch())
        filtertext::refuse(kind,
                           QStringLiteral("its entry %1 names no stream (\"%2\"). Choose the stream again.")
                               .arg(entry + 1)
                               .arg(rowText));
    return match.captured(1) + QLatin1Char(':') + match.captured(2);
}

void mergeStreams(AudioFilterContext& c, const FilterObject& f)
{
    const std::pair<qint64, const QString*> entries[] = {
        {f.AMerge0, &f.AmergeStr0}, {f.AMerge1, &f.AmergeStr1}, {f.AMerge2, &f.AmergeStr2}, {f.Amerge3, &f.AmergeStr3},
        {f.Amerge4, &f.AmergeStr4}, {f.Amerge5, &f.AmergeStr5}, {f.Amerge6, &f.AmergeStr6}, {f.Amerge7, &f.AmergeStr7}};
    QString graph;
    QString labels;
    std::vector<int> merged;
    qint64 count = 0;
    for (int entry = 0; entry < 8; ++entry) {
        const auto& [rowIndex, rowText] = entries[entry];
        if (rowIndex < 1)
            continue; // "Disable" or no row
        const QString label = QLatin1String("[a") + intText(count) + QLatin1Char(']');
        if (!graph.isEmpty())
            graph += QLatin1Char(';');
        const QString specifier = streamSpecifier(*rowText, entry);
        graph += QLatin1Char('[') + specifier + QLatin1String("]aformat=channel_layouts=mono") + label;
        merged.push_back(specifier.section(QLatin1Char(':'), 0, 0) == QLatin1String("0")
                             ? specifier.section(QLatin1Char(':'), 1).toInt()
                             : -1);
        labels += label;
        ++count;
    }
    if (count == 0)
        return;
    c.filterComplex += graph + QLatin1Char(';') + labels + QLatin1String("amerge=inputs=") + intText(count);
    c.build.AudioFilterDidMapping = true;
    c.build.MergedSound = {std::move(merged), {}};
}

void mergeFiles(AudioFilterContext& c, const FilterObject& f)
{
    const File files[] = {f.AMergeExtFile0, f.AMergeExtFile1, f.AMergeExtFile2, f.AMergeExtFile3,
                          f.AMergeExtFile4, f.AMergeExtFile5, f.AMergeExtFile6, f.AMergeExtFile7};
    // The layout row from which each slot takes part ("2.1" and "3.0" both
    // have three channels).
    const qint64 fromRow[] = {0, 0, 1, 3, 4, 5, 6, 7};
    int used = 0;
    while (used < 8 && f.AmergeLayOut2 >= fromRow[used])
        ++used;
    QString sources;
    QString labels;
    QStringList paths;
    for (int slot = 0; slot < used; ++slot) {
        if (!files[slot])
            filtertext::refuse(
                kind,
                QStringLiteral("its layout merges %1 audio files, but file %2 is not chosen.").arg(used).arg(slot + 1));
        const QString label = QLatin1Char('[') + intText(slot) + QLatin1Char(']');
        if (!sources.isEmpty())
            sources += QLatin1Char(';');
        sources += QLatin1String("amovie=") + filtertext::pathValue(files[slot]) + label;
        labels += label;
        paths << files[slot]->path();
    }
    c.filterComplex += sources + QLatin1Char(';') + labels + QLatin1String("amerge=inputs=") + intText(used);
    c.build.AudioFilterDidMapping = true;
    c.build.MergedSound = {{}, std::move(paths)};
}

} // namespace

void merge(AudioFilterContext& c, const FilterObject& f)
{
    if (f.AmergeMode == 0)
        mergeStreams(c, f);
    else
        mergeFiles(c, f);
}

} // namespace kestrova::audiokinds
