/*
 * Answers questions about channel layouts from two tables. kLayouts gives channel counts by shared
 * name, with any variant suffix cut off, while kPlaced lists the speaker places of each variant
 * and needs the suffix. The two count functions go through layoutNamed to the first table;
 * mergedChannelLayout goes through placesOf to the second, pools the places of its inputs and
 * looks for a layout with the same set. Both tables are constant, so calls share no changing
 * state.
 */
#include "rules/channel_layouts.h"

#include "rules/audio_codec_limits.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace kestrova {

namespace {

struct NamedLayout {
    const char* name;
    int channels;
    int unmixed; // of them, the channels a mix into fewer drops
};

// ffmpeg's own list of layouts; a variant ("5.1(side)") counts as its
// shared name.
constexpr NamedLayout kLayouts[] = {
    {"mono", 1, 0},    {"stereo", 2, 0},    {"2.1", 3, 0},      {"3.0", 3, 0},    {"4.0", 4, 0},
    {"quad", 4, 0},    {"3.1", 4, 0},       {"5.0", 5, 0},      {"4.1", 5, 0},    {"5.1", 6, 0},
    {"6.0", 6, 0},     {"hexagonal", 6, 0}, {"3.1.2", 6, 2},    {"6.1", 7, 0},    {"7.0", 7, 0},
    {"7.1", 8, 0},     {"octagonal", 8, 0}, {"cube", 8, 4},     {"5.1.2", 8, 2},  {"5.1.4", 10, 4},
    {"7.1.2", 10, 2},  {"7.1.4", 12, 4},    {"7.2.3", 12, 4},   {"9.1.4", 14, 4}, {"hexadecagonal", 16, 8},
    {"downmix", 2, 0}, {"22.2", 24, 13},    {"binaural", 2, 0},
};

// Cuts the text at the first parenthesis, so "5.1(side)" is looked up as "5.1" and counts 6
// channels. The result points into the constant table and stays valid; it is null for an unknown
// name, which callers must check.
const NamedLayout* layoutNamed(QStringView layout)
{
    const QStringView text = layout.trimmed();
    const qsizetype paren = text.indexOf(u'(');
    const QStringView name = (paren > 0 ? text.left(paren) : text).trimmed();
    for (const NamedLayout& l : kLayouts) {
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

// The places of the channels of ffmpeg's layouts of up to eight, in its
// own order, where a set of places is named by the first layout of it.
struct PlacedLayout {
    const char* name;
    const char* places;
};
constexpr PlacedLayout kPlaced[] = {
    {"mono", "FC"},
    {"stereo", "FL FR"},
    {"2.1", "FL FR LFE"},
    {"3.0", "FL FR FC"},
    {"3.0(back)", "FL FR BC"},
    {"4.0", "FL FR FC BC"},
    {"quad", "FL FR BL BR"},
    {"quad(side)", "FL FR SL SR"},
    {"3.1", "FL FR FC LFE"},
    {"5.0", "FL FR FC BL BR"},
    {"5.0(side)", "FL FR FC SL SR"},
    {"4.1", "FL FR FC LFE BC"},
    {"5.1", "FL FR FC LFE BL BR"},
    {"5.1(side)", "FL FR FC LFE SL SR"},
    {"6.0", "FL FR FC BC SL SR"},
    {"6.0(front)", "FL FR FLC FRC SL SR"},
    {"hexagonal", "FL FR FC BL BR BC"},
    {"6.1", "FL FR FC LFE BC SL SR"},
    {"6.1(back)", "FL FR FC LFE BL BR BC"},
    {"6.1(front)", "FL FR LFE FLC FRC SL SR"},
    {"7.0", "FL FR FC BL BR SL SR"},
    {"7.0(front)", "FL FR FC FLC FRC SL SR"},
    {"7.1", "FL FR FC LFE BL BR SL SR"},
    {"7.1(wide)", "FL FR FC LFE BL BR FLC FRC"},
    {"7.1(wide-side)", "FL FR FC LFE FLC FRC SL SR"},
    {"octagonal", "FL FR FC BL BR BC SL SR"},
};

// Compares the full name, suffix included, because "5.1" and "5.1(side)" differ in their places.
// Layouts found only in kLayouts, such as "7.1.4", give an empty list, and that makes the whole
// merge give up.
QStringList placesOf(const QString& layout)
{
    for (const PlacedLayout& l : kPlaced) {
        if (layout.trimmed().compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(l.places).split(QLatin1Char(' '));
    }
    return {};
}

} // namespace

QString mergedChannelLayout(const std::vector<QString>& layouts)
{
    QStringList places;
    bool apart = true;
    for (const QString& layout : layouts) {
        const QStringList own = placesOf(layout);
        if (own.isEmpty())
            return {};
        for (const QString& place : own) {
            // Tested before the place is appended, or each place would find itself. No row of
            // kPlaced repeats a place, so a hit means that two of the inputs share one.
            apart = apart && !places.contains(place);
            places << place;
        }
    }
    if (apart) {
        for (const PlacedLayout& l : kPlaced) {
            const QStringList named = QString::fromLatin1(l.places).split(QLatin1Char(' '));
            // With no repeats on either side, equal sizes and every place contained prove the same
            // set, whatever the order: mono and stereo give FC FL FR, which matches "3.0" listed
            // as FL FR FC.
            if (named.size() != places.size())
                continue;
            if (std::all_of(places.begin(), places.end(), [&named](const QString& p) { return named.contains(p); }))
                return QLatin1String(l.name);
        }
    }
    // `places` keeps repeated entries, so its size is the total channel count: two stereo inputs
    // give 4. An empty `layouts` also ends here, with a count of 0.
    return defaultAudioLayout(int(places.size()));
}

int namedLayoutChannels(QStringView layout)
{
    if (const NamedLayout* named = layoutNamed(layout))
        return named->channels;
    // "12 channels", "12 channels (FL+FR+...)".
    const QStringView text = layout.trimmed();
    qsizetype digits = 0;
    // Takes ASCII digits only, and at most four, so toInt cannot overflow. In "12345 channels" the
    // scan stops before the 5, the text after it does not start with " channels", and the result
    // is 0.
    while (digits < text.size() && digits < 4 && text[digits].unicode() >= '0' && text[digits].unicode() <= '9')
        ++digits;
    if (digits > 0 && text.mid(digits).startsWith(QLatin1String(" channels"), Qt::CaseInsensitive))
        return text.left(digits).toInt();
    return 0;
}

int namedLayoutUnmixedChannels(QStringView layout)
{
    const NamedLayout* named = layoutNamed(layout);
    // 0 stands both for an unknown name and for a layout that loses nothing; namedLayoutChannels
    // tells them apart. "22.2" gives 13 of its 24, leaving 11 that are mixed.
    return named ? named->unmixed : 0;
}

} // namespace kestrova
