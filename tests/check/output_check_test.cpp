// Which files ffmpeg's output report heads name for the check at a job's
// successful ending, and what the check says of them.

#include "check/merge_check.h"
#include "check/output_check.h"
#include "check/output_length.h"
#include "check/planned_output_check.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kestrova::engine;

// A path comes back when the head names one plain local file. Devices, pipes, network targets, the
// tee and segment muxers, the image muxer's frame and date patterns, an input's head and a head
// without its closing quote give an empty string instead.
TEST(OutputCheck, TheFilesAReportHeadNames)
{
    // A relative name is expected back as an absolute path under the current directory, so the
    // expectation is built from the directory the test runs in.
    const QString here = QDir::current().absolutePath();
    struct Case {
        QString head;
        QString file; // empty: nothing to check
    };
    // The quotes inside the second name and the line break in the third show that a name runs to
    // the quote before the final colon, not to the first quote or line end.
    const Case cases[] = {
        {"Output #0, mp4, to '/out/a b.mp4':", "/out/a b.mp4"},
        {"Output #1, matroska, to 'clip ' quoted'.mkv':", here + "/clip ' quoted'.mkv"},
        {"Output #0, mov, to '/out/two\nlines.mov':", "/out/two\nlines.mov"},
        {"Output #0, mp4, to 'file:/out/f.mp4':", "/out/f.mp4"},
        {"Output #0, mp4, to '/out/100% done.mp4':", "/out/100% done.mp4"},
        {"Output #0, image2, to '/out/x.png':", "/out/x.png"},
        {"Output #0, null, to '/dev/null':", ""},
        {"Output #0, mp4, to '/dev/null':", ""},
        {"Output #0, tee, to '[f=mp4]/out/a.mp4|[f=null]-':", ""},
        {"Output #0, segment, to '/out/part.mp4':", ""},
        {"Output #0, image2, to '/out/frame-%05d.png':", ""},
        {"Output #0, image2, to '/out/%Y-%m-%d.png':", ""},
        // Every muxer but the image muxer writes the name as it stands.
        {"Output #0, mp4, to '/out/%Y-%m-%d.mp4':", "/out/%Y-%m-%d.mp4"},
        {"Output #0, gif, to '/out/p%03d.gif':", "/out/p%03d.gif"},
        {"Output #0, webp, to '/out/p%d*.webp':", "/out/p%d*.webp"},
        {"Output #0, mpegts, to 'udp://239.0.0.1:1234':", ""},
        {"Output #0, matroska, to 'pipe:1':", ""},
        {"Output #0, matroska, to '-':", ""},
        {"Input #0, mov,mp4,m4a, from '/in/a.mp4':", ""},
        {"Output #0, mp4, to '/out/unclosed.mp4", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportedOutputFile(c.head), c.file) << c.head.toStdString();
}

TEST(OutputCheck, AMissingOrEmptyFileIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString whole = dir.filePath("whole.mkv");
    const QString empty = dir.filePath("empty.mkv");
    {
        // Both files close at the end of this block. QFile buffers its writes, so a size read from
        // disk before that could still be 0 for the file that holds "data".
        QFile f(whole);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        // Opening for writing creates the file; with nothing written it stays at 0 bytes.
        QFile e(empty);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(missingOutputReason({}), QString());
    // A directory that exists passes as well as a file with content.
    EXPECT_EQ(missingOutputReason({whole, dir.path()}), QString());
    EXPECT_TRUE(missingOutputReason({whole, empty}).contains("empty.mkv\" is empty"));
    // Both names are at fault here; the reason has to tell of the first in the list, as missing
    // rather than empty.
    EXPECT_TRUE(missingOutputReason({dir.filePath("gone.mkv"), empty}).contains("gone.mkv\" is missing"));
}

// A reason begins with a capital where it begins with a word, and quotes a
// file name it begins with as the file has it.
TEST(OutputCheck, AReasonKeepsTheFileNameItBeginsWith)
{
    EXPECT_EQ(outputFaultsReason({"fifo_2.mp4 cannot be read back to its end: it is a named pipe"}),
              "fifo_2.mp4 cannot be read back to its end: it is a named pipe; the output is kept");
    // Facts are joined by "; " here, whereas damagedSourceReason joins its own by ", ".
    EXPECT_EQ(outputFaultsReason({"video stream 1 is h264 in a.mkv", "sound"}),
              "Video stream 1 is h264 in a.mkv; sound; the output is kept");
    // The flag picks the ending: false gives "damaged", true gives "damaged or cut".
    EXPECT_EQ(damagedSourceReason({"clip.mp4 holds 3 decode errors"}, false),
              "clip.mp4 holds 3 decode errors; the source seems damaged");
    EXPECT_EQ(damagedSourceReason({"audio 2 s of 5 s"}, true), "Audio 2 s of 5 s; the source seems damaged or cut");
    EXPECT_EQ(mergeShortfallReason({"p%03d.mp4: video 1 s of 2 s"}),
              "p%03d.mp4: video 1 s of 2 s; the merged file lacks what its parts hold");
    EXPECT_EQ(mergeShortfallReason({}), "; the merged file lacks what its parts hold");
}
