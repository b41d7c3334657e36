#pragma once

// Packaging the separate outputs of a DASH encode as one DASH presentation
// with its manifest.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

namespace kestrova::engine {

// "<source name without extension>_manifest.mpd" in the item's output folder.
QString dashManifestPath(const BatchItem& item);

// The segment duration the item asks for, in seconds as number text;
// empty for "Default" or a text that is no positive number.
QString dashSegmentSeconds(const BatchItem& item);

// The packaging run's arguments for the files and the manifest path.
QStringList dashPackagingArguments(const BatchItem& item, const QStringList& files, const QString& manifest);

// True when the item asks for its separate files to be removed once the
// manifest is written (not for one file per segment, not when removal is
// off, not for WebM).
bool dashRemovesFiles(const BatchItem& item);

} // namespace kestrova::engine
