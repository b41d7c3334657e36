// The audio merge: streams of the inputs, or external audio files, joined
// by amerge into one stream. The graph maps its streams itself.

#include "cmdline/audio_filters/audio_filter_kinds.h"
#include "cmdline/common/audio_merge.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/text_rules.h"
#include "records/filter_record.h"

namespace kestrova::audiokinds {

using namespace cmdtext;

namespace {

// Both ways of merging hand this name to refuse(), so their messages come under one heading.
const char* const kind = "Audio Merge";

// "0:12" from a probe row "Stream #0:12(eng): Audio: ...".
QString streamSpecifier(const QString& rowText, int entry)
{
    // Entries count from 0 and the message from 1: entry 0 is reported as entry 1.
    QString specifier = mergeRowSpecifier(rowText);
    if (specifier.isEmpty())
        filtertext::refuse(kind,
                           QStringLiteral("its entry %1 names no stream (\"%2\"). Choose the stream again.")
                               .arg(entry + 1)
                               .arg(rowText));
    return specifier;
}

// Turns each entry that is on into a mono branch with a label of its own, then feeds the labels to
// amerge in entry order, which sets the channel order.
void mergeStreams(AudioFilterContext& c, const FilterObject& f)
{
    QString graph;
    QString labels;
    std::vector<int> merged;
    qint64 count = 0;
    for (const MergeEntry& entry : mergeEntriesOn(f)) {
        // Labels follow the running count, not the entry's number, so entries that are off leave
        // no gap: entries 0 and 2 become [a0] and [a1].
        const QString label = QLatin1String("[a") + intText(count) + QLatin1Char(']');
        if (!graph.isEmpty())
            graph += QLatin1Char(';');
        const QString specifier = streamSpecifier(entry.rowText, entry.entry);
        graph += QLatin1Char('[') + specifier + QLatin1String("]aformat=channel_layouts=mono") + label;
        // Only streams of input 0 are recorded by number: "0:12" gives 12, while "1:3" gives -1.
        merged.push_back(specifier.section(QLatin1Char(':'), 0, 0) == QLatin1String("0")
                             ? specifier.section(QLatin1Char(':'), 1).toInt()
                             : -1);
        labels += label;
        ++count;
    }
    // With no entry on, the graph and the mapping flag stay untouched, as amerge needs inputs to
    // join.
    if (count == 0)
        return;
    // Two entries give
    // "[0:1]aformat=channel_layouts=mono[a0];[0:2]aformat=channel_layouts=mono[a1];[a0][a1]amerge=inputs=2".
    c.filterComplex += graph + QLatin1Char(';') + labels + QLatin1String("amerge=inputs=") + intText(count);
    c.build.AudioFilterDidMapping = true;
    c.build.MergedSound = {std::move(merged), {}};
}

// Reads the files inside the graph through amovie, so they need no inputs of their own on the
// line. Unlike the streams, they are joined without being made mono first.
void mergeFiles(AudioFilterContext& c, const FilterObject& f)
{
    // The loop below indexes this array up to mergeFilesUsed(), so that count must not pass the
    // number of slots listed here.
    const File files[] = {f.AMergeExtFile0, f.AMergeExtFile1, f.AMergeExtFile2, f.AMergeExtFile3,
                          f.AMergeExtFile4, f.AMergeExtFile5, f.AMergeExtFile6, f.AMergeExtFile7};
    const int used = mergeFilesUsed(f);
    QString sources;
    QString labels;
    QStringList paths;
    for (int slot = 0; slot < used; ++slot) {
        // An empty slot below the count is refused, not skipped: the lines below dereference the
        // file and rely on refuse() not returning.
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
    // The second list holds paths, the first stream numbers; each kind of merge fills one and
    // leaves the other empty.
    c.build.MergedSound = {{}, std::move(paths)};
}

} // namespace

void merge(AudioFilterContext& c, const FilterObject& f)
{
    if (!mergesFiles(f))
        mergeStreams(c, f);
    else
        mergeFiles(c, f);
}

} // namespace kestrova::audiokinds
