#pragma once

// The channel layouts ffmpeg names, by their names ("5.1(side)",
// "hexadecagonal", "22.2"): the one table every count of a probed or
// written layout reads, for the layouts past eight channels as much as for
// stereo.

#include <QString>
#include <QStringView>

#include <vector>

namespace kestrova {

// The channels of a layout ffmpeg names, or of its "N channels" form
// ("12 channels", "12 channels (FL+FR+...)"); 0 for a text that is none
// of them.
int namedLayoutChannels(QStringView layout);

// The channels of a layout ffmpeg names that its mix into a layout of
// fewer channels has no place for, and drops: the height channels (top
// front, top back, ...), the wide ones and a second low-frequency channel
// ("hexadecagonal": its 8 top and wide channels of 16); 0 for a layout
// without them or one ffmpeg does not name.
int namedLayoutUnmixedChannels(QStringView layout);

// The layout amerge gives the sounds of `layouts` joined, as ffmpeg names
// it: their channels together where no two share a place (a mono and a
// stereo file: "3.0"), else ffmpeg's layout of their count (two stereo
// files: "4.0"); empty where a layout is not one named here.
QString mergedChannelLayout(const std::vector<QString>& layouts);

} // namespace kestrova
