#pragma once

// One line of the MediaInfo tool's report as the media information window
// lists it: the name before the first " :" and the rest from the colon on,
// both trimmed (so a value keeps its colon: ": 160 pixels"). A line without
// " :" (a section heading) and a line with nothing before its " :" give the
// whole trimmed rest as the name and an empty value.

#include <QString>

namespace kestrova {

struct MediaInfoRow {
    QString name;
    QString value;
    bool operator==(const MediaInfoRow&) const = default;
};

MediaInfoRow splitMediaInfoLine(const QString& line);

} // namespace kestrova
