#pragma once

// What the settings windows offer an item, read from the format rules'
// tables (the lists the rules put into the windows' lists), for the checks
// of what comes from elsewhere (a preset): a value the windows never offer
// would reach the line as it stands, or be put aside without a word.

#include "rules/rules_host.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The video codecs a video container offers; empty for a name that is no
// video container.
QStringList offeredVideoCodecs(const QString& container);

// The audio codecs offered for an item of `container` whose video codec is
// `videoCodec`, as the container's audio rules list them for that codec
// (an item without video, `videoCodec` empty: as for the container's own
// default codec); for an audio-only format (`audioOnly`), the format's own.
// Empty when the container has no audio rules.
QStringList offeredAudioCodecs(const QString& container, const QString& videoCodec, bool audioOnly);

// Every row that any of the rules puts into `control`, for any codec of any
// container or format.
QStringList everyOfferedRow(const RuleControl& control);

} // namespace kestrova
