#pragma once

// The channel rows of an audio stream: a first row that keeps all its
// channels, then one row per channel, from ffmpeg's description of the
// stream ("Stream #0:1: Audio: aac, 48000 Hz, 5.1(side), fltp").

#include <QString>
#include <QStringList>

namespace kestrova {

struct ChannelRows {
    QStringList rows;
    // The layout's name as the item keeps it ("Stereo", "Quad", "5.1");
    // null when the description names no layout of the table.
    QString layoutName;
};

// The first layout of the table whose name, followed by a comma, the text
// holds (letter case ignored); without one, a channel count written as
// "n channels," gives "Default" and "Channel 1" to "Channel n"; else the
// single row "Default".
ChannelRows channelMappingRows(const QString& streamText);

// Appends the rows to the audio window's channel popup (its callers empty
// it first), selects row 0 and, unless a loader shows the item, gives the
// window's target item the layout's name as its AudioChannels.
void FillChannelMappingPopup(const QString& streamText);

} // namespace kestrova
