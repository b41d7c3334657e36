#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The audio filter piece of the build's item: " -af " and the chain of the
// item's audio filter records (one argument), " -filter_complex " and the
// graph an audio merge wrote, or empty. An audio merge that maps the streams
// itself raises AudioFilterDidMapping.
QString BuildAudioFilterChain(CommandLineBuild& build);

// What an audio filter kind works on while the piece is built.
struct AudioFilterContext {
    CommandLineBuild& build;
    BatchItem& item;       // build.item
    FilterGraph graph;     // the nodes of the chain so far
    QString filterComplex; // the graph of an audio merge
    // A loudness normalisation ends the chain so far: a filter after it
    // gets the channel layout named first (see append).
    bool afterLoudnorm = false;
    // The speed the chain's tempo filters give the sound so far (0.5 at
    // half speed).
    double tempo = 1;

    // Appends a filter, with "," before it when the chain is not empty; an
    // empty text adds nothing.
    void append(const QString& expression, NodeEffect effect = {});
    // The text of the chain so far, as the line would get it.
    QString chainText() const { return graph.text(); }
};

using AudioFilterKindStep = void (*)(AudioFilterContext& context, const FilterObject& filter);

// The step of an audio filter kind by its display name (letter case
// ignored); nullptr for other names.
AudioFilterKindStep audioFilterKindFor(const QString& filterType);

} // namespace kestrova
