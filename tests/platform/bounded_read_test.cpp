// A bounded whole-file read: every byte up to the limit, no more, and an
// array the size of the data (not of the limit).

#include "platform/bounded_read.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace kestrova::platform;

TEST(BoundedRead, ReadsUpToTheLimitInAnArrayOfTheDatasSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray content = QByteArray("Key line\r\n").repeated(1400); // 14,000 bytes
    QFile file(dir.filePath(QStringLiteral("preset.prf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    struct Case {
        qint64 limit;
        qint64 expected;
    } cases[] = {{16 * 1024 * 1024 + 1, 14000}, {14001, 14000}, {14000, 14000}, {100, 100}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = readAtMost(file, c.limit);
        file.close();
        EXPECT_EQ(bytes, content.left(c.expected));
        EXPECT_LT(bytes.capacity(), 4 * 14001);
    }

    // A stream of unknown length, in blocks, also past one block.
    const QByteArray big = QByteArray("0123456789").repeated(20000);
    QBuffer pipe;
    pipe.setData(big);
    ASSERT_TRUE(pipe.open(QIODevice::ReadOnly));
    EXPECT_EQ(readAtMost(pipe, 150001), big.left(150001));
}
