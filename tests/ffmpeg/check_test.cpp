/*
 * Tests how the output of an ffmpeg executable is fetched and judged, how path arguments are
 * shaped and how files are summed. The judging functions get plain strings. Tests of a chosen
 * executable store a file in ffmpegCapabilities().CurrentFFmpegExecutable, call
 * CheckFFmpegExecutable, then read the returned text and the Has flags of that same shared object,
 * so the file must be set before the call. Where a FakeRunnerFactory is alive the runs are
 * scripted and logged; elsewhere real files are started.
 */
#include "ffmpeg_fixture.h"

#include "ffmpeg/checksum.h"
#include "ffmpeg/ffmpeg_args.h"
#include "ffmpeg/ffmpeg_check.h"
#include "platform/fake_process_runner.h"
#include "prefs/ffmpeg_capabilities.h"

#include <QFile>

#include <chrono>
#include <thread>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Rows fill these fields by position, so a new flag belongs at the end with a default, as xavs
// has; in the middle it would shift the values of existing rows.
struct JudgeCase {
    const char* name;
    QString output;
    QString expectedText; // empty: the output unchanged
    bool vidstab, vorbis, xvid;
    bool xavs = false;
};

} // namespace

// Some rejections clear the library flags and others do not. The policy, other-program and
// old-option rows name an --enable-lib option yet expect false; the "No such file" row gets a
// message too but keeps Libxvid true.
TEST(CheckJudgement, OutputsAndMessagesInTheirOrder)
{
    const QString real = QStringLiteral("ffmpeg version 5.1 configuration: --enable-libvidstab --enable-libxvid");
    const JudgeCase cases[] = {
        {"real build without libvorbis", real, {}, true, false, true},
        {"name only in capitals", QStringLiteral("FFMPEG VERSION 9 --ENABLE-LIBVORBIS"), {}, false, true, false},
        {"another program", QStringLiteral("GNU coreutils 9.1 --enable-libxvid"), notAnFFmpegFileText(), false, false,
         false},
        {"old option names", QStringLiteral("ffmpeg version 0.5 --enable-mp3lame --enable-libvorbis"),
         ffmpegTooOldText(), false, false, false},
        {"old x264 option", QStringLiteral("ffmpeg --enable-x264"), ffmpegTooOldText(), false, false, false},
        {"blocked by policy", QStringLiteral("This program is blocked by group policy. --enable-libxvid"),
         noPermissionToRunText(), false, false, false},
        {"no such file after the flags", QStringLiteral("ffmpeg: No such file --enable-libxvid"),
         noOptionalFFmpegText(), false, false, true},
        {"empty output", QString(), notAnFFmpegFileText(), false, false, false},
        {"a build with the AVS encoder",
         QStringLiteral("ffmpeg version 4.4 --enable-gpl --enable-libxavs"),
         {},
         false,
         false,
         false,
         true},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckJudgement j = judgeCheckOutput(c.output);
        // An empty expectedText stands for the output itself, so an accepted text has to come back
        // character for character, capitals included.
        EXPECT_EQ(j.text, c.expectedText.isEmpty() ? c.output : c.expectedText);
        EXPECT_EQ(j.hasLibvidstab, c.vidstab);
        EXPECT_EQ(j.hasLibvorbis, c.vorbis);
        EXPECT_EQ(j.hasLibxvid, c.xvid);
        EXPECT_EQ(j.hasLibxavs, c.xavs);
    }
    EXPECT_EQ(noPermissionToRunText(),
              QStringLiteral("The ffmpeg executable does not have permissions to run.\r\n\r\n"
                             "For more information, contact your system administrator."));
    // No message passes as a version text.
    for (const QString& message :
         {noPermissionToRunText(), notAnFFmpegFileText(), ffmpegTooOldText(), noOptionalFFmpegText()})
        EXPECT_FALSE(isFFmpegVersionText(message)) << message.toStdString();
}

TEST(CheckJudgement, FilterListNamesAreWholeWords)
{
    const QString list = QStringLiteral(
        "Filters:\n  T.. = Timeline support\n ------\n ... mcdeint           V->V       Apply motion compensating "
        "deinterlacing.\n T.C yadif             V->V       Deinterlace the input image.\n");
    EXPECT_TRUE(filterListHas(list, QStringLiteral("mcdeint")));
    EXPECT_TRUE(filterListHas(list, QStringLiteral("yadif")));
    EXPECT_FALSE(filterListHas(list, QStringLiteral("mcdein")));
    // This word stands whole in the description of mcdeint, so a hit has to come from the name
    // column and not from the text after it.
    EXPECT_FALSE(filterListHas(list, QStringLiteral("deinterlacing.")));
    EXPECT_FALSE(filterListHas(QString(), QStringLiteral("mcdeint")));
}

