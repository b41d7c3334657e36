#pragma once

// The program's named pictures. Each asset has a function of its own name
// that opens the asset's file(s) on first use, keeps the picture for the rest
// of the run and hands out that same picture on every later call.
//
// A scaled asset has two files, "name.png" for scale factor 1 and
// "name@2x.png" for scale factor 2; a plain asset has "name.png" only. The
// files are looked up in the "Kestrova Resources" folder beside the program;
// a name that is not there is rendered from the drawing built into the
// program, so the pictures are complete with or without that folder.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;

namespace kestrova {

// One picture with one representation per scale factor (element i for scale
// i + 1). Its size in points is that of the first representation.
//
// A picture may be given the makers of its representations instead of the
// images: each one is then made the first time it is asked for (a picture
// drawn at scale 1 never renders its double-size form), and kept.
class ScaledPicture {
public:
    explicit ScaledPicture(std::vector<QImage> representations);
    // `size` is the size the first maker's image has.
    ScaledPicture(QSize size, std::vector<std::function<QImage()>> makers);

    QSize size() const;
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    int representationCount() const { return int(m_reps.size()); }
    // The representation for scale factor index + 1 (null outside the range).
    QImage representation(int index) const;
    // The scale-1 representation.
    QImage image() const { return representation(0); }

    // The representation that suits a device pixel ratio, with that ratio set.
    QPixmap pixmap(qreal devicePixelRatio = 1.0) const;
    QIcon icon() const;

    // Draws the whole picture at its size in points with its top left at `at`.
    void draw(QPainter& painter, const QPointF& at) const;
    // Draws the area `source` (in points) scaled into `target`, taking the
    // representation that suits the painter's device and the scaling.
    void draw(QPainter& painter, const QRectF& target, const QRectF& source) const;

private:
    // A representation, made now if it is still to be made.
    struct Representation {
        std::function<QImage()> make; // empty once made
        QImage image;
        std::once_flag made;
    };
    const QImage& rep(int index) const;
    int representationFor(qreal scale) const;

    QSize m_size;
    std::vector<std::unique_ptr<Representation>> m_reps;
};

// The shared picture of an asset; null when none could be opened.
using PictureRef = std::shared_ptr<const ScaledPicture>;

namespace ImageAssets {

#define KESTROVA_ASSET(name, width, height, files, design, ink) PictureRef name();
#include "app/image_asset_list.inc"
#undef KESTROVA_ASSET

// What the test tables check every asset against.
struct AssetInfo {
    const char* name;
    int width;
    int height;
    bool scaled; // two files; false for the plain assets
    PictureRef (*function)();
};
const std::vector<AssetInfo>& manifest();

// Opens the files of an asset. The default loader reads the resources folder
// and falls back on the built-in drawings.
class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    // Element i holds the file for scale factor i + 1; one picture with one
    // representation per file, or null.
    virtual PictureRef openScaled(const QStringList& fileNames) = 0;
    virtual PictureRef openSingle(const QString& fileName) = 0;
};

class ResourcePictureLoader : public PictureLoader {
public:
    PictureRef openScaled(const QStringList& fileNames) override;
    PictureRef openSingle(const QString& fileName) override;
};

// Installs `loader` (not owned); nullptr restores the resource loader.
void setLoaderForTesting(PictureLoader* loader);
// Empties every asset's cache slot, so that a test starts from program start.
void clearCacheForTesting();

// The folder the files are looked up in: "Kestrova Resources" beside the
// program, unless a test chose another one (empty restores it).
QString resourcesFolder();
void setResourcesFolderForTesting(const QString& folder);

// The picture of one file of the resources folder, or of the built-in
// drawing of that name; null when neither exists.
QImage openResourceImage(const QString& fileName);
// True when the program has a built-in drawing for this file name.
bool hasBuiltInDrawing(const QString& fileName);
// The built-in drawing of a file name rendered now from its design, and the
// picture of it that the build rendered (what the program opens); null when
// there is none.
QImage renderBuiltInDrawing(const QString& fileName);
QImage prerenderedBuiltInDrawing(const QString& fileName);

// A real PNG file on disk for a resource that outside programs read (ffmpeg
// and the desktop's notifications read "AboutIcon.png"): the file in the
// resources folder when it is there, otherwise the built-in drawing written
// once into the per-user cache folder. Empty when neither can be had.
QString resourceFilePath(const QString& fileName);

} // namespace ImageAssets
} // namespace kestrova
