// The compact picture: every pixel comes back as it went in (format, alpha,
// pixel ratio), copies share their bytes, and the decoded cache stays within
// its limit and forgets pictures that are gone.

#include "records/compact_picture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <vector>

using namespace kestrova;

namespace {

// Detail in every pixel, and a varying alpha for the formats that have one.
QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const quint32 grain = (quint32(x) * 2654435761u) ^ (quint32(y) * 40503u);
            image.setPixel(
                x, y, qRgba((x * 255) / width, (y * 255) / height, int((grain >> 13) & 0xFF), int((x + 3 * y) & 0xFF)));
        }
    }
    return image.convertToFormat(format);
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(CompactPicture, EveryPixelComesBackInItsOwnFormat)
{
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
          QImage::Format_Grayscale8}) {
        SCOPED_TRACE(int(format));
        const QImage original = pattern(240, 180, format);
        const CompactPicture picture(original);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(240, 180));
        EXPECT_TRUE(samePixels(picture.image(), original));
        EXPECT_TRUE(samePixels(picture.image(), original)); // again, from the cache
    }

    // A picture of two pixels per point keeps its ratio (the rows draw it
    // at its size in points).
    QImage dense = pattern(80, 60, QImage::Format_RGB32);
    dense.setDevicePixelRatio(2);
    const QImage back = CompactPicture(dense).image();
    EXPECT_EQ(back.devicePixelRatio(), 2);
    EXPECT_TRUE(samePixels(back, dense));

    EXPECT_TRUE(CompactPicture().isNull());
    EXPECT_TRUE(CompactPicture(QImage()).isNull());
    EXPECT_TRUE(CompactPicture().image().isNull());
    EXPECT_EQ(CompactPicture().size(), QSize());
}

TEST(CompactPicture, ABatchFrameIsHeldInAFractionOfItsPixels)
{
    // A frame as a thumbnail grab gives (240 x 180, 32-bit) with smooth
    // areas and edges, like a picture of a scene.
    QImage frame(240, 180, QImage::Format_RGB32);
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 240; ++x)
            frame.setPixel(x, y, (x / 30 + y / 45) % 2 ? qRgb(30 + y / 2, 90, 200 - x / 2) : qRgb(220, 180, x / 2));
    }
    const CompactPicture picture(frame);
    EXPECT_LT(picture.encodedSize(), frame.sizeInBytes() / 4);

    // Copies and the same image made again share the bytes.
    const CompactPicture copy = picture;
    EXPECT_TRUE(copy == picture);
    const CompactPicture again(frame);
    EXPECT_TRUE(again == picture);
    QImage changed = frame;
    changed.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_FALSE(CompactPicture(changed) == picture);
    EXPECT_FALSE(CompactPicture() == picture);
    EXPECT_TRUE(CompactPicture() == CompactPicture());
}

TEST(CompactPicture, TheDecodedCacheStaysWithinItsLimitAndForgetsWhatIsGone)
{
    const QImage base = pattern(240, 180, QImage::Format_RGB32);
    const int fit = int(CompactPictureCacheBytes / base.sizeInBytes());
    const int before = compactPictureCacheCount();
    {
        std::vector<CompactPicture> pictures;
        for (int i = 0; i < fit + 40; ++i) {
            QImage image = base;
            image.setPixel(0, 0, qRgb(i & 0xFF, i >> 8, 7)); // a picture of its own
            pictures.emplace_back(image);
        }
        for (const CompactPicture& picture : pictures)
            ASSERT_FALSE(picture.image().isNull());
        EXPECT_LE(compactPictureCacheCount(), fit);
        EXPECT_GE(compactPictureCacheCount(), fit - 1);
        // The most recent stays, the oldest was dropped and decodes again
        // with the same pixels.
        QImage first = base;
        first.setPixel(0, 0, qRgb(0, 0, 7));
        EXPECT_TRUE(samePixels(pictures.front().image(), first));
    }
    EXPECT_LE(compactPictureCacheCount(), before);
}