TEST_F(FFmpegTest, NoExecutableRunsNothingAndKeepsTheFlags)
{
    platform::FakeRunnerFactory fakes;
    // Set beforehand so that a reset would show: with no executable chosen, the check returns an
    // empty text and leaves the flags as they were.
    ffmpegCapabilities().FFmpegHasLibxvid = true;
    EXPECT_EQ(CheckFFmpegExecutable(false), QString());
    EXPECT_EQ(fakes.createdCount(), 0);
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibxvid);
}

TEST_F(FFmpegTest, CheckRunsTheExecutableWithOneArgumentAndNoShell)
{
    platform::FakeScript script;
    script.chunks = {QByteArray("ffmpeg version 5.1 --enable-libvorbis\n")};
    platform::FakeRunnerFactory fakes(script);
    // A shell would split or expand the space, semicolon and $(x). The program logged below must
    // equal this path unchanged.
    const QString exe = writeFile(path(QStringLiteral("my ffmpeg; $(x)")), "#!/bin/sh\n", true);
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(exe);
    // The argument selects the query: false runs -version and, because the scripted text passes as
    // a version, -filters after it; true runs -codecs alone. That makes 2 + 1 = 3 runners, logged
    // in this order.
    CheckFFmpegExecutable(false);
    CheckFFmpegExecutable(true);
    // A real version text is followed by the filter list.
    ASSERT_EQ(fakes.createdCount(), 3);
    EXPECT_EQ(fakes.log(0)->starts.at(0).program, exe);
    EXPECT_EQ(fakes.log(0)->starts.at(0).arguments, QStringList{QStringLiteral("-version")});
    EXPECT_EQ(fakes.log(1)->starts.at(0).program, exe);
    EXPECT_EQ(fakes.log(1)->starts.at(0).arguments, QStringList{QStringLiteral("-filters")});
    EXPECT_EQ(fakes.log(2)->starts.at(0).arguments, QStringList{QStringLiteral("-codecs")});
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibvorbis);
}

TEST_F(FFmpegTest, AHangingProgramIsStoppedAndJudgedByItsOutput)
{
    platform::FakeScript script;
    script.chunks = {QByteArray("still starting")};
    // The program does not end by itself, so the check has to give up and kill it. What it printed
    // until then is still judged: "still starting" is no version text, so no -filters run follows
    // and one runner is made.
    script.hangs = true;
    script.playback = platform::FakeScript::Playback::Manual;
    platform::FakeRunnerFactory fakes(script);
    ffmpegCapabilities().CurrentFFmpegExecutable =
        makeFile(writeFile(path(QStringLiteral("slow")), "#!/bin/sh\n", true));
    EXPECT_EQ(CheckFFmpegExecutable(false), notAnFFmpegFileText());
    ASSERT_EQ(fakes.createdCount(), 1);
    EXPECT_EQ(fakes.log(0)->killCalls, 1);
}

TEST_F(FFmpegTest, DebianFFmpegPassesWithItsThreeLibraries)
{
    REQUIRE_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(systemFFmpeg());
    const QString version = CheckFFmpegExecutable(false);
    EXPECT_TRUE(version.startsWith(QStringLiteral("ffmpeg version "))) << version.left(80).toStdString();
    EXPECT_TRUE(isFFmpegVersionText(version));
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibvidstab);
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibvorbis);
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibxvid);
    // Debian builds without the AVS encoder, and ffmpeg 5 has no mcdeint.
    EXPECT_FALSE(ffmpegCapabilities().FFmpegHasLibxavs);
    EXPECT_FALSE(ffmpegCapabilities().FFmpegHasMcdeint);
    // This call returns the codec list instead of the version. Flags read from the version text
    // have to outlive it, as the last line shows for Libxvid.
    const QString codecs = CheckFFmpegExecutable(true);
    EXPECT_TRUE(codecs.contains(QStringLiteral("libx264")));
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibxvid);
}

