// The thumbnail in the batch rows, large and compact, at scale 1 and 2:
// each row is compared pixel by pixel with the picture kept in data/ (drawn
// when the rows held their thumbnails as full decoded images).
//
// To draw the kept pictures again after a deliberate change of the rows:
//   KESTROVA_WRITE_ROW_LOOKS=1 test_ui_main --gtest_filter='RowThumbnailLook*'

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch_list_fixture.h"
#include "prefs/working_folders.h"

#include <QDir>

#include <cmath>

using namespace kestrova;
using namespace kestrova::test;

namespace {

QString keptPath(const QString& name)
{
    return QStringLiteral(KESTROVA_TEST_SOURCE_DIR "/data/") + name + QStringLiteral(".png");
}

// A picture with detail in every pixel (gradients and a hashed grain), so
// that a lossy or rescaled copy would show.
QImage patternPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const quint32 grain = (quint32(x) * 2654435761u) ^ (quint32(y) * 40503u);
            picture.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, int((grain >> 13) & 0xFF)));
        }
    }
    return picture;
}

// Counts the pixels further apart than `tolerance` in any channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

class RowThumbnailLook : public BatchListFixture {
protected:
    QImage paintRowAt(int row, qreal scale)
    {
        showList();
        const int height = list().defaultRowHeight();
        QImage image(QSize(list().viewport()->width(), height) * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::magenta);
        QPainter g(&image);
        list().paintCell(g, QRect(0, 0, list().viewport()->width(), height), row, 0);
        g.end();
        return image;
    }

    void compareWithKept(const QImage& image, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        if (qEnvironmentVariableIsSet("KESTROVA_WRITE_ROW_LOOKS")) {
            ASSERT_TRUE(image.save(keptPath(name)));
            return;
        }
        QImage kept(keptPath(name));
        ASSERT_FALSE(kept.isNull()) << keptPath(name).toStdString();
        kept = kept.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(kept.size(), image.size());
        EXPECT_EQ(differingPixels(image, kept, 2), 0);
    }

    void compareRows(const QString& kind)
    {
        for (const qreal scale : {1.0, 2.0}) {
            for (int row = 0; row < 2; ++row) {
                const QString name = QStringLiteral("row_%1_%2_x%3")
                                         .arg(kind, row == 0 ? QStringLiteral("landscape") : QStringLiteral("portrait"))
                                         .arg(int(scale));
                compareWithKept(paintRowAt(row, scale), name);
            }
        }
    }
};

} // namespace

TEST_F(RowThumbnailLook, LargeAndCompactRowsDrawTheThumbnailAsBefore)
{
    addItems(2);
    // Paths that do not change from run to run (the fixture's folder does).
    workingFolders().OutputPath = makeFile(QStringLiteral("/look"));
    for (int i = 0; i < 2; ++i) {
        BatchItems.at(i)->sourcePath = makeFile(QStringLiteral("/look/item%1.mkv").arg(i));
        BatchItems.at(i)->destinationPath = workingFolders().OutputPath;
    }
    forgetRowOutputNames();
    // A landscape frame's picture is 240 wide, a portrait one 80 high.
    BatchItems.at(0)->screenshot = patternPicture(240, 180);
    BatchItems.at(1)->screenshot = patternPicture(45, 80);
    list().clearSelection();
    compareRows(QStringLiteral("large"));

    batchListView().BatchRowHeight = 68;
    list().setDefaultRowHeight(68);
    compareRows(QStringLiteral("compact"));
}
