// Real jobs on files that change under them: a source replaced, appended
// to or touched during its encode stays out of the trash and says why; an
// output put aside for a named pipe or another file right after ffmpeg
// closed it makes its job red at once instead of holding it; an ffmpeg
// that said it failed and then hangs is ended within seconds, red with its
// own words.

#include "engine_fixture.h"

#include "batch/batch_list.h"
#include "check/stream_lengths.h"
#include "engine/after_job.h"
#include "engine/batch_scheduler.h"
#include "engine/output_decoders.h"
#include "platform/command_text.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace kestrova;
using namespace kestrova::test;
using platform::quoteArg;

namespace {

class FilesHeld : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ffmpeg_ = findTool(QStringLiteral("ffmpeg"));
        if (ffmpeg_.isEmpty())
            GTEST_SKIP() << "ffmpeg not found";
        ASSERT_TRUE(dir_.isValid());
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpeg_);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    BatchItemPtr encodeItem(const QString& line, const QString& source, const QString& output, const QString& playTime)
    {
        auto item = makeJobItem(line, playTime);
        item->sourcePath = makeFile(source);
        item->outputFile = makeFile(output);
        item->destinationPath = makeFile(QFileInfo(output).absolutePath());
        BatchItems.append(item);
        return item;
    }

    // An executable script in the test's folder standing in for ffmpeg.
    QString script(const QString& name, const QString& body) const
    {
        QString file = path(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        out.close();
        EXPECT_TRUE(
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        return file;
    }

    QString ffmpeg_;
    QTemporaryDir dir_;
};

bool appendBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::Append) && f.write(bytes) == bytes.size();
}

} // namespace

