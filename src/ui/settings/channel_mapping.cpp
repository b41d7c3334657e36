/*
 * Turns ffmpeg's one-line description of an audio stream into the rows of the audio window's
 * channel popup. The description is searched for the layout names of a fixed table; a plain
 * channel count is the second way, and a lone "Default" row the last. That reading touches no
 * window, so its result depends on the text alone. FillChannelMappingPopup then puts the rows into
 * the shared audio window and, outside a load, passes a recognised layout name on to the target
 * item.
 */
#include "ui/settings/channel_mapping.h"

#include "batch/flag_scope.h"
#include "batch/time_helpers.h"
#include "ui/settings/window_audio_settings.h"

#include <cmath>

namespace kestrova {

namespace {

struct Layout {
    // The closing comma is part of the key: "5.1," is not found in "5.1(side), fltp", so the plain
    // row does not take a stream that belongs to the "(side)" row. A new row needs the comma too.
    const char* searched;
    const char* alsoSearched; // tried after `searched`
    const char* firstRow;
    const char* speakers; // ";"-separated, in ffmpeg's channel order
    // What ends up in the item's AudioChannels. Its spelling is separate from the searched text:
    // "quad," gives "Quad", and both "hexadecagonal," and "hexagonal," give "hexadecagonal".
    const char* name;
};

// clang-format off
const Layout kLayouts[] = {
    {"Mono,", nullptr, "Default (Mono)", "Front Center", "Mono"},
    {"Stereo,", nullptr, "Default (Stereo)", "Front Left;Front Right", "Stereo"},
    {"2.1,", nullptr, "Default (FL+FR+LFE)", "Front Left;Front Right;Center Sub", "2.1"},
    {"3.0,", nullptr, "Default (FL+FR+FC)", "Front Left;Front Right;Front Center", "3.0"},
    {"3.0(back),", nullptr, "Default (FL+FR+BC)", "Front Left;Front Right;Back Center", "3.0(back)"},
    {"4.0,", nullptr, "Default (FL+FR+FC+BC)", "Front Left;Front Right;Front Center;Back Center", "4.0"},
    {"3.1,", nullptr, "Default (FL+FR+FC+LFE)", "Front Left;Front Right;Front Center;Sub Center", "3.1"},
    {"quad,", nullptr, "Default (FL+FR+BL+BR)", "Front Left;Front Right;Back Left;Back Right", "Quad"},
    {"quad(side),", nullptr, "Default (FL+FR+SL+SR)", "Front Left;Front Right;Side Left;Side Right", "quad(side)"},
    {"5.0,", nullptr, "Default (FL+FR+FC+BL+BR)", "Front Left;Front Right;Front Center;Back Left;Back Right", "5.0"},
    {"5.0(side),", nullptr, "Default (FL+FR+FC+SL+SR)", "Front Left;Front Right;Front Center;Side Left;Side Right", "5.0(side)"},
    {"4.1,", nullptr, "Default (FL+FR+FC+LFE+BC)", "Front Left;Front Right;Front Center;Center Sub;Back Center", "4.1"},
    {"5.1,", nullptr, "Default (FL+FR+FC+LFE+BL+BR)", "Front Left;Front Right;Front Center;Center Sub;Back Left;Back Right", "5.1"},
    {"5.1(side),", nullptr, "Default (FL+FR+FC+LFE+SL+SR)", "Front Left;Front Right;Front Center;Center Sub;Side Left;Side Right", "5.1(side)"},
    {"6.0,", nullptr, "Default (FL+FR+FC+BC+SL+SR)", "Front Left;Front Right;Front Center;Back Center;Side Left;Side Right", "6.0"},
    {"hexadecagonal,", "hexagonal,", "Default (FL+FR+FC+BL+BR+BC)", "Front Left;Front Right;Front Center;Back Left;Back Right;Back Center", "hexadecagonal"},
    {"6.0(front),", nullptr, "Default (FL+FR+FLC+FRC+SL+SR)", "Front Left;Front Right;Front Left Center;Front Right Center;Side Left;Side Right", "6.0(front)"},
    {"6.1,", nullptr, "Default (FL+FR+FC+LFE+BC+SL+SR)", "Front Left;Front Right;Front Center;Center Sub;Back Center;Side Left;Side Right", "6.1"},
    {"6.1(front),", nullptr, "Default (FL+FR+LFE+FLC+FRC+SL+SR)", "Front Left;Front Right;Sub Center;Front Center Left;Front Center Right;Side Left;Side Right", "6.1(front)"},
    {"7.0,", nullptr, "Default (FL+FR+FC+BL+BR+SL+SR)", "Front Left;Front Right;Front Center;Back Left;Back Right;Side Left;Side Right", "7.0"},
    {"7.0(front),", nullptr, "Default (FL+FR+FC+FLC+FRC+SL+SR)", "Front Left;Front Right;Front Center;Front Center Left;Front Center Right;Side Left;Side Right", "7.0(front)"},
    {"7.1,", nullptr, "Default (FL+FR+FC+LFE+BL+BR+SL+SR)", "Front Left;Front Right;Front Center;Sub Center;Back Left;Back Right;Side Left;Side Right", "7.1"},
    {"7.1(wide),", nullptr, "Default (FL+FR+FC+LFE+BL+BR+FLC+FRC)", "Front Left;Front Right;Front Center;Sub Center;Back Left;Back Right;Front Left Center;Front Right Center", "7.1(wide)"},
    {"7.1(wide-side),", nullptr, "Default (FL+FR+FC+LFE+FLC+FRC+SL+SR)", "Front Left;Front Right;Front Center;Sub Center;Front Left Center;Front Right Center;Side Left;Side Right", "7.1(wide-side)"},
};
// clang-format on

bool holds(const QString& text, const char* searched)
{
    // Most rows have no second name. Without the null test their search would be for an empty
    // string, which every text contains, and the first row, Mono, would match any stream.
    return searched && text.contains(QLatin1String(searched), Qt::CaseInsensitive);
}

} // namespace

ChannelRows channelMappingRows(const QString& streamText)
{
    // Table order decides, not the position in the text: a description holding both "5.1," and
    // "stereo," gives Stereo, whose row comes first.
    for (const Layout& layout : kLayouts) {
        if (holds(streamText, layout.searched) || holds(streamText, layout.alsoSearched)) {
            ChannelRows result;
            // Row 0 stands for all channels, so row n is the nth channel in ffmpeg's order. Stereo
            // gives three rows: the default, "Front Left" and "Front Right".
            result.rows << QString::fromLatin1(layout.firstRow)
                        << QString::fromLatin1(layout.speakers).split(QLatin1Char(';'));
            result.layoutName = QString::fromLatin1(layout.name);
            return result;
        }
    }
    // layoutName stays null from here on, which tells FillChannelMappingPopup to leave the item's
    // AudioChannels as it was.
    ChannelRows result;
    result.rows << QStringLiteral("Default");
    const qsizetype at = streamText.indexOf(QLatin1String("channels,"), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // ", 3 channels,": the count is the field after the comma that
        // stands four characters before the word.
        const QString part = streamText.mid(qMax<qsizetype>(0, at - 4));
        // In ", 3 channels," the word starts at index 4, so the part starts at the comma; the two
        // characters after it are " 3", trimmed to "3".
        const QString count = part.mid(part.indexOf(QLatin1Char(',')) + 1, 2).trimmed();
        // The empty test must come before at(0). Text that does not start with a digit counts as
        // 0, so the loop adds nothing and "Default" stands alone; a count of 3 gives four rows.
        const qint64 n = count.isEmpty() || !count.at(0).isDigit() ? 0 : qint64(std::trunc(leadingNumber(count)));
        for (qint64 i = 1; i <= n; ++i)
            result.rows << QStringLiteral("Channel ") + QString::number(i);
    }
    return result;
}

void FillChannelMappingPopup(const QString& streamText)
{
    WindowAudioSettings& window = WindowAudioSettings::instance();
    const ChannelRows channels = channelMappingRows(streamText);
    window.Convert_AudioMapChannelMapping->addRows(channels.rows);
    // Agrees with the ChannelMapping of 0 that Convert_AudioStream_Change stores before it calls
    // here.
    window.Convert_AudioMapChannelMapping->setSelectedRowIndex(0);
    // A stream the user picks gives its layout to the item; a load shows
    // the item and writes nothing of it.
    if (channels.layoutName.isNull() || LoadingSettings)
        return;
    // Without a target item the popup is still filled, and the layout name is dropped.
    if (const BatchItemPtr item = window.targetItem())
        item->AudioChannels = channels.layoutName;
}

} // namespace kestrova
