#include "records/compact_picture.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <list>

namespace kestrova {

struct CompactPicture::Data {
    QByteArray bytes; // the image's rows as they lie in it, compressed
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    QList<QRgb> colours; // of an image of indexed colours
    qreal pixelRatio = 1;
    ~Data();
};

namespace {

// The decoded pictures, most recently used first. Never destroyed: pictures
// held by global records may go after static destruction has begun.
class DecodedCache {
public:
    QImage find(const CompactPicture::Data* key)
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return {};
        m_order.splice(m_order.begin(), m_order, found.value());
        return m_order.front().image;
    }

    void insert(const CompactPicture::Data* key, const QImage& image)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_index.contains(key))
            return;
        m_order.push_front({key, image});
        m_index.insert(key, m_order.begin());
        m_bytes += image.sizeInBytes();
        trimLocked();
    }

    bool contains(const CompactPicture::Data* key)
    {
        const QMutexLocker lock(&m_mutex);
        return m_index.contains(key);
    }

    void setKept(int pictures)
    {
        const QMutexLocker lock(&m_mutex);
        m_kept = std::max(0, pictures);
        trimLocked();
    }

    int kept()
    {
        const QMutexLocker lock(&m_mutex);
        return m_kept;
    }

    void forget(const CompactPicture::Data* key)
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_index.constFind(key);
        if (found != m_index.cend())
            dropLocked(found.value());
    }

    int count()
    {
        const QMutexLocker lock(&m_mutex);
        return int(m_order.size());
    }

private:
    struct Entry {
        const CompactPicture::Data* key;
        QImage image;
    };
    using Order = std::list<Entry>;

    void trimLocked()
    {
        // The newest stays even when it alone is over the limit.
        while (m_bytes > CompactPictureCacheBytes && m_order.size() > std::max<size_t>(1, size_t(m_kept)))
            dropLocked(std::prev(m_order.end()));
    }

    void dropLocked(Order::iterator it)
    {
        m_bytes -= it->image.sizeInBytes();
        m_index.remove(it->key);
        m_order.erase(it);
    }

    QMutex m_mutex;
    Order m_order;
    QHash<const CompactPicture::Data*, Order::iterator> m_index;
    qsizetype m_bytes = 0;
    int m_kept = 0;
};

DecodedCache& decodedCache()
{
    static DecodedCache* cache = new DecodedCache;
    return *cache;
}

// The picture made last, by the image it was made from: the same shared
// image (the program's icon for every source without a frame) is kept once.
struct LastMade {
    QMutex mutex;
    qint64 imageKey = 0;
    std::weak_ptr<const CompactPicture::Data> data;
};

LastMade& lastMade()
{
    static LastMade* last = new LastMade;
    return *last;
}

} // namespace

CompactPicture::Data::~Data()
{
    decodedCache().forget(this);
}

CompactPicture::CompactPicture(const QImage& image)
{
    if (image.isNull())
        return;
    LastMade& last = lastMade();
    {
        const QMutexLocker lock(&last.mutex);
        if (last.imageKey == image.cacheKey()) {
            if (auto shared = last.data.lock()) {
                m_data = std::move(shared);
                return;
            }
        }
    }
    auto data = std::make_shared<Data>();
    // The rows as they are in the image's own format (every pixel and the
    // alpha kept), compressed: a drawn row reads them back in a fraction of
    // the time a PNG of them takes to decode. What pads a row past its
    // pixels is left out (zeros), so that the same pixels give the same
    // bytes.
    const qsizetype rowBytes = image.bytesPerLine();
    const qsizetype pixelBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    if (pixelBytes == rowBytes) {
        data->bytes = qCompress(image.constBits(), image.sizeInBytes());
    } else {
        QByteArray rows(image.sizeInBytes(), '\0');
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(rows.data() + y * rowBytes, image.constScanLine(y), size_t(pixelBytes));
        data->bytes = qCompress(rows);
    }
    // Held for as long as its item: no room beyond the bytes.
    data->bytes.squeeze();
    if (data->bytes.isEmpty())
        return;
    data->size = image.size();
    data->format = image.format();
    data->colours = image.colorTable();
    data->pixelRatio = image.devicePixelRatio();
    {
        const QMutexLocker lock(&last.mutex);
        last.imageKey = image.cacheKey();
        last.data = data;
    }
    m_data = std::move(data);
}

QSize CompactPicture::size() const
{
    return m_data ? m_data->size : QSize();
}

QImage CompactPicture::image() const
{
    if (!m_data)
        return {};
    DecodedCache& cache = decodedCache();
    QImage image = cache.find(m_data.get());
    if (!image.isNull())
        return image;
    const QByteArray rows = qUncompress(m_data->bytes);
    image = QImage(m_data->size, m_data->format);
    if (image.isNull() || rows.size() != image.sizeInBytes())
        return {};
    std::memcpy(image.bits(), rows.constData(), size_t(rows.size()));
    if (!m_data->colours.isEmpty())
        image.setColorTable(m_data->colours);
    image.setDevicePixelRatio(m_data->pixelRatio);
    cache.insert(m_data.get(), image);
    return image;
}

bool CompactPicture::isDecoded() const
{
    return m_data && decodedCache().contains(m_data.get());
}

qsizetype CompactPicture::encodedSize() const
{
    return m_data ? m_data->bytes.size() : 0;
}

bool operator==(const CompactPicture& a, const CompactPicture& b)
{
    if (a.m_data == b.m_data)
        return true;
    if (!a.m_data || !b.m_data)
        return false;
    return a.m_data->bytes == b.m_data->bytes && a.m_data->format == b.m_data->format
        && a.m_data->colours == b.m_data->colours && a.m_data->pixelRatio == b.m_data->pixelRatio;
}

int compactPictureCacheCount()
{
    return decodedCache().count();
}

void setCompactPicturesKept(int pictures)
{
    decodedCache().setKept(pictures);
}

int compactPicturesKept()
{
    return decodedCache().kept();
}

} // namespace kestrova