// With "Send Source File to the Trash" on, a source goes only while it is
// the file the job encoded: one replaced mid-encode by a new 2 s file under
// the same name (written beside it, renamed over it), one appended to and
// one touched stay where they are, each told on its row and in its job's
// log; the job itself is green, its output the 30 s it read. The source
// left alone goes.
TEST_F(FilesHeld, TheTrashTakesOnlyTheSourceItsJobEncoded)
{
    prefs().PrefSendtoTrash = true;
    struct Case {
        const char* name;
        // What happens to the source mid-encode (nullptr: nothing).
        std::function<void(const QString& source)> change;
        const char* kept; // the row's reason, as a pattern; nullptr: trashed
    };
    const QString fresh = path("fresh.mp4");
    ASSERT_TRUE(makeTestClip(fresh, 2.0));
    const std::vector<Case> cases{
        {"untouched", nullptr, nullptr},
        {"replaced",
         [&](const QString& source) {
             const QString beside = source + ".new";
             ASSERT_TRUE(QFile::copy(fresh, beside));
             ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(source).constData()), 0);
         },
         "^Source not sent to the Trash: it changed during its encode \\(another file has taken its name\\)$"},
        // An ISO file takes a free box at its end without a change of what
        // it plays.
        {"appended",
         [](const QString& source) {
             ASSERT_TRUE(appendBytes(source,
                                     QByteArray("\0\0\0\x10"
                                                "free",
                                                8)
                                         + "12345678"));
         },
         "^Source not sent to the Trash: it changed during its encode \\(its size changed from \\d+ to \\d+ bytes\\)$"},
        {"touched",
         [](const QString& source) {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
         },
         "^Source not sent to the Trash: it changed during its encode \\(it was modified: its time is "
         "2023-11-1\\d \\d\\d:\\d\\d:\\d\\d\\.000 now, [-0-9]+ [:0-9.]+ before\\)$"},
    };
    std::vector<BatchItemPtr> items;
    for (const Case& c : cases) {
        const QString source = path(QString::fromLatin1(c.name) + ".mp4");
        ASSERT_TRUE(makeTestClip(source, 30.0));
        const QString out = path(QString::fromLatin1(c.name) + ".mkv");
        // At five times its pace: the encode lasts some six seconds.
        const QString line =
            " -readrate 5 -i " + quoteArg(source) + " -c:v libx264 -preset ultrafast -c:a aac -y " + quoteArg(out);
        items.push_back(encodeItem(line, source, out, "00:00:30.00"));
        schedule(items.back());
    }
    std::vector<bool> changed(cases.size(), false);
    ASSERT_TRUE(runUntil(
        [&] {
            for (size_t i = 0; i < cases.size(); ++i) {
                // The encode has read part of the source: ffmpeg has it open.
                if (!changed[i] && cases[i].change && items[i]->Encoding_Progress > 0) {
                    EXPECT_TRUE(items[i]->IsConverting);
                    cases[i].change(items[i]->sourcePath->path());
                    changed[i] = true;
                }
            }
            return std::all_of(items.begin(), items.end(), [](const BatchItemPtr& item) { return ended(item); });
        },
        120000));

    std::vector<QString> trashed;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const BatchItemPtr& item = items[i];
        EXPECT_EQ(changed[i], c.change != nullptr) << "changed while ffmpeg read it";
        const QString log = host.terminalTexts[item.get()];
        EXPECT_TRUE(item->IsConverted) << log.right(800).toStdString();
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
        // The output is the 30 s the encode read.
        EXPECT_NEAR(probedSeconds(item->outputFile->path()), 30.0, 0.2);
        const QString source = item->sourcePath->path();
        EXPECT_TRUE(QFileInfo::exists(source));
        if (!c.kept) {
            trashed.push_back(source);
            EXPECT_TRUE(item->sourceKept.isEmpty()) << item->sourceKept.toStdString();
            continue;
        }
        const QString row = engine::sourceKeptText(item->sourceKept);
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.kept)).match(row).hasMatch()) << row.toStdString();
        EXPECT_TRUE(log.contains(row + QLatin1Char('.')))
            << "the job's log says it too: " << log.right(600).toStdString();
        EXPECT_TRUE(host.watchLog.isEmpty()) << "no watch folder is on";
    }
    EXPECT_EQ(host.trashed, trashed);
    // The new file under the replaced one's name is the new file, whole.
    EXPECT_NEAR(probedSeconds(path("replaced.mp4")), 2.0, 0.1);
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// An output put aside right after ffmpeg closed it, a named pipe made in
// its place (by the "ffmpeg" of the line, a script around the real one,
// once it has ended), is not opened: the job is red at once with the
// reason, its source stays. So is one that another file, or a pipe, takes
// the place of while the check reads it (the check's reader installed by
// the test does it as it reads): the decoder reads only the very file
// ffmpeg wrote.
TEST_F(FilesHeld, AnOutputThatIsNoLongerTheFileFFmpegWroteFailsItsJobAtOnce)
{
    prefs().PrefSendtoTrash = true;
    prefs().PrefMaxBatchThreads = 0; // one job at a time
    const QString other = path("other.mkv");
    ASSERT_TRUE(makeTestClip(other, 1.0));
    struct Case {
        const char* name;
        bool pipe;          // a named pipe takes the output's place (else a file, where one does)
        const char* reason; // the row's; nullptr: green
    };
    const std::vector<Case> cases{
        {"pipe after run", true,
         "The output could not be checked: \"pipe after run.mkv\" was not read: it is a named pipe, not a regular "
         "file"},
        {"file during read", false,
         "The output could not be checked: \"file during read.mkv\" is not the file ffmpeg wrote: another file has "
         "taken its name"},
        {"pipe during read", true,
         "The output could not be checked: \"pipe during read.mkv\" is not the file ffmpeg wrote: something that is "
         "no regular file has taken its name"},
        {"left alone", false, nullptr},
    };
    const QString wrapper = script(QStringLiteral("ffmpeg-then-pipe"),
                                   quoteArg(ffmpeg_)
                                       + " \"$@\"\ncode=$?\nfor last; do :; done\n"
                                         "case \"$last\" in *\"pipe after run\"*) mv \"$last\" "
                                         "\"$last.aside\" && mkfifo \"$last\";; esac\nexit $code");
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(wrapper);
    // The check's read of an output: the file put aside, what the case
    // names put in its place, and the file read where it went.
    engine::setContainerReaderForTesting([&](const QString& file) {
        if (!file.contains(QLatin1String("during read")))
            return engine::readContainerStreams(file);
        const QByteArray name = QFile::encodeName(file);
        const QString aside = file + ".aside";
        EXPECT_EQ(::rename(name.constData(), QFile::encodeName(aside).constData()), 0);
        if (file.contains(QLatin1String("file during read")))
            EXPECT_TRUE(QFile::copy(other, file));
        else
            EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
        return engine::readContainerStreams(aside);
    });
    struct PutBack {
        ~PutBack() { engine::setContainerReaderForTesting({}); }
    } putBack;
    std::vector<BatchItemPtr> items;
    for (const Case& c : cases) {
        const QString source = path(QString::fromLatin1(c.name) + ".mp4");
        ASSERT_TRUE(makeTestClip(source, 1.0));
        const QString out = path(QString::fromLatin1(c.name) + ".mkv");
        const QString line = " -i " + quoteArg(source) + " -c:v libx264 -preset ultrafast -c:a aac -y " + quoteArg(out);
        items.push_back(encodeItem(line, source, out, "00:00:01.00"));
        batchScheduler().queue(Job{items.back(), items.back()->plan, jobs::Encode{}});
    }
    // Each job ends on its own work: none waits for a decoder's bound (a
    // minute and more) or a pipe's writer.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(items.begin(), items.end(),
                               [](const BatchItemPtr& item) { return item->status == StatusIdle && ended(item); });
        },
        60000));
    EXPECT_LT(clock.elapsed(), patientMs(30000));
    std::vector<QString> trashed;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const BatchItemPtr& item = items[i];
        const QString log = host.terminalTexts[item.get()] + item->EncodeTerminalOutput;
        if (!c.reason) {
            EXPECT_TRUE(item->IsConverted) << log.right(800).toStdString();
            trashed.push_back(item->sourcePath->path());
            continue;
        }
        EXPECT_FALSE(item->IsConverted);
        ASSERT_TRUE(item->failure.isSet()) << log.right(1200).toStdString();
        EXPECT_EQ(item->failure.reason(), QLatin1String(c.reason));
        struct ::stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(item->outputFile->path()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.pipe ? S_IFIFO : S_IFREG) << "what stands there is left as it is";
    }
    EXPECT_EQ(host.trashed, trashed);
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

