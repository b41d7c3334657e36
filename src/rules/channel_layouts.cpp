#include "rules/channel_layouts.h"

#include <QString>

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

} // namespace

int namedLayoutChannels(QStringView layout)
{
    if (const NamedLayout* named = layoutNamed(layout))
        return named->channels;
    // "12 channels", "12 channels (FL+FR+...)".
    const QStringView text = layout.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && digits < 4 && text[digits].unicode() >= '0' && text[digits].unicode() <= '9')
        ++digits;
    if (digits > 0 && text.mid(digits).startsWith(QLatin1String(" channels"), Qt::CaseInsensitive))
        return text.left(digits).toInt();
    return 0;
}

int namedLayoutUnmixedChannels(QStringView layout)
{
    const NamedLayout* named = layoutNamed(layout);
    return named ? named->unmixed : 0;
}

} // namespace kestrova
