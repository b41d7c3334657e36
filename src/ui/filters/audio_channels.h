#pragma once

// The channel tables of the audio filter window's channel-map and merge
// pages. No window is needed for them.

#include <QString>
#include <QStringList>

#include <array>
#include <span>

namespace kestrova::audio_channels {

// Rows of the fade boxes, of the channel-map layout popup (24) and of the
// two merge layout popups (8).
inline constexpr const char* kFadeRows = "0\n0.25\n0.5\n1\n1.5\n2\n3\n4\n5\n6\n7\n8\n9\n10";
inline constexpr const char* kChannelMapLayoutRows =
    "Mono\nStereo\n2.1\n3.0\n3.0 (back)\n4.0\nQuad\nQuad (side)\n3.1\n5.0\n5.0 (side)\n4.1\n5.1\n5.1 (side)\n6.0\n"
    "6.0 (front)\n6.1\n6.1 (front)\n7.0\n7.0 (front)\n7.1\n7.1 (wide)\n7.1 (wide-side)\nDown Mix";
inline constexpr const char* kMergeLayoutRows = "Stereo\n2.1\n3.0\n4.0\n5.0\n5.1\n7\n7.1";

// The eight output positions of the channel-map page, in the order FL, FC,
// FR, ML, MC, MR, BL, BR.
inline constexpr int kPositionCount = 8;

// The label of each position for a row of the channel-map layout popup;
// nullptr where the layout leaves the position hidden. Rows outside 0..23
// show none.
std::array<const char*, kPositionCount> positionLabels(int layoutRow);

// The source channels of a stream description (ffmpeg's "Stream #0:1:
// Audio: ..., 5.1(side), ..."), in the stream's own channel order: the
// layout named in it (the last one found wins), or "Channel 1".."Channel N"
// for a plain channel count. Empty when it names none.
QStringList sourceChannelNames(const QString& description);

// How many inputs a merge layout row uses (2..8; 0 for no row) and the
// channel codes its inputs are labelled with.
int mergeInputCount(int layoutRow);
QStringList mergeChannelCodes(int layoutRow);

} // namespace kestrova::audio_channels