// An output that another program writes into while the check decodes it
// (the check's decoder, a script around the real one, appends 100 KB to
// "grown while decoded" once it has read it and before its answer comes
// back), or once the check is over and before the job ends (as the job's
// last tick asks the windows for its terminal), is no longer the file
// ffmpeg closed and the check read: its job is red with the reason, its
// source stays out of the trash and the file is left as it stands. The
// same job with its output left alone is green, its source in the trash.
TEST_F(FilesHeld, AnOutputChangedDuringOrAfterItsCheckKeepsItsSource)
{
    const QString bash = findTool(QStringLiteral("bash"));
    if (bash.isEmpty())
        GTEST_SKIP() << "bash not found";
    prefs().PrefSendtoTrash = true;
    engine::OutputDecoders& decoders = engine::outputDecoders();
    const QString decoder = decoders.program();
    const QByteArray more(102400, '\0');
    // Each request ("<serial> <mode> <file>", NUL-ended) goes to the real
    // decoder; its answer comes back once a file named so has grown.
    const QString wrapper = path("decoder-then-append");
    {
        QFile out(wrapper);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(("#!" + bash + "\ncoproc DECODER { exec " + quoteArg(decoder)
                   + "; }\n"
                     "while IFS= read -r -d '' request; do\n"
                     "  file=${request#* }; file=${file#* }\n"
                     "  printf '%s\\0' \"$request\" >&\"${DECODER[1]}\"\n"
                     "  IFS= read -r answer <&\"${DECODER[0]}\" || exit 1\n"
                     "  case \"$file\" in *'while decoded'*) head -c 102400 /dev/zero >> \"$file\";; esac\n"
                     "  printf '%s\\n' \"$answer\"\n"
                     "done\n")
                      .toUtf8());
        out.close();
        ASSERT_TRUE(QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    decoders.reset();
    decoders.setProgramForTesting(wrapper);
    // The windows, asked for the job's terminal on each of its ticks: once
    // its output is decoded, the file "after its check" grows.
    struct GrowingHost : RecordingHost {
        bool isTerminalVisible(const BatchItemPtr& item) override
        {
            if (item->outputFile && item->outputFile->name().contains(QLatin1String("after its check")) && !grown
                && item->EncodeTerminalOutput.contains(QStringLiteral("Decoded ") + item->outputFile->name())) {
                grown = appendBytes(item->outputFile->path(), more);
            }
            return false;
        }
        QByteArray more;
        bool grown = false;
    } growing;
    growing.more = more;
    setEngineHost(&growing);
    struct PutBack {
        engine::OutputDecoders& decoders;
        RecordingHost& host;
        ~PutBack()
        {
            decoders.reset();
            decoders.setProgramForTesting({});
            setEngineHost(&host);
        }
    } putBack{decoders, host};

    struct Case {
        const char* name;
        const char* reason; // the row's, as a pattern; nullptr: green
    };
    const std::vector<Case> cases{
        {"grown while decoded",
         "^The output could not be checked: \"grown while decoded\\.mkv\" is not the file ffmpeg wrote: its size "
         "changed from \\d+ to \\d+ bytes$"},
        {"grown after its check",
         "^The output changed after its check: \"grown after its check\\.mkv\" is not the file ffmpeg wrote: its "
         "size changed from \\d+ to \\d+ bytes$"},
        {"left alone", nullptr},
    };
    std::vector<BatchItemPtr> items;
    for (const Case& c : cases) {
        const QString source = path(QString::fromLatin1(c.name) + ".mp4");
        ASSERT_TRUE(makeTestClip(source, 2.0));
        const QString out = path(QString::fromLatin1(c.name) + ".mkv");
        const QString line = " -i " + quoteArg(source) + " -c:v libx264 -preset ultrafast -c:a aac -y " + quoteArg(out);
        items.push_back(encodeItem(line, source, out, "00:00:02.00"));
        schedule(items.back());
    }
    ASSERT_TRUE(runUntil(
        [&] { return std::all_of(items.begin(), items.end(), [](const BatchItemPtr& item) { return ended(item); }); },
        120000));
    EXPECT_TRUE(growing.grown);

    std::vector<QString> trashed;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const BatchItemPtr& item = items[i];
        const QString log = growing.terminalTexts[item.get()] + item->EncodeTerminalOutput;
        if (!c.reason) {
            EXPECT_TRUE(item->IsConverted) << log.right(800).toStdString();
            trashed.push_back(item->sourcePath->path());
            continue;
        }
        EXPECT_FALSE(item->IsConverted) << log.right(800).toStdString();
        ASSERT_TRUE(item->failure.isSet()) << log.right(800).toStdString();
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.reason)).match(item->failure.reason()).hasMatch())
            << item->failure.reason().toStdString();
        EXPECT_TRUE(QFileInfo::exists(item->sourcePath->path())) << "the source stays";
        EXPECT_TRUE(item->sourceKept.isEmpty()) << "a red job sends nothing to the trash";
        EXPECT_GT(QFileInfo(item->outputFile->path()).size(), more.size()) << "the grown file is left as it stands";
    }
    EXPECT_EQ(growing.trashed, trashed);
}

