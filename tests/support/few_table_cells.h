#pragma once

// A few cells of the stream table, for tests that measure a table the way
// the program does without paying for all of it: MOV and Matroska, four
// source codecs from Matroska clips (sound at 48 kHz), a SubRip subtitle
// into both, and the sizes of one encoder (no sound encoded: the steps'
// own test measures those). Their steps: 4 sources and 1 subtitle into 2
// presets, and the encoder.

#include "rules/stream_table_measure.h"

#include <QStringList>

namespace kestrova::test {

inline constexpr int kFewTableSteps = 11;

inline TableSelection fewTableCells(const QStringList& codecs, const QString& encoder)
{
    TableSelection selection;
    selection.presets = [](const TablePreset& p) {
        return (p.container == QLatin1String("MOV") && p.extension == QLatin1String(".mov"))
            || (p.container == QLatin1String("MKV") && p.extension == QLatin1String(".mkv"));
    };
    selection.sources = [codecs](const TableSource& s) {
        return s.file == QLatin1String(".mkv") && (s.channels == 0 || s.rate == 48000) && codecs.contains(s.codec);
    };
    selection.encoders = [encoder](const TableEncoder& e) { return e.name == encoder; };
    selection.subtitles = [](const TableSubtitleSource& s) { return s.codec == QLatin1String("subrip"); };
    selection.sounds = [](const TableSound&) { return false; };
    return selection;
}

} // namespace kestrova::test
