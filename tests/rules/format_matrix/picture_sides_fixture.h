#pragma once

// Pictures of each size an encoder is given through the real builder's
// line: a clip of that size, its item under the container that offers the
// encoder, and what its output decodes to.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/encoder_checks.h"
#include "rules/container_muxers.h"
#include "rules/video_encoder.h"

#include <QFile>

#include <set>

namespace kestrova::test {

constexpr int kSourcePictures = 3;

struct Offered {
    QString container;
    QString codec;
    QString encoder;
};

class PictureSides : public MatrixTest {
protected:
    // A clip of `size` in 4:2:0, as most sources come, of a few pictures
    // and no sound, each unlike the one before however small (an encoder
    // codes a picture like the last as none: Theora); FFV1 codes every size
    // asked of it.
    static QString sideClip(QSize size)
    {
        const QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return clipMadeOnce(QStringLiteral("sides/%1.mkv").arg(text), [&](const QString& file) {
            return runTool(ffmpegPath(),
                           {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=s=256x256:r=25,scale=%1:%2,setsar=1,"
                                           "geq=lum='mod(lum(X,Y)+N*80,256)':cb=128:cr=128")
                                .arg(size.width())
                                .arg(size.height()),
                            "-frames:v", QString::number(kSourcePictures), "-c:v", "ffv1", "-pix_fmt", "yuv420p", file})
                == 0;
        });
    }

    // The item of a clip of `size`, given to the rules under `container`
    // with `codec` picked, its size left at the source's.
    BatchItemPtr sideItem(const Offered& offered, QSize size)
    {
        const QString source = sideClip(size);
        if (source.isEmpty())
            return nullptr;
        const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        m_folder = m_dir.filePath(QStringLiteral("out-") + offered.encoder + QLatin1Char('-') + sizeText);
        QDir().mkpath(m_folder);
        BatchItemPtr item = makeItem(source, m_folder, sizeText);
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: ffv1 (FFV1 / 0x31564646), yuv420p(progressive), %1, "
                                            "25 fps")
                                 .arg(sizeText);
        item->VideoCodec = QStringLiteral("FFV1 (FFV1 / 0X31564646)");
        item->AudioStreams.clear();
        item->AudioCodec.clear();
        item->PlayTime = QStringLiteral("00:00:00.12");
        const ContainerRules* rules = findVideoContainer(offered.container);
        if (!rules)
            return nullptr;
        item->EncodeFileExtension = rules->video->extensions.toStringList().first();
        item->EncodeContainer = offered.container;
        BatchItems.append(item);
        giveToRules(item);
        setRulesHost(&model);
        applyContainer(offered.container);
        model.pickVideoCodec(offered.codec);
        item->EncodeAudioStreamsObjects.clear();
        VideoObject& video = *item->video();
        video.resolution = QStringLiteral("Original");
        video.resolutionX = 0;
        video.resolutionY = 0;
        return item;
    }

    // Every encoder the video lists offer, in the first container that
    // offers it.
    std::vector<Offered> offeredEncoders()
    {
        std::vector<Offered> offered;
        std::set<QString> seen;
        for (const ContainerRules& c : videoContainers()) {
            const QString container = ruleText(c.name);
            if (takesStandardSizesOnly(container) || !c.audio)
                continue;
            for (const QString& codec : c.video->codecs.toStringList()) {
                if (codec == QLatin1String("PassThru"))
                    continue;
                BatchItemPtr item = sideItem({container, codec, QStringLiteral("probe")}, QSize(64, 64));
                if (!item)
                    continue;
                const QString encoder = sizeTableEncoder(*item->video(), *item->advanced());
                BatchItems.clear();
                if (!encoder.isEmpty() && seen.insert(encoder).second)
                    offered.push_back({container, codec, encoder});
            }
        }
        return offered;
    }

    // The size and count of the pictures of the file's first video stream,
    // decoded, as "64x64 3"; ffmpeg's first error where it fails.
    QString decoded(const QString& path)
    {
        const QString frames = m_dir.filePath(QStringLiteral("frames.crc"));
        QString log;
        if (runTool(ffmpegPath(), {"-v", "error", "-y", "-i", path, "-map", "0:v:0", "-f", "framecrc", frames}, &log)
            != 0)
            return log.left(300);
        QFile file(frames);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("no frames");
        QString size;
        int pictures = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("#dimensions 0: "))
                size = QString::fromLatin1(line.mid(15)).trimmed();
            else if (line.startsWith("0,"))
                ++pictures;
        }
        return QStringLiteral("%1 %2").arg(size).arg(pictures) + (log.isEmpty() ? QString() : QLatin1Char(' ') + log);
    }
};

} // namespace kestrova::test