// An ffmpeg that has said it failed and then goes on running is ended
// within seconds ("q", then its own process killed), the job red with
// ffmpeg's words: a real one, burning a picture subtitle beside Tonemap's
// linear light on a source whose colours are not tagged (its filter graph
// fails and ffmpeg spins in its clean-up), and a script that says
// "Conversion failed!" and sleeps, deaf to "q". The next job runs as ever.
TEST_F(FilesHeld, AnFFmpegThatSaidItFailedAndHangsIsEndedWithinSeconds)
{
    prefs().PrefMaxBatchThreads = 0; // one job at a time
    // A one-picture VobSub pair (ffmpeg makes no picture subtitles from
    // text): one white 32x8 picture shown from the start.
    QByteArray sub = QByteArray::fromHex("000001ba4400040004010189c3f8000001bd003b8180052100010001200032001400010001"
                                         "0001000100010001000100010000002c010300100400f00502804702802f060004000cff00"
                                         "58002c02ff");
    sub += QByteArray(2048 - sub.size(), '\0');
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(path("vob.sub"), sub));
    ASSERT_TRUE(write(path("vob.idx"),
                      "# VobSub index file, v7 (do not modify this line!)\nsize: 160x120\n"
                      "palette: 000000, ffffff, ff0000, 00ff00, 808080, 808080, 808080, 808080, "
                      "808080, 808080, 808080, 808080, 808080, 808080, 808080, 808080\n\n"
                      "id: en, index: 0\ntimestamp: 00:00:00:000, filepos: 000000000\n"));
    const QString untagged = path("untagged.mkv");
    ASSERT_EQ(runTool(ffmpeg_,
                      {"-v",
                       "error",
                       "-y",
                       "-f",
                       "lavfi",
                       "-i",
                       "smptebars=size=160x120:rate=25:duration=5",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=duration=5:sample_rate=48000",
                       "-i",
                       path("vob.idx"),
                       "-map",
                       "0",
                       "-map",
                       "1",
                       "-map",
                       "2",
                       "-c:v",
                       "ffv1",
                       "-c:a",
                       "aac",
                       "-c:s",
                       "copy",
                       untagged}),
              0);
    const QString deaf = script(QStringLiteral("says-it-failed"),
                                "echo 'Conversion failed!' >&2\ntrap '' INT TERM\nexec sleep 600 </dev/null");
    struct Case {
        const char* name;
        QString executable;
        QString line;
        const char* reason; // the row's: ffmpeg's words
        const char* said;   // the words after which it did not end
    };
    const std::vector<Case> cases{
        {"burn beside tonemap", ffmpeg_,
         " -i " + quoteArg(untagged)
             + " -filter_complex \"[0:v][0:s:0]overlay,zscale=transfer=linear,tonemap=tonemap=hable[out]\""
               " -map [out] -map 0:a -c:v libx264 -preset ultrafast -c:a aac -y "
             + quoteArg(path("burn.mp4")),
         "Conversion failed!", "Error while add the frame to buffer source(Generic error in an external library)."},
        {"deaf script", deaf, " -i " + quoteArg(untagged) + " -y " + quoteArg(path("deaf.mp4")), "Conversion failed!",
         "Conversion failed!"},
        {"next", ffmpeg_,
         " -i " + quoteArg(untagged) + " -map 0:v -c:v libx264 -preset ultrafast -y " + quoteArg(path("next.mp4")),
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(c.executable);
        const BatchItemPtr item =
            encodeItem(c.line, untagged, path(QString::fromLatin1(c.name) + ".mp4"), "00:00:05.00");
        QElapsedTimer clock;
        clock.start();
        schedule(item);
        ASSERT_TRUE(runUntil([&] { return ended(item); }, 60000));
        const QString log = host.terminalTexts[item.get()] + item->EncodeTerminalOutput;
        if (!c.reason) {
            EXPECT_TRUE(item->IsConverted) << log.right(800).toStdString();
            continue;
        }
        // Two seconds for its clean-up, two more after "q", and a beat to
        // read its words.
        EXPECT_LT(clock.elapsed(), patientMs(8000));
        EXPECT_FALSE(item->IsConverted);
        ASSERT_TRUE(item->failure.isSet());
        EXPECT_EQ(item->failure.reason(), QLatin1String(c.reason)) << log.right(800).toStdString();
        EXPECT_TRUE(log.contains(
            QStringLiteral("ffmpeg did not end after it said \"%1\": Kestrova ended it.").arg(QLatin1String(c.said))))
            << log.right(800).toStdString();
        EXPECT_TRUE(ffmpegChildrenOf(QCoreApplication::applicationPid()).empty());
    }
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}
