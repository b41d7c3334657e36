#pragma once

// What the audio and the video filter chains share: the join of filter
// expressions into ffmpeg's chain text and the table of filter kinds by
// display name.

#include "batch/text_compare.h"

#include <QString>

#include <cstddef>

namespace kestrova {

// Appends a filter expression, with "," before it when the chain is not
// empty.
inline void appendFilterExpression(QString& chain, const QString& expression)
{
    if (!chain.isEmpty())
        chain += QLatin1Char(',');
    chain += expression;
}

template <class Step>
struct FilterKindEntry {
    const char* name;
    Step step;
};

// The step of the kind whose name is filterType (letter case ignored);
// nullptr for a name the table does not hold.
template <class Step, std::size_t N>
Step filterKindStep(const FilterKindEntry<Step> (&kinds)[N], const QString& filterType)
{
    for (const FilterKindEntry<Step>& kind : kinds)
        if (sameText(filterType, QLatin1String(kind.name)))
            return kind.step;
    return nullptr;
}

} // namespace kestrova
