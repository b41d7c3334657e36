// The window that registers an ffmpeg build chosen on disk reads the whole
// file for its checksum beside the window: with the file's folder held
// (support/stalling_file_system.h), the window's thread makes no call
// there and keeps turning, the window says which folder does not answer,
// and once it answers it shows the file's checksum.

#include "ffmpeg/checksum.h"
#include "platform/path_look.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"
#include "ui/ffmpeg/window_add_ffmpeg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

class AddFFmpegChecksumTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        WindowAddFFmpeg::instance().hide();
    }
};

TEST_F(AddFFmpegChecksumTest, TheChecksumOfAFileOnAHeldFolderIsReadBesideTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    const QString file = folder + QStringLiteral("/ffmpeg-build");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(1 << 20, 'k'));
    }
    const QString algorithm = chosenChecksumAlgorithm();
    const QString expected = GetFileChecksum(algorithm, makeFile(file));
    ASSERT_TRUE(expected.startsWith(QLatin1Char('\n'))) << expected.toStdString();
    const QString head = file + QStringLiteral("\r\n\r\n") + algorithm + QStringLiteral(" Checksum: ");

    WindowAddFFmpeg& add = WindowAddFFmpeg::instance();
    MainThreadBeat beat;
    stallingFileSystemWatch(folder.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    add.prepareFor(file);
    EXPECT_TRUE(add.workingOutChecksum());
    const QString notice = head + QLatin1Char('\n') + platform::notAnsweringText(file);
    ASSERT_TRUE(runEventsUntil([&] { return add.LabelChecksum->text() == notice; }, 30000))
        << add.LabelChecksum->text().toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_TRUE(add.workingOutChecksum());

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !add.workingOutChecksum(); }, 30000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
    EXPECT_EQ(add.LabelChecksum->text(), head + expected);
    EXPECT_EQ(add.addFFmpegPath, file);
}

} // namespace
} // namespace kestrova::test
