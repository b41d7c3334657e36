#pragma once

// A picture held small: its pixels kept compressed (lossless), read back
// for drawing into a small cache shared by all pictures, so that a
// batch of thousands of items keeps only the few decoded pictures the
// windows draw at a time. Copies share the bytes; a picture never changes
// once made.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

namespace kestrova {

class CompactPicture {
public:
    CompactPicture() = default;
    // Keeps `image` (a null image gives a null picture). Made from the same
    // image again (the same shared pixels), the bytes made the last time are
    // shared.
    CompactPicture(const QImage& image); // NOLINT(google-explicit-constructor): assigned where a QImage was

    bool isNull() const { return !m_data; }
    // In the image's own pixels, as QImage::size() of the kept image.
    QSize size() const;
    int width() const { return size().width(); }
    int height() const { return size().height(); }

    // The picture as it was kept: the same pixels, format and pixel ratio.
    // Decoded on first use and kept in the shared cache while it is among
    // the recently drawn. May be called on any thread.
    QImage image() const;
    // True while the decoded picture is in the shared cache (image() then
    // decodes nothing).
    bool isDecoded() const;

    // The bytes this picture holds (for the memory figures).
    qsizetype encodedSize() const;

    friend bool operator==(const CompactPicture& a, const CompactPicture& b);

    struct Data;

private:
    std::shared_ptr<const Data> m_data;
};

// The shared cache of decoded pictures: at most this many bytes of decoded
// pixels are kept (the least recently used go first), but never fewer
// pictures than the windows asked to keep at hand.
inline constexpr qsizetype CompactPictureCacheBytes = qsizetype{8} * 1024 * 1024;

// The number of decoded pictures kept whatever their bytes (the rows of
// thumbnails the windows show at once, and those about to scroll in).
void setCompactPicturesKept(int pictures);
int compactPicturesKept();

// For the tests: how many decoded pictures the cache holds now.
int compactPictureCacheCount();

} // namespace kestrova