TEST_F(FFmpegTest, ProgramsThatAreNoFFmpegAreRefused)
{
    // The files are written while the array is built, and with no fake factory alive, those that
    // can run really do. Only the file without the execute right gets the permission message.
    struct Case {
        const char* name;
        QString file;
        QString expected;
    } cases[] = {
        {"a script that prints nothing", writeFile(path(QStringLiteral("silent")), "#!/bin/sh\nexit 0\n", true),
         notAnFFmpegFileText()},
        {"a text file without the right to run", writeFile(path(QStringLiteral("notes.txt")), "ffmpeg notes\n", false),
         noPermissionToRunText()},
        {"a runnable text file", writeFile(path(QStringLiteral("ffmpeg-notes")), "just text\n", true),
         notAnFFmpegFileText()},
        {"a missing file named ffmpeg", path(QStringLiteral("ffmpeg")), notAnFFmpegFileText()},
        {"a folder", dir.path(), notAnFFmpegFileText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised again for each row, because a refused file clears it. Otherwise the EXPECT_FALSE
        // below would prove nothing from the second row on.
        ffmpegCapabilities().FFmpegHasLibxvid = true;
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(c.file);
        EXPECT_EQ(CheckFFmpegExecutable(false), c.expected);
        EXPECT_FALSE(ffmpegCapabilities().FFmpegHasLibxvid);
    }
}

TEST(PathArgument, NamesThatLookLikeOptionsOrProtocolsBecomeAbsolute)
{
    // Names that could be read as a protocol or an option get the current folder in front: in
    // /work, "-i.mp4" becomes "/work/-i.mp4", which starts with a slash and so reads as a file.
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(ffmpeg::pathArgument(QStringLiteral("pipe:1")), cwd + QStringLiteral("/pipe:1"));
    EXPECT_EQ(ffmpeg::pathArgument(QStringLiteral("concat:a|b")), cwd + QStringLiteral("/concat:a|b"));
    EXPECT_EQ(ffmpeg::pathArgument(QStringLiteral("-i.mp4")), cwd + QStringLiteral("/-i.mp4"));
    EXPECT_EQ(ffmpeg::pathArgument(QStringLiteral("/tmp/a b/\"c\";$d.mkv")), QStringLiteral("/tmp/a b/\"c\";$d.mkv"));
    EXPECT_EQ(ffmpeg::pathArgument(QString()), QString());
}

TEST_F(FFmpegTest, ChecksumsOfAKnownText)
{
    const File file = makeFile(writeFile(path(QStringLiteral("abc")), "abc", false));
    EXPECT_EQ(GetFileChecksum(QStringLiteral("SHA1"), file),
              QStringLiteral("\na9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(GetFileChecksum(QStringLiteral("SHA256"), file),
              QStringLiteral("\nba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(GetFileChecksum(QStringLiteral("SHA512"), file),
              QStringLiteral("\nddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                             "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"));
    EXPECT_EQ(GetFileChecksum(QStringLiteral("MD5"), file), QStringLiteral("\n900150983cd24fb0d6963f7d28e17f72"));
    // No row chosen: the default algorithm.
    EXPECT_EQ(GetFileChecksum(checksumAlgorithmForRow(-1), file), GetFileChecksum(QStringLiteral("SHA1"), file));
    EXPECT_EQ(checksumAlgorithmForRow(1), QStringLiteral("SHA256"));
    // A row past the known ones gives an empty name, while -1 falls back to the default.
    EXPECT_EQ(checksumAlgorithmForRow(4), QString());
}

TEST_F(FFmpegTest, ChecksumFailures)
{
    // No file gives an empty text, whereas an unreadable file or an unknown algorithm gives
    // "Error", so the two can be told apart.
    EXPECT_EQ(GetFileChecksum(QStringLiteral("SHA256"), nullptr), QString());
    EXPECT_EQ(GetFileChecksum(QStringLiteral("SHA256"), makeFile(path(QStringLiteral("missing")))),
              QStringLiteral("Error"));
    EXPECT_EQ(GetFileChecksum(QStringLiteral("SHA256"), makeFile(dir.path())), QStringLiteral("Error"));
    const File file = makeFile(writeFile(path(QStringLiteral("x")), "x", false));
    EXPECT_EQ(GetFileChecksum(QStringLiteral("SHA3-512"), file), QStringLiteral("Error"));
}

// A copy written a moment ago may still be open for writing in a child that
// another thread is starting; the kernel refuses to run it until then. The
// check waits for that, and a file held open for good is still refused.
TEST_F(FFmpegTest, AFileStillOpenForWritingElsewhereIsCheckedOnceItIsClosed)
{
    const QString file =
        writeFile(path(QStringLiteral("ffmpeg-copy")), "#!/bin/sh\necho 'ffmpeg version 9 copy'\n", true);
    // Append opens for writing without truncating, so the script keeps its text while the open
    // handle blocks its start.
    QFile held(file);
    ASSERT_TRUE(held.open(QIODevice::Append));
    // held is shared with this thread without a lock, so the test must not touch it until closer
    // has joined. The check's own wait has to last longer than these 150 ms.
    std::jthread closer([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        held.close();
    });
    EXPECT_TRUE(isFFmpegVersionText(checkExecutableFile(file, false).text));
    closer.join();

    ASSERT_TRUE(held.open(QIODevice::Append));
    // Nothing closes the file this time, so the check must stop waiting by itself and refuse it.
    EXPECT_EQ(checkExecutableFile(file, false).text, notAnFFmpegFileText());
    held.close();
}
