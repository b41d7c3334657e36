/*
 * Opens the program's named pictures, keeps them in shared slots and draws them at the scale a
 * device needs. An asset function looks in its slot and, when that is empty, asks the loader,
 * which takes files from the resources folder or else makes a picture of built-in drawings. Those
 * come as pixels rendered by the build, with the SVG design as fallback, and are made when a
 * representation is first used. One list, included repeatedly under different macro definitions,
 * yields the drawing table, slot numbers, asset functions and manifest, which keeps them in step.
 */
#include "app/image_assets.h"

#include "platform/checked_save.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QResource>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>
#include <cstring>

// The built-in drawings live in the library's resources; a static library
// needs them pulled in by name.
static void initBuiltInDrawings()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside kestrova.
    // The static local runs the registration once, however often a drawing is rendered.
    static const bool done = [] {
        Q_INIT_RESOURCE(kestrova_images);
        return true;
    }();
    (void)done;
}

#if !defined(KESTROVA_NO_RENDERED_DRAWINGS)
// The build renders every built-in drawing once (render/render_drawings.cpp):
// the pictures the program opens instead of rendering the designs.
static void initRenderedDrawings()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(kestrova_rendered);
        return true;
    }();
    (void)done;
}
#endif

namespace kestrova {

// ---------------------------------------------------------------------------
// ScaledPicture

ScaledPicture::ScaledPicture(std::vector<QImage> representations)
    : m_size(representations.empty() ? QSize() : representations.front().size())
{
    // These slots get no maker, so rep() hands out the image as it is. m_size was read in the
    // initialiser list, before the images are moved away here.
    for (QImage& image : representations) {
        auto slot = std::make_unique<Representation>();
        slot->image = std::move(image);
        m_reps.push_back(std::move(slot));
    }
}

// The size has to be passed in, since learning it from an image would mean running the first
// maker.
ScaledPicture::ScaledPicture(QSize size, std::vector<std::function<QImage()>> makers) : m_size(size)
{
    for (auto& make : makers) {
        auto slot = std::make_unique<Representation>();
        slot->make = std::move(make);
        m_reps.push_back(std::move(slot));
    }
}

// The index is not checked here, so callers must pass one within m_reps.
const QImage& ScaledPicture::rep(int index) const
{
    Representation& slot = *m_reps[size_t(index)];
    // call_once lets several threads ask for the same representation: one runs the maker, the
    // others wait for its image. Its flag can be neither copied nor moved, which is why the slots
    // are held by pointer.
    std::call_once(slot.made, [&slot] {
        if (slot.make) {
            slot.image = slot.make();
            // Dropping the maker also frees what it captured.
            slot.make = nullptr;
        }
    });
    return slot.image;
}

QSize ScaledPicture::size() const
{
    return m_size;
}

QImage ScaledPicture::representation(int index) const
{
    if (index < 0 || index >= int(m_reps.size()))
        return {};
    return rep(index);
}

int ScaledPicture::representationFor(qreal scale) const
{
    // The smallest representation that is at least as fine as needed, else
    // the finest there is.
    for (int i = 0; i < int(m_reps.size()); ++i) {
        // Index i serves scale i + 1, and the 0.01 absorbs rounding: 1.005 still takes index 0,
        // while 1.5 takes index 1. With two representations, scale 3 falls through to index 1. An
        // empty picture would give -1, so callers test for that first.
        if (qreal(i + 1) >= scale - 0.01)
            return i;
    }
    return int(m_reps.size()) - 1;
}

QPixmap ScaledPicture::pixmap(qreal devicePixelRatio) const
{
    if (m_reps.empty())
        return {};
    const int index = representationFor(devicePixelRatio);
    QPixmap pm = QPixmap::fromImage(rep(index));
    // The ratio set is the representation's own, not the one asked for. At 1.5 a 32 pixel wide
    // image of scale 2 is marked 2 and so still measures 16 points.
    pm.setDevicePixelRatio(qreal(index + 1));
    return pm;
}

QIcon ScaledPicture::icon() const
{
    QIcon result;
    // An icon needs the pixmaps up front, so this makes even the representations that were still
    // waiting for their first use.
    for (int i = 0; i < int(m_reps.size()); ++i) {
        QPixmap pm = QPixmap::fromImage(rep(i));
        pm.setDevicePixelRatio(qreal(i + 1));
        result.addPixmap(pm);
    }
    return result;
}

void ScaledPicture::draw(QPainter& painter, const QPointF& at) const
{
    const QSize s = size();
    // Source and target have the same size, so the stretch is 1 and the device ratio and the
    // painter's transform decide the representation.
    draw(painter, QRectF(at, QSizeF(s)), QRectF(QPointF(0, 0), QSizeF(s)));
}

void ScaledPicture::draw(QPainter& painter, const QRectF& target, const QRectF& source) const
{
    // An empty source would divide by zero in the scaling below.
    if (m_reps.empty() || source.width() <= 0 || source.height() <= 0)
        return;
    qreal deviceRatio = 1.0;
    if (painter.device())
        deviceRatio = painter.device()->devicePixelRatioF();
    // The larger stretch of the two axes counts, so that neither axis gets too few pixels. Drawing
    // a 10 by 10 source into 20 by 10 on a device of ratio 1 gives 2 and picks index 1.
    const qreal scaling = std::max(target.width() / source.width(), target.height() / source.height());
    const int index = representationFor(deviceRatio * scaling * painter.worldTransform().m11());
    const qreal repScale = qreal(index + 1);
    // The source is given in points but drawImage() wants image pixels: x = 5 becomes 10 in the
    // scale 2 representation.
    const QRectF sourcePixels(source.x() * repScale, source.y() * repScale, source.width() * repScale,
                              source.height() * repScale);
    // The caller's hint is put back after drawing, as the painter is lent.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, rep(index), sourcePixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

namespace ImageAssets {

namespace {

// Stroke colours of the built-in drawings.
enum Ink : quint32 {
    DarkInk = 0x3A3A3A,     // on the light appearance's white
    LightInk = 0xDCDCDC,    // on the dark appearance's #111111
    EnabledInk = 0x2E8BD8,  // an active watch folder, readable on both
    DisabledInk = 0x9A9A9A, // an inactive one
    HintInk = 0xA8A8A8,     // the edit hint, drawn in both appearances
    OwnInk = 0xFF000000,    // the drawing keeps its own colours
};

// The colour every drawing is made with; it is replaced by the ink.
constexpr const char* kDesignColour = "#333333";

// The values of the list's `files` column: Scaled adds an "@2x" file, Plain has the one file.
enum Files { Scaled, Plain };

// The image made has size * scale pixels: 16 by 16 points at scale 2 gives 32 by 32.
struct Drawing {
    QString design;
    quint32 ink;
    QSize size; // points
    int scale;
};

QHash<QString, Drawing> buildDrawingTable()
{
    // Both files of a scaled asset share design, ink and size in points and differ in scale alone.
    // The keys are full file names, so lookups must include ".png".
    QHash<QString, Drawing> table;
#define KESTROVA_ASSET(name, width, height, files, design, ink)                                                        \
    table.insert(QStringLiteral(#name ".png"), Drawing{QStringLiteral(#design), ink, QSize(width, height), 1});        \
    if (files == Scaled)                                                                                               \
        table.insert(QStringLiteral(#name "@2x.png"), Drawing{QStringLiteral(#design), ink, QSize(width, height), 2});
#include "app/image_asset_list.inc"
#undef KESTROVA_ASSET
    return table;
}

const QHash<QString, Drawing>& drawingTable()
{
    static const QHash<QString, Drawing> table = buildDrawingTable();
    return table;
}

QImage renderDrawing(const Drawing& drawing)
{
    initBuiltInDrawings();
    QFile file(QStringLiteral(":/kestrova/designs/%1.svg").arg(drawing.design));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // OwnInk lies above the six-digit colours, so it cannot be mistaken for one of them.
    if (drawing.ink != OwnInk) {
        // The padding keeps leading zeros: 0x00FF00 prints as "ff00" and becomes "#00FF00". The
        // replacement is textual, so a design must spell its colour exactly as kDesignColour does.
        const QByteArray colour =
            QByteArray("#") + QByteArray::number(drawing.ink, 16).rightJustified(6, '0').toUpper();
        svg.replace(kDesignColour, colour);
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(drawing.size * drawing.scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show through wherever the design paints
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

#if !defined(KESTROVA_NO_RENDERED_DRAWINGS)
// The build's copy holds the pixels as they are, line after line (opening a
// picture file would load the picture-format plugins first).
QImage prerenderedDrawing(const QString& fileName, const Drawing& drawing)
{
    initRenderedDrawings();
    const QResource resource(QStringLiteral(":/kestrova/rendered/") + fileName + QStringLiteral(".argb"));
    if (!resource.isValid())
        return {};
    const QByteArray pixels = resource.uncompressedData();
    QImage image(drawing.size * drawing.scale, QImage::Format_ARGB32_Premultiplied);
    // The size must match exactly before the copy. At four bytes a pixel the lines have no
    // padding, so 40 by 20 pixels need 3200 bytes. A mismatch returns null, and builtInImage()
    // then renders the design.
    if (image.isNull() || pixels.size() != image.sizeInBytes())
        return {};
    std::memcpy(image.bits(), pixels.constData(), size_t(pixels.size()));
    return image;
}
#endif

// The drawing of `fileName` as the build rendered it, else rendered now.
QImage builtInImage(const QString& fileName, const Drawing& drawing)
{
#if !defined(KESTROVA_NO_RENDERED_DRAWINGS)
    QImage rendered = prerenderedDrawing(fileName, drawing);
    if (!rendered.isNull())
        return rendered;
#endif
    return renderDrawing(drawing);
}

QString g_folderForTesting;
PictureLoader* g_loaderForTesting = nullptr;

PictureLoader& loader()
{
    // The choice is made on each call, so a test loader serves the slots that are still empty;
    // pictures already in a slot stay until clearCacheForTesting().
    static ResourcePictureLoader standard;
    return g_loaderForTesting ? *g_loaderForTesting : standard;
}

// One cache slot per asset, in list order.
enum AssetIndex {
#define KESTROVA_ASSET(name, width, height, files, design, ink) Index_##name,
#include "app/image_asset_list.inc"
#undef KESTROVA_ASSET
    // Follows the last asset and so equals their number, which sizes g_slots.
    AssetCount
};

PictureRef g_slots[AssetCount];

PictureRef fetchScaled(AssetIndex index, const QString& file1, const QString& file2)
{
    PictureRef& slot = g_slots[index];
    // Only a picture that was opened counts as cached. After a null result the slot stays empty
    // and the next call tries again.
    if (slot)
        return slot;
    const QStringList files{file1, file2};
    slot = loader().openScaled(files);
    return slot;
}

// Uses the same slots as fetchScaled(); the asset's `files` value picks one of the two at compile
// time, so a slot has one way of being filled.
PictureRef fetchPlain(AssetIndex index, const QString& file)
{
    PictureRef& slot = g_slots[index];
    if (slot)
        return slot;
    slot = loader().openSingle(file);
    return slot;
}

} // namespace

// The asset functions. Every file name is a constant of its function.
#define KESTROVA_ASSET(name, width, height, files, design, ink)                                                        \
    PictureRef name()                                                                                                  \
    {                                                                                                                  \
        if constexpr (files == Scaled)                                                                                 \
            return fetchScaled(Index_##name, QStringLiteral(#name ".png"), QStringLiteral(#name "@2x.png"));           \
        else                                                                                                           \
            return fetchPlain(Index_##name, QStringLiteral(#name ".png"));                                             \
    }
#include "app/image_asset_list.inc"
#undef KESTROVA_ASSET

const std::vector<AssetInfo>& manifest()
{
    static const std::vector<AssetInfo> list = {
#define KESTROVA_ASSET(name, width, height, files, design, ink) {#name, width, height, files == Scaled, &name},
#include "app/image_asset_list.inc"
#undef KESTROVA_ASSET
    };
    return list;
}

QString resourcesFolder()
{
    // An empty string means that no test folder is set.
    if (!g_folderForTesting.isEmpty())
        return g_folderForTesting;
    return platform::programResourcesFolder();
}

void setResourcesFolderForTesting(const QString& folder)
{
    g_folderForTesting = folder;
}

void setLoaderForTesting(PictureLoader* testLoader)
{
    g_loaderForTesting = testLoader;
}

void clearCacheForTesting()
{
    // Callers that still hold a PictureRef keep their picture; the slots merely give up their
    // share.
    for (PictureRef& slot : g_slots)
        slot.reset();
}

bool hasBuiltInDrawing(const QString& fileName)
{
    return drawingTable().contains(fileName);
}

// Goes straight to the design, past the build's copy that openBuiltIn() prefers.
QImage renderBuiltInDrawing(const QString& fileName)
{
    const auto it = drawingTable().constFind(fileName);
    return it == drawingTable().constEnd() ? QImage() : renderDrawing(it.value());
}

QImage prerenderedBuiltInDrawing(const QString& fileName)
{
#if defined(KESTROVA_NO_RENDERED_DRAWINGS)
    Q_UNUSED(fileName);
    return {};
#else
    const auto it = drawingTable().constFind(fileName);
    return it == drawingTable().constEnd() ? QImage() : prerenderedDrawing(fileName, it.value());
#endif
}

namespace {

QImage openFromDisk(const QString& fileName)
{
    const QString onDisk = QDir(resourcesFolder()).filePath(fileName);
    // A missing file or a folder of that name ends here, before an image reader is tried.
    if (!QFileInfo(onDisk).isFile())
        return {};
    QImage image(onDisk);
    if (image.isNull())
        return {};
    // Gives files from disk the same pixel format as the built-in drawings.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage openBuiltIn(const QString& fileName)
{
    const auto it = drawingTable().constFind(fileName);
    if (it == drawingTable().constEnd())
        return {};
    return builtInImage(fileName, it.value());
}

// The picture of built-in drawings, one per file name up to the first name
// without one, each rendered when it is first drawn.
PictureRef builtInPicture(const QStringList& fileNames)
{
    std::vector<std::function<QImage()>> makers;
    QSize size;
    for (const QString& fileName : fileNames) {
        const auto it = drawingTable().constFind(fileName);
        if (it == drawingTable().constEnd())
            break;
        // The first file's pixel size becomes the picture's size in points, which agree because
        // the first name is the scale 1 file.
        if (makers.empty())
            size = it->size * it->scale;
        // The maker holds its own copies of name and drawing, since it may run long after this
        // call.
        makers.push_back([fileName, drawing = it.value()] { return builtInImage(fileName, drawing); });
    }
    // Reached when the first name has no drawing, even if a later one has.
    if (makers.empty())
        return nullptr;
    return std::make_shared<const ScaledPicture>(size, std::move(makers));
}

} // namespace

// Keeps nothing: each call reads the disk again, past the asset slots and any test loader.
QImage openResourceImage(const QString& fileName)
{
    QImage image = openFromDisk(fileName);
    return image.isNull() ? openBuiltIn(fileName) : image;
}

PictureRef ResourcePictureLoader::openScaled(const QStringList& fileNames)
{
    // The first file decides where all of them come from: the resources
    // folder when it holds it, else the built-in drawings. A missing finer
    // file leaves the picture with the representations before it.
    if (fileNames.isEmpty())
        return nullptr;
    QImage first = openFromDisk(fileNames.first());
    if (first.isNull())
        return builtInPicture(fileNames);
    std::vector<QImage> reps{std::move(first)};
    for (qsizetype i = 1; i < fileNames.size(); ++i) {
        QImage image = openFromDisk(fileNames[i]);
        // Stopping at the first gap keeps index i at scale i + 1; skipping it would put a later
        // file at the wrong scale.
        if (image.isNull())
            break;
        reps.push_back(std::move(image));
    }
    return std::make_shared<const ScaledPicture>(std::move(reps));
}

PictureRef ResourcePictureLoader::openSingle(const QString& fileName)
{
    QImage image = openFromDisk(fileName);
    if (image.isNull())
        return builtInPicture({fileName});
    return std::make_shared<const ScaledPicture>(std::vector<QImage>{std::move(image)});
}

QString resourceFilePath(const QString& fileName)
{
    // The resources folder is asked first, so a file there wins over a copy already in the cache
    // folder.
    QString onDisk = QDir(resourcesFolder()).filePath(fileName);
    if (QFileInfo(onDisk).isFile())
        return onDisk;
    const auto it = drawingTable().constFind(fileName);
    if (it == drawingTable().constEnd())
        return {};
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Kestrova Resources");
    QString path = QDir(folder).filePath(fileName);
    // A cached file that cannot be decoded as an image does not count and is written anew below.
    if (QFileInfo(path).isFile() && !QImage(path).isNull())
        return path;
    if (!QDir().mkpath(folder))
        return {};
    const QImage image = builtInImage(fileName, it.value());
    if (image.isNull())
        return {};
    platform::CheckedSave out(path);
    if (!out.open())
        return {};
    // The result of the PNG encoding is handed to the save before the commit, and the path is
    // returned only when the commit reports success.
    out.noteDeviceResult(image.save(&out.device(), "PNG"));
    if (!out.commit())
        return {};
    return path;
}

} // namespace ImageAssets
} // namespace kestrova
