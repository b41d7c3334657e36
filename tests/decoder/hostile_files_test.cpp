// The check's decoder (kestrova-decode, run as the program runs it) on
// files that lie about their sizes, and on what is no file: each answered
// at once within a bounded memory, nothing sized beyond what the file
// holds, a named pipe refused without a wait for its writer.

#include "support/test_support.h"

#include "decoder/key_frames.h"
#include "decoder/packet_times.h"
#include "decoder/picture_fingerprints.h"
#include "decoder/subtitle_showings.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace kestrova::test;

namespace {

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

void putLe(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// The decoder's answer to one request for `file`, run under a limit of
// `megabytes` of address space; an empty object when it gave none.
QJsonObject decoderAnswer(const QString& file, int megabytes)
{
    QProcess decoder;
    decoder.setChildProcessModifier([megabytes] {
        const rlimit limit{rlim_t(megabytes) << 20, rlim_t(megabytes) << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    decoder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrova-decode"), {});
    if (!waitForStart(decoder))
        return {};
    decoder.write("1 p " + QFile::encodeName(file) + '\0');
    decoder.closeWriteChannel();
    if (!waitForEnd(decoder, 20000))
        decoder.kill();
    if (decoder.exitStatus() != QProcess::NormalExit || decoder.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(decoder.readAllStandardOutput()).object();
}

// The decoder's other reads of `file` (its key frames, its packets' times,
// its fingerprints, its subtitles' showings), each refused with `error`;
// the fingerprints name the file read only where it is a regular file.
void expectEveryReadRefuses(const QString& file, const char* error, bool regular)
{
    namespace decoder = kestrova::decoder;
    const std::string path = QFile::encodeName(file).toStdString();
    const decoder::KeyFrameFindings keys = decoder::keyFrameBefore(path, 0);
    EXPECT_FALSE(keys.opened);
    EXPECT_EQ(keys.error, error);
    const decoder::PacketFindings packets = decoder::readPacketTimes(path);
    EXPECT_FALSE(packets.opened);
    EXPECT_EQ(packets.error, error);
    EXPECT_EQ(packets.identity, "");
    const decoder::SubtitleShowings showings = decoder::readSubtitleShowings(path, 0);
    EXPECT_FALSE(showings.read);
    EXPECT_EQ(showings.error, error);
    const decoder::FingerprintFindings prints = decoder::fingerprintFile(path, {0}, 0);
    EXPECT_FALSE(prints.opened);
    EXPECT_EQ(prints.error, error);
    EXPECT_EQ(prints.identity.empty(), !regular) << prints.identity;
}

} // namespace

TEST(HostileFiles, TheDecoderSizesNothingBeyondWhatTheFileHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString moving = dir.filePath(QStringLiteral("moving.webp"));
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5:duration=1", "-c:v",
                       "libwebp", "-loop", "0", moving}),
              0);
    QFile in(moving);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray whole = in.readAll();
    const qsizetype frame = whole.indexOf("ANMF") + 8; // the first frame's header
    ASSERT_GT(frame, 8);

    struct Case {
        const char* name;
        std::function<QByteArray()> bytes; // nullptr: a named pipe
        int packets, frames, refused, readErrors;
        bool reachedEnd;
    };
    const std::vector<Case> cases{
        {"whole", [&] { return whole; }, 5, 5, 0, 0, true},
        // 92 bytes: a 16x16 canvas, then a frame whose size field says
        // almost 4 GB.
        {"a frame's size past the file",
         [] {
             QByteArray b = QByteArray("RIFF") + QByteArray(4, '\0') + "WEBPVP8X" + QByteArray(4, '\0')
                 + QByteArray(10, '\0') + "ANMF" + QByteArray(4, '\0') + QByteArray(16, '\0') + "VP8L"
                 + QByteArray(4, '\0') + QByteArray(30, '\0');
             putLe(b, 4, 0xFFFFFFF0u, 4);
             putLe(b, 16, 10, 4);
             b[20] = 0x02; // animated
             putLe(b, 24, 15, 3);
             putLe(b, 27, 15, 3);
             putLe(b, 34, 0xF0000000u, 4);
             putLe(b, 44, 15, 3);
             putLe(b, 47, 15, 3);
             putLe(b, 58, 30, 4);
             return b;
         },
         0, 0, 0, 1, false},
        // The RIFF size says 4 GB: the chunks end where the file does.
        {"a RIFF size past the file",
         [&] {
             QByteArray b = whole;
             putLe(b, 4, 0xFFFFFFF0u, 4);
             return b;
         },
         5, 5, 0, 0, true},
        // The first frame placed past the canvas's right edge.
        {"a frame outside the canvas",
         [&] {
             QByteArray b = whole;
             putLe(b, frame, 0x7FFFFF, 3);
             return b;
         },
         5, 4, 1, 0, true},
        // The first frame says 1x1; its picture is 32x24.
        {"a picture larger than its frame",
         [&] {
             QByteArray b = whole;
             putLe(b, frame + 6, 0, 3);
             putLe(b, frame + 9, 0, 3);
             return b;
         },
         5, 4, 1, 0, true},
        // The file cut short inside its second frame.
        {"cut inside a frame", [&] { return whole.left(frame + qsizetype(le32(whole, frame - 4)) + 40); }, 1, 1, 0, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".webp"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes());
        out.close();
        const QJsonObject answer = decoderAnswer(file, 512);
        ASSERT_FALSE(answer.isEmpty()) << "the decoder answered within 512 MB";
        EXPECT_TRUE(answer.value("opened").toBool());
        EXPECT_EQ(answer.value("readErrors").toInt(), c.readErrors);
        EXPECT_EQ(answer.value("reachedEnd").toBool(), c.reachedEnd);
        const QJsonArray streams = answer.value("streams").toArray();
        ASSERT_EQ(streams.size(), 1);
        const QJsonObject picture = streams.first().toObject();
        EXPECT_EQ(picture.value("packets").toInt(), c.packets);
        EXPECT_EQ(picture.value("frames").toInt(), c.frames);
        EXPECT_EQ(picture.value("refused").toInt(), c.refused);
    }
}

// A named pipe, a folder or a device in the place of the file asked for is
// not opened for reading (a pipe's open would wait for a writer): the
// answer says what stands there, at once, as every other read of it does.
TEST(HostileFiles, TheDecoderRefusesWhatIsNoRegularFileWithoutWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("out.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString file;
        const char* error;
    } cases[] = {{pipe, "it is a named pipe, not a regular file"},
                 {dir.path(), "it is a folder, not a regular file"},
                 {QStringLiteral("/dev/zero"), "it is a device, not a regular file"},
                 {dir.filePath(QStringLiteral("none.mp4")), "No such file or directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const QJsonObject answer = decoderAnswer(c.file, 512);
        ASSERT_FALSE(answer.isEmpty());
        EXPECT_FALSE(answer.value("opened").toBool());
        EXPECT_EQ(answer.value("error").toString(), QLatin1String(c.error));
        EXPECT_EQ(answer.value("identity").toString(), QString());
        expectEveryReadRefuses(c.file, c.error, false);
    }
}

// A regular file the libraries do not take for a media file: every read
// says their reason, and the decode and the fingerprints name the file
// they read.
TEST(HostileFiles, AFileTheLibrariesDoNotOpenIsRefusedWithTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("notes.mp4"));
    QFile out(text);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_GT(out.write(QByteArray("not a media file\n").repeated(100)), 0);
    out.close();
    const char* reason = "Invalid data found when processing input";
    const QJsonObject answer = decoderAnswer(text, 512);
    ASSERT_FALSE(answer.isEmpty());
    EXPECT_FALSE(answer.value("opened").toBool());
    EXPECT_EQ(answer.value("error").toString(), QLatin1String(reason));
    EXPECT_NE(answer.value("identity").toString(), QString());
    expectEveryReadRefuses(text, reason, true);
}
