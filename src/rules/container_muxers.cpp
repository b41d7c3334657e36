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

QString storedCodec(const QString& container, const QString& codec)
{
    if (codec == QLatin1String("pcm_s16be"))
        for (const char* name : {"MPEG", "MPEG PS", "VOB"})
            if (sameText(container, QLatin1String(name)))
                return QStringLiteral("pcm_dvd");
    return codec;
}

} // namespace kestrova
