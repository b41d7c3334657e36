// Renders every built-in drawing once, at build time, and lists the
// pictures in a resource file: the program opens these instead of rendering
// the designs at each start.
//
//   kestrova_render_drawings <output folder>
//
// Writes <output folder>/<file name>.argb for each drawing (its pixels as
// they are in memory, premultiplied ARGB, line after line) and
// <output folder>/kestrova_rendered.qrc.

#include "app/image_assets.h"
#include "platform/checked_save.h"
#include "platform/native_names.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace kestrova;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrova_render_drawings <output folder>\n");
        return 2;
    }
    const QDir folder(platform::nameOfNative(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    QByteArray list = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/kestrova/rendered\">\n";
    for (const ImageAssets::AssetInfo& asset : ImageAssets::manifest()) {
        QStringList names{QString::fromLatin1(asset.name) + QStringLiteral(".png")};
        if (asset.scaled)
            names << QString::fromLatin1(asset.name) + QStringLiteral("@2x.png");
        for (const QString& name : names) {
            const QImage image = ImageAssets::renderBuiltInDrawing(name);
            if (image.isNull()) {
                std::fprintf(stderr, "%s: no drawing\n", qPrintable(name));
                return 1;
            }
            const QString file = name + QStringLiteral(".argb");
            if (image.format() != QImage::Format_ARGB32_Premultiplied
                || image.bytesPerLine() != qsizetype(image.width()) * 4) {
                std::fprintf(stderr, "%s: not a premultiplied ARGB picture\n", qPrintable(name));
                return 1;
            }
            platform::CheckedSave pixels(folder.filePath(file));
            if (!pixels.open() || !pixels.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())
                || !pixels.commit()) {
                std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(name), qPrintable(file));
                return 1;
            }
            list += "    <file>" + file.toUtf8() + "</file>\n";
        }
    }
    list += "</qresource>\n</RCC>\n";
    platform::CheckedSave out(folder.filePath(QStringLiteral("kestrova_rendered.qrc")));
    if (!out.open() || !out.write(list) || !out.commit()) {
        std::fprintf(stderr, "cannot write the resource list\n");
        return 1;
    }
    return 0;
}
