/*
 * Answers the questions of the channel-map and merge pages from three constant tables. Two are
 * indexed by popup row: positionLabels reads the labels of a channel-map layout, while
 * mergeInputCount and mergeChannelCodes read a merge layout, and a row out of range gives an empty
 * answer instead of an error. The third is searched, not indexed: sourceChannelNames tests each
 * key against ffmpeg's stream description and then lets a large channel count override the result.
 * The rows of the indexed tables must stay in step with the popup texts in the header.
 */
#include "ui/filters/audio_channels.h"

#include <QRegularExpression>

namespace kestrova::audio_channels {

namespace {

using Labels = std::array<const char*, kPositionCount>;
// Marks a hidden position, so that each row of the table keeps its columns lined up. It is a null
// pointer, so a label has to be tested before it is used as text.
constexpr const char* _ = nullptr;

// Positions FL, FC, FR, ML, MC, MR, BL, BR of each layout row.
const Labels kPositionLabels[] = {
    {_, "Mono", _, _, _, _, _, _},
    {"Front Left", _, "Front Right", _, _, _, _, _},
    {"Front Left", "Center Sub", "Front Right", _, _, _, _, _},
    {"Front Left", "Front Center", "Front Right", _, _, _, _, _},
    {"Front Left", _, "Front Right", _, "Back Center", _, _, _},
    {"Front Left", "Front Center", "Front Right", _, "Back Center", _, _, _},
    {"Front Left", _, "Front Right", "Back Left", _, "Back Right", _, _},
    {"Front Left", _, "Front Right", "Side Left", _, "Side Right", _, _},
    {"Front Left", "Front Center", "Front Right", _, "Sub Center", _, _, _},
    {"Front Left", "Front Center", "Front Right", "Back Left", _, "Back Right", _, _},
    {"Front Left", "Front Center", "Front Right", "Side Left", _, "Side Right", _, _},
    {"Front Left", "Front Center", "Front Right", _, "Center Sub", _, "Back Center", _},
    {"Front Left", "Front Center", "Front Right", "Back Left", "Center Sub", "Back Right", _, _},
    {"Front Left", "Front Center", "Front Right", "Side Left", "Center Sub", "Side Right", _, _},
    {"Front Left", "Front Center", "Front Right", "Side Left", "Back Center", "Side Right", _, _},
    {"Front Left", "Front Left Center", "Front Right", "Side Left", "Front Right Center", "Side Right", _, _},
    {"Front Left", "Front Center", "Front Right", "Side Left", "Center Sub", "Side Right", "Back Center", _},
    {"Front Left", "Sub Center", "Front Right", "Front Center Left", _, "Front Center Right", "Side Left",
     "Side Right"},
    {"Front Left", "Front Center", "Front Right", "Side Left", _, "Side Right", "Back Left", "Back Right"},
    {"Front Left", "Front Center", "Front Right", "Front Center Left", _, "Front Center Right", "Side Left",
     "Side Right"},
    {"Front Left", "Front Center", "Front Right", "Side Left", "Sub Center", "Side Right", "Back Left", "Back Right"},
    {"Front Left", "Front Center", "Front Right", "Front Left Center", "Sub Center", "Front Right Center", "Back Left",
     "Back Right"},
    {"Front Left", "Front Center", "Front Right", "Front Left Center", "Sub Center", "Front Right Center", "Side Left",
     "Side Right"},
    {"Front Left", _, "Front Right", _, _, _, _, _},
};

// One searchable layout. The names are a single literal that is split when the key matches, which
// lets layouts of different lengths share one plain type.
struct SourceLayout {
    // A trailing comma is part of the match: "5.1," is not found in "5.1(side),", which keeps a
    // layout apart from its variants. Keys without one, such as "3 Channels", match whatever
    // follows.
    const char* key;   // sought anywhere in the description, letter case ignored
    bool keepList;     // appends to what earlier keys found
    const char* names; // one per line
};

// Tried in this order; every key is tested and a later one that matches
// replaces the names of an earlier one. ffmpeg prints the layout followed
// by a comma ("5.1(side),"), or a channel count ("3 channels").
const SourceLayout kSourceLayouts[] = {
    {"1 Channel,", true, "Channel 1"},
    {"Mono,", true, "Front Center"},
    {"2 Channels,", false, "Channel 1\nChannel 2"},
    {"Stereo,", false, "Front Left\nFront Right"},
    {"2.1,", false, "Front Left\nFront Right\nCenter Sub"},
    {"3 Channels", false, "Channel 1\nChannel 2\nChannel 3"},
    {"3.0,", false, "Front Left\nFront Right\nFront Center"},
    {"3.0(back),", false, "Front Left\nFront Right\nBack Center"},
    {"4 Channels", false, "Channel 1\nChannel 2\nChannel 3\nChannel 4"},
    {"4.0,", false, "Front Left\nFront Right\nFront Center\nBack Center"},
    {"3.1,", false, "Front Left\nFront Right\nFront Center\nSub Center"},
    {"quad,", false, "Front Left\nFront Right\nBack Left\nBack Right"},
    {"quad(side),", false, "Front Left\nFront Right\nSide Left\nSide Right"},
    {"5 Channels", false, "Channel 1\nChannel 2\nChannel 3\nChannel 4\nChannel 5"},
    {"5.0,", false, "Front Left\nFront Right\nFront Center\nBack Left\nBack Right"},
    {"5.0(side),", false, "Front Left\nFront Right\nFront Center\nSide Left\nSide Right"},
    {"4.1,", false, "Front Left\nFront Right\nFront Center\nCenter Sub\nBack Center"},
    {"5.1,", false, "Front Left\nFront Right\nFront Center\nCenter Sub\nBack Left\nBack Right"},
    {"5.1(side),", false, "Front Left\nFront Right\nFront Center\nCenter Sub\nSide Left\nSide Right"},
    {"6 Channels", false, "Channel 1\nChannel 2\nChannel 3\nChannel 4\nChannel 5\nChannel 6"},
    {"6.0,", false, "Front Left\nFront Right\nFront Center\nBack Center\nSide Left\nSide Right"},
    {"6.0(front),", false, "Front Left\nFront Right\nFront Left Center\nFront Right Center\nSide Left\nSide Right"},
    {"hexagonal,", false, "Front Left\nFront Right\nFront Center\nBack Left\nBack Right\nBack Center"},
    {"6.1,", false, "Front Left\nFront Right\nFront Center\nCenter Sub\nBack Center\nSide Left\nSide Right"},
    {"6.1(back),", false, "Front Left\nFront Right\nFront Center\nCenter Sub\nBack Left\nBack Right\nBack Center"},
    {"6.1(front),", false,
     "Front Left\nFront Right\nSub Center\nFront Center Left\nFront Center Right\nSide Left\nSide Right"},
    {"7 Channels", false, "Channel 1\nChannel 2\nChannel 3\nChannel 4\nChannel 5\nChannel 6\nChannel 7"},
    {"7.0,", false, "Front Left\nFront Right\nFront Center\nBack Left\nBack Right\nSide Left\nSide Right"},
    {"7.0(front),", false,
     "Front Left\nFront Right\nFront Center\nFront Center Left\nFront Center Right\nSide Left\nSide Right"},
    {"7.1,", false, "Front Left\nFront Right\nFront Center\nSub Center\nBack Left\nBack Right\nSide Left\nSide Right"},
    {"7.1(wide),", false,
     "Front Left\nFront Right\nFront Center\nSub Center\nBack Left\nBack Right\nFront Left Center\n"
     "Front Right Center"},
    {"7.1(wide-side),", false,
     "Front Left\nFront Right\nFront Center\nSub Center\nFront Left Center\nFront Right Center\nSide Left\n"
     "Side Right"},
    {"octagonal,", false,
     "Front Left\nFront Right\nFront Center\nBack Left\nBack Right\nBack Center\nSide Left\nSide Right"},
    {"8 Channels", false, "Channel 1\nChannel 2\nChannel 3\nChannel 4\nChannel 5\nChannel 6\nChannel 7\nChannel 8"},
};

// One merge layout. The input count repeats the number of lines in the codes, so change both
// together: "FL\nFR\nLFE" goes with 3.
struct MergeLayout {
    int inputs;
    const char* codes;
};

// Same order as kMergeLayoutRows: row 5 is "5.1" there and the six-input row here. Rows 1 and 2
// both have three inputs, so a count alone does not identify a layout.
const MergeLayout kMergeLayouts[] = {
    {2, "FL\nFR"},
    {3, "FL\nFR\nLFE"},
    {3, "FL\nFR\nFC"},
    {4, "FL\nFR\nFC\nBC"},
    {5, "FL\nFR\nFC\nBL\nBR"},
    {6, "FL\nFR\nFC\nLFE\nBL\nBR"},
    {7, "FL\nFR\nFC\nBL\nBR\nSL\nSR"},
    {8, "FL\nFR\nFC\nLFE\nBL\nBR\nSL\nSR"},
};

} // namespace

// Returns a copy of the row; the texts in it are literals that live as long as the program. Row 4,
// "3.0 (back)", gives Front Left at FL, Front Right at FR, Back Center at MC and null elsewhere.
std::array<const char*, kPositionCount> positionLabels(int layoutRow)
{
    // std::size is unsigned; the cast keeps the comparison signed. The empty braces set all the
    // pointers to null.
    if (layoutRow < 0 || layoutRow >= int(std::size(kPositionLabels)))
        return {};
    return kPositionLabels[layoutRow];
}

QStringList sourceChannelNames(const QString& description)
{
    QStringList names;
    // Does not stop at the first hit, so table order, not the position in the text, decides
    // between several matching keys.
    for (const SourceLayout& layout : kSourceLayouts) {
        if (!description.contains(QLatin1String(layout.key), Qt::CaseInsensitive))
            continue;
        // The two single-channel rows skip the clearing, so a text holding both "1 channel," and
        // "mono," gives two names.
        if (!layout.keepList)
            names.clear();
        names << QString::fromLatin1(layout.names).split(QLatin1Char('\n'));
    }
    // Above eight channels ffmpeg names no layout of ours: "12 channels".
    static const QRegularExpression count(QStringLiteral("\\b(\\d+) channels\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Has to run after the table: "12 channels," also contains the key "2 Channels,", so two names
    // are already in the list and are replaced here by twelve.
    QRegularExpressionMatchIterator it = count.globalMatch(description);
    while (it.hasNext()) {
        const int n = it.next().captured(1).toInt();
        // Counts up to 8 are left to the table. A number too large for int comes back from toInt
        // as 0 and is skipped as well.
        if (n <= 8 || n > 64)
            continue;
        // Cleared for each accepted count, so the last one in the text stands.
        names.clear();
        for (int i = 1; i <= n; ++i)
            names << QStringLiteral("Channel %1").arg(i);
    }
    return names;
}

int mergeInputCount(int layoutRow)
{
    if (layoutRow < 0 || layoutRow >= int(std::size(kMergeLayouts)))
        return 0;
    return kMergeLayouts[layoutRow].inputs;
}

QStringList mergeChannelCodes(int layoutRow)
{
    if (layoutRow < 0 || layoutRow >= int(std::size(kMergeLayouts)))
        return {};
    // Split in input order: the first code labels the first input, and the list is as long as
    // mergeInputCount says for the same row.
    return QString::fromLatin1(kMergeLayouts[layoutRow].codes).split(QLatin1Char('\n'));
}

} // namespace kestrova::audio_channels
