#include "rules/container_muxers.h"

#include "batch/text_compare.h"

namespace kestrova {

QString plainContainerMuxer(const QString& container, const QString& extension)
{
    if (sameText(container, QStringLiteral("ASF")))
        return sameText(extension, QStringLiteral(".wmv")) ? QString() : QStringLiteral("asf");
    if (sameText(container, QStringLiteral("AVCHD")) || sameText(container, QStringLiteral("MPEG TS")))
        return QStringLiteral("mpegts");
    if (sameText(container, QStringLiteral("MPEG PS")))
        return QStringLiteral("vob");
    if (sameText(container, QStringLiteral("OGG")))
        return QStringLiteral("ogg");
    if (sameText(container, QStringLiteral("MP4")) && sameText(extension, QStringLiteral(".m4v")))
        return QStringLiteral("mp4");
    if (sameText(extension, QStringLiteral(".m4r")))
        return QStringLiteral("ipod");
    return {};
}

QString writtenContainerName(const QString& container, const QString& extension)
{
    // The extensions that choose a format of their own under a container
    // of another name.
    static const char* const ownFormats[] = {".dv",  ".yuv",  ".h264", ".hevc", ".m2v", ".amv",
                                             ".mtv", ".aiff", ".caf",  ".m4a",  ".m4r", ".mka"};
    QString named = extension.mid(1).toUpper();
    if (named.isEmpty() || sameText(named, container)
        || (sameText(extension, QStringLiteral(".mka")) && sameText(container, QStringLiteral("MKV"))))
        return container;
    for (const char* own : ownFormats)
        if (sameText(extension, QLatin1String(own)))
            return named;
    return container;
}

bool copyNeedsStartCodes(const QString& container)
{
    for (const char* name : {"AVI", "MPEG", "MPEG PS", "VOB"})
        if (sameText(container, QLatin1String(name)))
            return true;
    return false;
}

bool takesStandardSizesOnly(const QString& container)
{
    return container.compare(QLatin1String("GXF"), Qt::CaseInsensitive) == 0;
}

namespace {

// A codec that a container stores under another name, as ffmpeg reads it
// back. `container` null: every container.
struct StoredName {
    const char* container;
    const char* codec;
    const char* stored;
};

constexpr StoredName kStoredNames[] = {
    // MP4 stores MPEG-1 Layer II as MPEG audio (object type 0x6B), which
    // ffmpeg reads back as mp3 and decodes whole.
    {"MP4", "mp2", "mp3"},
    // MPEG's program streams keep big-endian PCM as DVD's LPCM.
    {"MPEG", "pcm_s16be", "pcm_dvd"},
    {"MPEG PS", "pcm_s16be", "pcm_dvd"},
    {"VOB", "pcm_s16be", "pcm_dvd"},
    // H.263+ is stored as H.263 wherever it is stored ("s263", "H263").
    {nullptr, "h263p", "h263"},
    // The names ffmpeg's subtitle encoders go by and the codecs they write.
    {nullptr, "srt", "subrip"},
    {nullptr, "ssa", "ass"},
    {nullptr, "dvdsub", "dvd_subtitle"},
    {nullptr, "dvbsub", "dvb_subtitle"},
};

} // namespace

QString storedCodec(const QString& container, const QString& codec)
{
    for (const StoredName& name : kStoredNames)
        if (codec == QLatin1String(name.codec)
            && (!name.container || sameText(container, QLatin1String(name.container))))
            return QLatin1String(name.stored);
    return codec;
}

bool copyKeepsRotation(const QString& container, const QString& extension)
{
    if (!sameText(container, QStringLiteral("MOV")) && !sameText(container, QStringLiteral("MP4"))
        && !sameText(container, QStringLiteral("3GP")))
        return false;
    for (const char* own : {".mov", ".mp4", ".m4v", ".3gp", ".3g2"})
        if (sameText(extension, QLatin1String(own)))
            return true;
    return false;
}

QStringList rawStreamCodecs(const QString& extension)
{
    struct Raw {
        const char* extension;
        const char* codecs; // ffmpeg's names, split by spaces
    };
    static constexpr Raw raw[] = {
        {".ac3", "ac3"},   {".aac", "aac"},      {".mp3", "mp3"},
        {".flac", "flac"}, {".h264", "h264"},    {".hevc", "hevc"},
        {".cavs", "cavs"}, {".yuv", "rawvideo"}, {".m2v", "mpeg2video mpeg1video"},
    };
    for (const Raw& r : raw)
        if (sameText(extension, QLatin1String(r.extension)))
            return QString::fromLatin1(r.codecs).split(QLatin1Char(' '));
    return {};
}

QStringList copyOptions(const QString& container, bool picture, const QString& codec)
{
    const QString c = codec.toLower();
    QStringList options;
    if (picture) {
        if (copyNeedsStartCodes(container) && (c == QLatin1String("h264") || c == QLatin1String("hevc")))
            options << QStringLiteral("-bsf:v") << c + QStringLiteral("_mp4toannexb");
        if (c == QLatin1String("hevc"))
            options << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
        return options;
    }
    if (container.contains(QLatin1String("MP4"), Qt::CaseInsensitive) && c == QLatin1String("aac"))
        options << QStringLiteral("-bsf:a") << QStringLiteral("aac_adtstoasc");
    if (c == QLatin1String("truehd") || c == QLatin1String("flac"))
        options << QStringLiteral("-strict") << QStringLiteral("-2");
    return options;
}

} // namespace kestrova
