#include "media_fixture.h"

#include "platform/checked_save.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/remembered_settings.h"
#include "batch/time_helpers.h"
#include "ffmpeg/ffmpeg_args.h"
#include "ffmpeg/ffmpeg_check.h"
#include "media/mediainfo.h"
#include "media/new_item.h"
#include "media/probe_facts.h"
#include "media/probe_parsers.h"
#include "media/probe_run.h"
#include "media/thumbnail.h"
#include "platform/fake_process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "presets/builtin_presets.h"
#include "presets/fake_presets_host.h"
#include "support/recorded_media.h"
#include "support/recorded_truths.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <functional>
#include <iostream>
#include <map>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The frame grabs' work files and folders still in the user's data folder.
QStringList thumbnailFilesLeft()
{
    return QDir(platform::userDataFolder())
        .entryList({QStringLiteral("thumbnail*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST_F(ImportTest, TheProbeArgumentsAreExactlyTheFourOptionsAndTheAbsolutePath)
{
    EXPECT_EQ(argumentsToProbe(QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("/media/a b.mkv")),
              (QStringList{QStringLiteral("-probesize"), QStringLiteral("50M"), QStringLiteral("-analyzeduration"),
                           QStringLiteral("100M"), QStringLiteral("-i"), QStringLiteral("/media/a b.mkv")}));
    EXPECT_EQ(argumentsToProbe(QStringLiteral("0"), QString(), QStringLiteral("/m.mkv")),
              (QStringList{QStringLiteral("-i"), QStringLiteral("/m.mkv")}));
    EXPECT_EQ(argumentsToProbe(QStringLiteral("abc"), QStringLiteral("7x"), QStringLiteral("/m.mkv")),
              (QStringList{QStringLiteral("-analyzeduration"), QStringLiteral("7M"), QStringLiteral("-i"),
                           QStringLiteral("/m.mkv")}));

    // The run itself, with the preference defaults.
    platform::FakeRunnerFactory fakes;
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/usr/bin/ffmpeg"));
    const File file = makeFile(path(QStringLiteral("pipe:1")));
    ProbeMediaFile(file);
    ASSERT_GE(fakes.createdCount(), 1);
    EXPECT_EQ(fakes.log(0)->starts.at(0).program, QStringLiteral("/usr/bin/ffmpeg"));
    EXPECT_EQ(fakes.log(0)->starts.at(0).arguments,
              (QStringList{QStringLiteral("-probesize"), QStringLiteral("50M"), QStringLiteral("-analyzeduration"),
                           QStringLiteral("100M"), QStringLiteral("-i"), path(QStringLiteral("pipe:1"))}));
}

TEST_F(ImportTest, AGeneratedMp4BecomesAnItemWithItsFacts)
{
    REQUIRE_TOOL("ffmpeg");
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    prefs().PrefShowPassthruWizard = true;
    importFiles({clip});

    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = lastItem();
    EXPECT_EQ(item->sourcePath->path(), clip);
    EXPECT_EQ(item->destinationPath, workingFolders().OutputPath);
    EXPECT_EQ(item->VideoCodec, QStringLiteral("H264 (HIGH) (AVC1)"));
    EXPECT_EQ(item->VideoResolution, QStringLiteral("320X240"));
    EXPECT_EQ(item->VideoFPS, QStringLiteral("25 FPS"));
    EXPECT_EQ(item->VideoSARDAR, QStringLiteral("SAR 1:1 DAR 4:3"));
    EXPECT_EQ(item->VideoPixelFormat, QStringLiteral(" YUV420P(PROGRESSIVE)"));
    EXPECT_EQ(item->AudioCodec, QStringLiteral("AAC (LC) (MP4A)"));
    EXPECT_EQ(item->AudioSampleRate, QStringLiteral("48000 HZ"));
    EXPECT_EQ(item->AudioChannels, QStringLiteral("MONO"));
    EXPECT_TRUE(item->AudioBitrate.endsWith(QStringLiteral("KB/S (DEFAULT)"))) << item->AudioBitrate.toStdString();
    EXPECT_EQ(item->AudioChannelCount, 1);
    EXPECT_EQ(item->PlayTime, QStringLiteral("00:00:01.00"));
    EXPECT_TRUE(item->TotalBitRate.endsWith(QStringLiteral(" kb/s")));
    EXPECT_EQ(item->ChaptersStreams, QStringLiteral("No Chapters"));
    EXPECT_EQ(item->SubtitlesStreamsLanguages, QStringLiteral("N/A"));
    EXPECT_EQ(item->EncodeTrimmingStart, QStringLiteral("00:00:00"));
    EXPECT_FALSE(item->EncodeTrimming);
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(item->Filesize, FormatFileSize(QFileInfo(clip).size()));
    ASSERT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
    EXPECT_EQ(item->video()->streamID, QStringLiteral("0:0[0x1](und)"));
    EXPECT_EQ(item->EncodeAudioStreamsObjects.size(), 1u);
    EXPECT_EQ(item->screenshot.width(), 240);
    EXPECT_EQ(item->screenshot.height(), 180);
    EXPECT_TRUE(thumbnailFilesLeft().isEmpty()) << thumbnailFilesLeft().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(item->VideoRotateMetadata.isEmpty());
    EXPECT_FALSE(item->general()->EncodeOption_MetadataRotate);

    // The end steps: made the window's selected item, rules of its
    // container, shown; the selection itself is the window's.
    EXPECT_EQ(host.selected, BatchItems.at(0));
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1) << "the selection is the window's to write";
    EXPECT_EQ(RuleCalls::calls, QStringList{QStringLiteral("container:MOV:restore")});
    EXPECT_EQ(host.shownRows, QList<qint64>{0});
    EXPECT_EQ(host.progress, QStringList{QStringLiteral("Importing 1/1")});
    EXPECT_EQ(host.wizardItems.size(), 1u);
    EXPECT_EQ(host.waitClosed, 1);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibvorbis); // the import refreshed the flags
    EXPECT_FALSE(importIsRunning());
}

// What the import reads of a source's packets beside its probe: an edit
// list that cuts out a part of an MP4's middle (a phone's editor's cut),
// not a trim's edit list nor a plain file; the rates a bare sound stream
// decodes at where they change (a radio recording across a programme
// change); and where the picture ends, which a sound that runs on past it
// does not move.
TEST_F(ImportTest, ThePacketsTellAnEditListsCutASoundsRatesAndThePicturesEnd)
{
    REQUIRE_TOOL("ffmpeg");
    const QString whole = path(QStringLiteral("whole.mp4"));
    ASSERT_TRUE(makeRecorderClip(whole, 6));
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        bool cut;
        std::vector<int> rates;
        std::optional<double> pictureEnd;
    };
    const Case cases[] = {
        {"cut.mp4", [](const QString& p) { return makeMiddleCutMp4(p, 6, 2, 4); }, true, {}, std::nullopt},
        {"trimmed.mp4", [&](const QString& p) { return makeEditListedCopy(whole, p, 3); }, false, {}, std::nullopt},
        // Its end cut by an edit list of one piece: a copy keeps the end.
        {"end cut.mp4", [](const QString& p) { return makeMiddleCutMp4(p, 6, 4, 6); }, true, {}, std::nullopt},
        {"plain.mp4", [](const QString& p) { return makeRecorderClip(p, 2); }, false, {}, 2.0},
        // A camera that stamps each second's pictures alike plays them at
        // their decoding times: its pictures end at 6 s, not at 11.
        {"second stamps.mp4", [](const QString& p) { return makeSecondStampedMp4(p, 6); }, false, {}, 6.0},
        {"longer sound.mp4",
         [](const QString& p) {
             return media_detail::ffmpegRun(
                 {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=320x180:rate=25:duration=3"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=sample_rate=48000:duration=5"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"), p});
         },
         false,
         {},
         3.0},
        {"radio.aac", [](const QString& p) { return makeRateChangingAdts(p, 1); }, false, {44100, 48000}, std::nullopt},
        {"tone.aac",
         [](const QString& p) {
             return makeToneFile(p, 1, {QStringLiteral("-c:a"), QStringLiteral("aac")});
         },
         false,
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QLatin1String(c.name));
        ASSERT_TRUE(c.make(file));
        BatchItems.clear();
        importFiles({file});
        ASSERT_EQ(BatchItems.count(), 1);
        const BatchItemPtr item = lastItem();
        EXPECT_EQ(item->sourceEditListCuts, c.cut);
        EXPECT_EQ(item->sourceSoundRates, c.rates);
        // Each second at its own rate.
        if (!c.rates.empty()) {
            ASSERT_TRUE(item->sourceSoundPlays);
            EXPECT_NEAR(*item->sourceSoundPlays, 2.0, 0.1);
        }
        if (c.pictureEnd) {
            ASSERT_TRUE(item->sourcePictureEnd);
            EXPECT_NEAR(*item->sourcePictureEnd, *c.pictureEnd, 0.05);
        }
    }
}

TEST_F(ImportTest, ColourFactsComeFromMediaInfo)
{
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("mediainfo");
    const QString clip = path(QStringLiteral("colour.mp4"));
    ASSERT_TRUE(makeMp4(clip,
                        {QStringLiteral("-color_range"), QStringLiteral("tv"), QStringLiteral("-color_primaries"),
                         QStringLiteral("bt709"), QStringLiteral("-color_trc"), QStringLiteral("bt709"),
                         QStringLiteral("-colorspace"), QStringLiteral("bt709")}));
    importFiles({clip});
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(lastItem()->VideoColorRange, QStringLiteral("Limited"));
    EXPECT_EQ(lastItem()->VideoColorPrimaries, QStringLiteral("BT.709"));
    EXPECT_EQ(lastItem()->VideoTransferCharacteristics, QStringLiteral("BT.709"));
    EXPECT_EQ(lastItem()->VideoMatrixCoefficients, QStringLiteral("BT.709"));
}

TEST_F(ImportTest, AudioOnlyRotatedAndSubtitledSources)
{
    REQUIRE_TOOL("ffmpeg");
    const QString wav = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(makeClip(wav, audioInput(), {}));
    const QString plain = path(QStringLiteral("plain.mp4"));
    ASSERT_TRUE(makeMp4(plain));
    const QString rotated = path(QStringLiteral("phone.mp4"));
    ASSERT_TRUE(makeClip(rotated, {QStringLiteral("-i"), plain},
                         {QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                          QStringLiteral("rotate=90")}));
    const QString film = path(QStringLiteral("film.mkv"));
    ASSERT_TRUE(
        makeClip(film, videoInput() + audioInput(),
                 {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp2")}));
    writeText(path(QStringLiteral("film.srt")), "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    prefs().PrefSubsAutoAdding = SubsAutoAddingSoft;
    prefs().PrefSubsCharsetEncoding = 0; // "Auto"

    importFiles({wav, rotated, film});
    ASSERT_EQ(BatchItems.count(), 3);

    const BatchItemPtr tone = BatchItems.at(0);
    EXPECT_TRUE(tone->EncodeVideoStreamsObjects.empty());
    EXPECT_EQ(tone->EncodeAudioStreamsObjects.size(), 1u);
    EXPECT_EQ(tone->AudioCodec, QStringLiteral("PCM_S16LE"));
    EXPECT_TRUE(tone->VideoStreams.isEmpty());

    const BatchItemPtr phone = BatchItems.at(1);
    EXPECT_FALSE(phone->VideoRotateMetadata.isEmpty());
    // The output is turned by ffmpeg; the import does not switch that off.
    EXPECT_FALSE(phone->general()->EncodeOption_MetadataRotate);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], rotationNoticeText(QStringLiteral("phone.mp4"), phone->VideoRotateMetadata));
    EXPECT_TRUE(host.messages[0].startsWith(QStringLiteral("phone.mp4 has Metadata to rotate the movie at ")));

    const BatchItemPtr movie = BatchItems.at(2);
    ASSERT_EQ(movie->EncodeSubtitleObjects.size(), 1u);
    const SubtitleObject& soft = *movie->EncodeSubtitleObjects[0];
    EXPECT_EQ(soft.Type, QStringLiteral("Soft"));
    EXPECT_EQ(soft.ExternalSoftSubtitleFile->path(), path(QStringLiteral("film.srt")));
    EXPECT_TRUE(soft.SoftUseExternalFile);
    EXPECT_FALSE(soft.SoftCopyEmbededSubtitleStream);
    EXPECT_EQ(soft.ExternalSubtitleCharEncoding, QStringLiteral("Auto"));
    EXPECT_EQ(soft.StreamLangauge, QStringLiteral("English [eng]"));
    EXPECT_TRUE(phone->EncodeSubtitleObjects.empty());

    EXPECT_EQ(host.progress,
              (QStringList{QStringLiteral("Importing 1/3"), QStringLiteral("Importing 2/3"),
                           QStringLiteral("Importing 3/3")}));
    // Only the last item gets the format rules at the end.
    EXPECT_EQ(RuleCalls::calls, QStringList{QStringLiteral("container:MOV:restore")});

    // A last item of sound alone gets the rules of its container, as a
    // film does (the audio lists of a video container), and those of an
    // audio-only format through the same dispatch.
    RuleCalls::calls.clear();
    host.selected = nullptr;
    importFiles({wav});
    EXPECT_EQ(RuleCalls::calls, QStringList{QStringLiteral("container:MOV:restore")});
    RuleCalls::calls.clear();
    host.selected = nullptr;
    outputChoices().CurrentEncodeContainer = QStringLiteral("MP3");
    outputChoices().CurrentEncodePreset = QStringLiteral("MP3 [.mp3]");
    outputChoices().CurrentEncodePresetName = QStringLiteral("MP3 [.mp3]");
    outputChoices().CurrentEncodeLoadMethode = 1;
    importFiles({wav});
    EXPECT_EQ(RuleCalls::calls,
              (QStringList{QStringLiteral("container:MP3:restore"), QStringLiteral("audio-only:MP3")}));

    // A watched folder's rotated file is turned alike, with no notice to
    // hold the folder up.
    host.messages.clear();
    importFiles({rotated}, true);
    EXPECT_FALSE(BatchItems.at(BatchItems.lastIndex())->VideoRotateMetadata.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(ImportTest, RefusedFilesGiveTheirMessagesAndNoItem)
{
    REQUIRE_TOOL("ffmpeg");
    const QString bad = path(QStringLiteral("bad.mkv"));
    writeText(bad, "this is only text\n");
    const QString missing = path(QStringLiteral("gone: No such file or directory.mkv"));
    importFiles({bad, missing});
    EXPECT_TRUE(BatchItems.isEmpty());
    ASSERT_EQ(host.messages.size(), 2);
    // Each names its file.
    EXPECT_EQ(host.messages[0],
              QStringLiteral("FFmpeg could not read the file \"bad.mkv\".\r\n\r\n"
                             "This is not a media file or the file may be damaged."));
    EXPECT_EQ(host.messages[1], wrongFileNameMessage(QStringLiteral("gone: No such file or directory.mkv")));
    EXPECT_TRUE(host.messages[1].contains(QStringLiteral("\"gone: No such file or directory.mkv\"")));
    EXPECT_TRUE(host.progress.isEmpty());
    EXPECT_TRUE(RuleCalls::calls.isEmpty());

    // A real file whose name holds the words of the message is no missing file.
    const QString named = path(QStringLiteral("x: No such file or directory.mp4"));
    ASSERT_TRUE(makeMp4(named));
    host.messages.clear();
    importFiles({named});
    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_TRUE(host.messages.isEmpty());
}

// A pipe, a device and a socket are refused at once, named as what they
// are, and no probe is started for them (one would wait in open() for a
// writer); the clip after them comes in as usual. The executable in use
// is a script that notes every run's arguments and runs ffmpeg.
TEST_F(ImportTest, PipesDevicesAndSocketsAreRefusedWithoutAProbe)
{
    REQUIRE_TOOL("ffmpeg");
    const QString runs = path(QStringLiteral("runs.log"));
    const QString script = path(QStringLiteral("ffmpeg"));
    writeText(script,
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + runs.toUtf8() + "'\nexec '" + ffmpegTool().toUtf8()
                  + "' \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(script);

    const QString fifo = path(QStringLiteral("camera.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = path(QStringLiteral("stream.mkv"));
    const kestrova::test::BoundSocket socket(socketPath);
    ASSERT_TRUE(socket.isBound());
    const QString device = QStringLiteral("/dev/null");
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));

    QElapsedTimer clock;
    clock.start();
    importFiles({fifo, device, socketPath, clip});
    std::cout << "the import of three refused files and a clip took " << clock.elapsed() << " ms\n";
    EXPECT_EQ(host.messages,
              (QStringList{notARegularFileMessage(QStringLiteral("camera.mp4"), QStringLiteral("a named pipe (FIFO)")),
                           notARegularFileMessage(QStringLiteral("null"), QStringLiteral("a character device")),
                           notARegularFileMessage(QStringLiteral("stream.mkv"), QStringLiteral("a socket"))}));
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(lastItem()->sourcePath->path(), clip);
    QFile log(runs);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(clip)) << lines.toStdString();
    for (const QString& refused : {fifo, socketPath, QStringLiteral("-i /dev/null")})
        EXPECT_FALSE(lines.contains(refused)) << refused.toStdString() << " was probed:\n" << lines.toStdString();

    // A watch folder's pipe is refused into the folder's log.
    host.messages.clear();
    importFiles({fifo}, true);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(takeWatchFolderRefusal(fifo),
              notARegularFileMessage(QStringLiteral("camera.mp4"), QStringLiteral("a named pipe (FIFO)")));
}

// A probe that does not end in its time is given up, with a message
// naming the file, and the import goes on with the next file. (The
// executable is a script that hangs on the one file; the time is made
// shorter than the program's.)
TEST_F(ImportTest, AProbeThatHangsIsGivenUpAndTheNextFileComesIn)
{
    REQUIRE_TOOL("ffmpeg");
    const QString script = path(QStringLiteral("ffmpeg"));
    writeText(script,
              "#!/bin/sh\ncase \"$*\" in *stale.mkv*) exec sleep 600;; esac\nexec '" + ffmpegTool().toUtf8()
                  + "' \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(script);
    const QString stale = path(QStringLiteral("stale.mkv"));
    ASSERT_TRUE(makeMp4(stale));
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    setProbeTimeoutForTesting(10000);
    const auto restore = qScopeGuard([] { setProbeTimeoutForTesting(0); });
    importFiles({stale, clip});
    EXPECT_EQ(host.messages, QStringList{probeTimedOutMessage(QStringLiteral("stale.mkv"))});
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(lastItem()->sourcePath->path(), clip);
}

// A probe that waits its turn on a busy machine takes longer than its
// bound by the clock but spends little processor time: it is no drive
// that does not answer, and its file comes in. (The executable is a script
// that, on the one file, works a little and sleeps a little, as a probe
// given a processor now and then does, for three times the bound, then
// runs ffmpeg.)
TEST_F(ImportTest, AProbeThatWaitsForAProcessorPastItsBoundStillComesIn)
{
    REQUIRE_TOOL("ffmpeg");
    const QString script = path(QStringLiteral("ffmpeg"));
    const int boundMs = patientMs(1500);
    writeText(script,
              "#!/bin/sh\ncase \"$*\" in *busy.mkv*)\n  end=$(($(date +%s%N) + "
                  + QByteArray::number(qint64(boundMs) * 3000000)
                  + "))\n  while [ $(date +%s%N) -lt $end ]; do\n"
                    "    i=0; while [ $i -lt 2000 ]; do i=$((i+1)); done\n    sleep 0.1\n  done;;\nesac\nexec '"
                  + ffmpegTool().toUtf8() + "' \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(script);
    const QString busy = path(QStringLiteral("busy.mkv"));
    ASSERT_TRUE(makeMp4(busy));
    setProbeTimeoutForTesting(boundMs);
    const auto restore = qScopeGuard([] { setProbeTimeoutForTesting(0); });
    importFiles({busy});
    EXPECT_EQ(host.messages, QStringList());
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(lastItem()->sourcePath->path(), busy);
}

TEST_F(ImportTest, TitlesThatImitateProbeLinesDoNotChangeTheFacts)
{
    REQUIRE_TOOL("ffmpeg");
    const QString clip = path(QStringLiteral("titled.mkv"));
    ASSERT_TRUE(makeClip(clip, videoInput() + audioInput(),
                         {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                          QStringLiteral("mp2"), QStringLiteral("-metadata"),
                          QStringLiteral("title=Stream #0:7: Video: evil, 9x9, 1 fps"), QStringLiteral("-metadata"),
                          QStringLiteral("comment=x\n    rotate          : 90\n  Duration: 99:00:00.00, bitrate: 1 "
                                         "kb/s\n  Stream #0:9: Audio: evil, 1 Hz, mono"),
                          QStringLiteral("-metadata:s:v:0"), QStringLiteral("title=Chapter #0:0: start 0, end 1")}));
    importFiles({clip});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = lastItem();
    EXPECT_EQ(item->VideoResolution, QStringLiteral("320X240"));
    EXPECT_EQ(item->VideoFPS, QStringLiteral("25 FPS"));
    EXPECT_TRUE(item->VideoCodec.startsWith(QStringLiteral("MPEG4"))) << item->VideoCodec.toStdString();
    EXPECT_EQ(item->AudioCodec, QStringLiteral("MP2"));
    EXPECT_EQ(item->AudioSampleRate, QStringLiteral("48000 HZ"));
    EXPECT_EQ(item->AudioChannelCount, 1);
    EXPECT_EQ(item->PlayTime.left(8), QStringLiteral("00:00:01"));
    EXPECT_TRUE(item->VideoRotateMetadata.isEmpty());
    EXPECT_EQ(item->ChaptersStreams, QStringLiteral("No Chapters"));
    EXPECT_TRUE(host.messages.isEmpty());
}

// Tag names are the file's own text too: ffmpeg prints a tag "Duration:"
// as "DURATION:        : ..." and a tag "Stream #0:5: Video" as a stream
// line, both inside a metadata block; names and titles pose as messages.
TEST_F(ImportTest, TagNamesFileNamesAndTitlesThatPoseAsTheReport)
{
    REQUIRE_TOOL("ffmpeg");
    struct Case {
        const char* name;
        QStringList tags;
    };
    const std::vector<Case> cases{
        {"Conversion failed - take 2.mkv", {}},
        {"titled.mkv", {"-metadata", "title=Unable to find my way", "-metadata", "comment=x time=99:00:00.00"}},
        {"tag names.mkv",
         {"-metadata", "Duration:=99:00:00.00, start: 0.000000, bitrate: 1 kb/s", "-metadata:s:a:0",
          "Duration:=88:00:00.00, start: 0.000000, bitrate: 1 kb/s", "-metadata:s:v:0",
          "Stream #0:5: Video=h264, yuv420p, 9x9, 1 fps, 1 tbr", "-metadata:s:a:0",
          "Stream #0:6: Audio=mp3, 8000 Hz, 5.1, fltp, 1 kb/s", "-metadata:s:a:0", "Stream #0:7: Subtitle=ass",
          "-metadata", "Chapter #0:0=start 0.000000, end 1.000000"}},
    };
    QStringList paths;
    for (const Case& c : cases) {
        paths << path(QLatin1String(c.name));
        ASSERT_TRUE(
            makeClip(paths.last(), videoInput() + audioInput(), QStringList{"-c:v", "mpeg4", "-c:a", "mp2"} + c.tags))
            << c.name;
    }
    importFiles(paths);
    ASSERT_EQ(BatchItems.count(), qint64(cases.size())) << host.messages.join(QLatin1Char('|')).toStdString();
    for (qint64 i = 0; i < BatchItems.count(); ++i) {
        SCOPED_TRACE(cases[size_t(i)].name);
        const BatchItemPtr item = BatchItems.at(i);
        EXPECT_EQ(item->PlayTime.left(8), QStringLiteral("00:00:01"));
        EXPECT_EQ(item->VideoResolution, QStringLiteral("320X240"));
        EXPECT_EQ(item->VideoFPS, QStringLiteral("25 FPS"));
        EXPECT_EQ(item->AudioChannelCount, 1);
        EXPECT_EQ(item->AudioSampleRate, QStringLiteral("48000 HZ"));
        EXPECT_TRUE(item->SubtitlesStreams.isEmpty());
        EXPECT_EQ(item->ChaptersStreams, QStringLiteral("No Chapters"));
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

// A user preset without advanced keys, and an import through MediaInfo
// alone, leave the item's advanced record as it was created: at the values
// that add nothing to the encoder (no QP 0, no deblocking of -6).
TEST_F(ImportTest, EveryNewItemsAdvancedRecordStartsNeutral)
{
    REQUIRE_TOOL("ffmpeg");
    writeText(platform::userDataFolder() + QStringLiteral("/no advanced keys.prf"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>EncodeContainer MOV</key><false/><key>FileExtension .mov</key><false/></dict></plist>");
    outputChoices().CurrentEncodePresetName = QStringLiteral("no advanced keys");
    outputChoices().CurrentEncodeLoadMethode = 0;
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    importFiles({clip});
    std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    if (!findTool(QStringLiteral("mediainfo")).isEmpty()) {
        ffmpegCapabilities().CurrentFFmpegExecutable.reset();
        importFiles({clip});
        ASSERT_EQ(BatchItems.count(), 2);
        items.push_back(lastItem());
    }
    ASSERT_FALSE(items.empty());
    const auto neutral = newAdvancedObject();
    EXPECT_EQ(neutral->EncodeOption_Qmin, 1);
    EXPECT_EQ(neutral->EncodeOption_Qmax, 69);
    for (const BatchItemPtr& item : items) {
        ASSERT_TRUE(item->advanced());
        const AdvancedObject& a = *item->advanced();
        EXPECT_EQ(a.EncodeOption_Qmin, neutral->EncodeOption_Qmin);
        EXPECT_EQ(a.EncodeOption_Qmax, neutral->EncodeOption_Qmax);
        EXPECT_EQ(a.EncodeOption_264AQStrength, neutral->EncodeOption_264AQStrength);
        EXPECT_EQ(a.EncodeOption_264DeblockAlpha, neutral->EncodeOption_264DeblockAlpha);
        EXPECT_EQ(a.EncodeOption_265AQStrength, neutral->EncodeOption_265AQStrength);
    }
}

TEST_F(ImportTest, FileNamesThatAShellWouldRead)
{
    REQUIRE_TOOL("ffmpeg");
    const QStringList names = {
        QStringLiteral("with spaces.mp4"), QStringLiteral("quote \"x\".mp4"), QStringLiteral("$HOME $(id).mp4"),
        QStringLiteral("a;b&c|d.mp4"),     QStringLiteral("-i.mp4"),          QStringLiteral("Žluťoučký kůň ünd.mp4"),
        QStringLiteral("pipe:1"),          QStringLiteral("concat:a|b.mp4"),  QStringLiteral("50%d.mp4")};
    const QString clip = path(QStringLiteral("source.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    QStringList paths;
    for (const QString& name : names) {
        paths << path(name);
        ASSERT_TRUE(QFile::copy(clip, paths.last())) << name.toStdString();
    }
    importFiles(paths);
    ASSERT_EQ(BatchItems.count(), names.size()) << host.messages.join(QLatin1Char('|')).toStdString();
    for (qint64 i = 0; i < BatchItems.count(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const BatchItemPtr item = BatchItems.at(i);
        EXPECT_EQ(item->sourcePath->path(), paths[i]);
        EXPECT_EQ(item->VideoResolution, QStringLiteral("320X240"));
        EXPECT_EQ(item->AudioSampleRate, QStringLiteral("48000 HZ"));
        EXPECT_EQ(item->screenshot.width(), 240);
    }
    EXPECT_TRUE(thumbnailFilesLeft().isEmpty());
}

TEST_F(ImportTest, SideFilesAreSkippedAndPresetsTakenIn)
{
    REQUIRE_TOOL("ffmpeg");
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    QStringList files;
    for (const char* name : {"a.SRT", "b.txt", "VIDEO_TS.IFO", "thumbs.db", "c.json", "d.Ass", "e.zip"}) {
        files << path(QLatin1String(name));
        writeText(files.last(), "x");
    }
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    const QString preset1 = path(QStringLiteral("My Preset.PRF"));
    const QString preset2 = path(QStringLiteral("sub/other.prf"));
    writeText(preset1, "<key>one</key>");
    writeText(preset2, "<key>two</key>");
    writeText(platform::userDataFolder() + QStringLiteral("/other.prf"), "old");
    files.insert(1, preset1);
    files << clip << preset2;
    importFiles(files);

    EXPECT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(host.progress, QStringList{QStringLiteral("Importing 9/10")});
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0], presetsFoundMessage());
    // It names the folder the copies are in, as this system writes it.
    EXPECT_TRUE(host.messages[0].contains(QDir::toNativeSeparators(platform::userDataFolder())));
    EXPECT_FALSE(host.messages[0].contains(QStringLiteral("AppData")));
    QFile copied(platform::userDataFolder() + QStringLiteral("/other.prf"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("<key>two</key>"));
    EXPECT_TRUE(QFileInfo::exists(platform::userDataFolder() + QStringLiteral("/My Preset.PRF")));
    EXPECT_FALSE(QFileInfo::exists(platform::userDataFolder() + QStringLiteral("/sub")));
}

// However many files' runs have ended together, the items are made one per
// turn of the event loop: the window and the running jobs get their turns
// between two items. A ticker that posts itself again on each turn sees the
// count of items grow by one at the most.
TEST_F(ImportTest, EachItemIsMadeOnATurnOfItsOwn)
{
    platform::FakeScript report;
    report.chunks = {
        QByteArrayLiteral("ffmpeg version 5.1\n"
                          "Input #0, wav, from 'tone.wav':\n"
                          "  Duration: 00:00:01.00, bitrate: 768 kb/s\n"
                          "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, mono, s16, 768 kb/s\n")};
    platform::FakeRunnerFactory fakes(report);
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/usr/bin/ffmpeg"));
    setImportParallelismForTesting(4);
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << path(QStringLiteral("tone %1.wav").arg(i));
        writeText(paths.last(), "RIFF");
    }

    std::vector<qint64> counts;
    bool ticking = true;
    std::function<void()> tick = [&] {
        counts.push_back(BatchItems.count());
        if (ticking)
            QMetaObject::invokeMethod(QCoreApplication::instance(), tick, Qt::QueuedConnection);
    };
    tick();
    importFiles(paths);
    ticking = false;
    runEventsUntil([] { return false; }, 20);
    setImportParallelismForTesting(0);

    ASSERT_EQ(BatchItems.count(), 12) << host.messages.join(QLatin1Char('|')).toStdString();
    for (size_t i = 1; i < counts.size(); ++i)
        ASSERT_LE(counts[i] - counts[i - 1], 1) << "turn " << i;
}

TEST_F(ImportTest, APresetThatCannotBeReadKeepsTheOneOfItsName)
{
    // A source whose reading fails at once (even for root): the memory of a process.
    const QString broken = path(QStringLiteral("mine.prf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), broken));
    const QString kept = platform::userDataFolder() + QStringLiteral("/mine.prf");
    writeText(kept, "<key>kept</key>");
    EXPECT_FALSE(takePresetFile(makeFile(broken)));
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("<key>kept</key>"));
    EXPECT_EQ(QDir(platform::userDataFolder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("mine")),
              QStringList{QStringLiteral("mine.prf")});
}

// Dropped presets that cannot be copied (unreadable, or a full disk at the
// copy's flush): one message names each of them with its reason, the others
// are copied, and a preset of that name stays as it was.
TEST_F(ImportTest, PresetsThatFailToCopyAreNamedWithTheirReason)
{
    REQUIRE_TOOL("ffmpeg");
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    const QString good = path(QStringLiteral("good.prf"));
    const QString full = path(QStringLiteral("full.prf"));
    const QString broken = path(QStringLiteral("broken.prf"));
    writeText(good, "<key>good</key>");
    writeText(full, "<key>new</key>");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), broken));
    const QString kept = platform::userDataFolder() + QStringLiteral("/full.prf");
    writeText(kept, "<key>kept</key>");
    platform::setSaveFaultForTesting([&](const QString& target) -> std::optional<QString> {
        if (target == kept)
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });
    importFiles({good, full, broken, clip});
    platform::setSaveFaultForTesting({});

    EXPECT_EQ(BatchItems.count(), 1);
    ASSERT_EQ(host.messages.size(), 1) << host.messages.join(QLatin1Char('|')).toStdString();
    const QString message = host.messages[0];
    EXPECT_NE(message, presetsFoundMessage());
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(full) + QStringLiteral(": ") + QDir::toNativeSeparators(kept)
                                 + QStringLiteral(" could not be written (No space "
                                                  "left on device)")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(broken) + QStringLiteral(": it could not be read")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QDir::toNativeSeparators(good))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("other preset files are copied")));
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("<key>kept</key>"));
    EXPECT_TRUE(QFileInfo::exists(platform::userDataFolder() + QStringLiteral("/good.prf")));
    EXPECT_FALSE(QFileInfo::exists(platform::userDataFolder() + QStringLiteral("/broken.prf")));
}

// A current user preset that the loader refuses (an extension that is no
// plain name, an empty file, a value longer than any preset holds) leaves
// every new item on the built-in default preset, with one message for the
// whole import, and the default becomes the current choice.
TEST_F(ImportTest, ARefusedPresetLeavesNewItemsOnTheDefaultPreset)
{
    REQUIRE_TOOL("ffmpeg");
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    FakePresetsHost presets;
    setPresetsHost(&presets);
    struct HostBack {
        ~HostBack() { setPresetsHost(nullptr); }
    } hostBack;
    const QString header = QStringLiteral("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>\r");
    struct Case {
        const char* name;
        QString text;
        const char* reason;
    } cases[] = {
        {"outside",
         header + QStringLiteral("<key>EncodeContainer MP4</key><false/>\r<key>FileExtension ../x</key><false/>\r"),
         "is not a plain name"},
        {"empty", QString(), "holds no settings"},
        {"huge",
         header + QStringLiteral("<key>MetadataTitle ") + QString(1024 * 1024, QLatin1Char('t'))
             + QStringLiteral("</key><false/>\r"),
         "MetadataTitle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        presets.messages.clear();
        resetPresetFallbackNotices();
        const QString name = QLatin1String(c.name) + QStringLiteral(" shared");
        writeText(platform::userDataFolder() + QLatin1Char('/') + name + QStringLiteral(".prf"), c.text.toUtf8());
        outputChoices().CurrentEncodeContainer = QStringLiteral("MP4");
        outputChoices().CurrentEncodePreset = name;
        outputChoices().CurrentEncodePresetName = name;
        outputChoices().CurrentEncodeLoadMethode = 0;
        const QString second = path(QStringLiteral("second.mp4"));
        ASSERT_TRUE(QFile::copy(clip, second) || QFileInfo::exists(second));
        importFiles({clip, second});

        ASSERT_EQ(BatchItems.count(), 2);
        for (const BatchItemPtr& item : BatchItems) {
            EXPECT_EQ(item->EncodeContainer, QStringLiteral("MOV"));
            EXPECT_EQ(item->EncodePresetName, QLatin1String(DefaultEncodePreset));
            EXPECT_EQ(item->EncodePresetLoadMethode, 1);
            ASSERT_FALSE(item->EncodeVideoStreamsObjects.empty());
            EXPECT_EQ(item->EncodeVideoStreamsObjects.front()->codec, QStringLiteral("H264"));
            ASSERT_FALSE(item->EncodeAudioStreamsObjects.empty());
            EXPECT_EQ(item->EncodeAudioStreamsObjects.front()->codec, QStringLiteral("AAC"));
            EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".mov"));
        }
        ASSERT_EQ(presets.messages.size(), 1) << presets.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(presets.messages[0].contains(name)) << presets.messages[0].toStdString();
        EXPECT_TRUE(presets.messages[0].contains(QLatin1String(c.reason))) << presets.messages[0].toStdString();
        EXPECT_TRUE(presets.messages[0].contains(QLatin1String(DefaultEncodePreset)));
        // The choice for new items stays the user's.
        EXPECT_EQ(outputChoices().CurrentEncodePresetName, name);
        EXPECT_EQ(outputChoices().CurrentEncodeLoadMethode, 0);
    }
}

TEST_F(ImportTest, AllFilesSkippedStillSelectsTheLastItem)
{
    BatchItems.append(std::make_shared<BatchItem>());
    auto last = std::make_shared<BatchItem>();
    last->EncodeContainer = QStringLiteral("MKV");
    last->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    BatchItems.append(last);
    writeText(path(QStringLiteral("x.srt")), "x");
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/nonexistent/ffmpeg"));
    importFiles({path(QStringLiteral("x.srt"))});
    EXPECT_EQ(host.selected, last);
    EXPECT_EQ(RuleCalls::calls, QStringList{QStringLiteral("container:MKV:restore")});
    EXPECT_EQ(host.shownRows, QList<qint64>{1});

    // An empty batch: nothing after the wait window.
    initialiseModuleState();
    useNoPreset();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/nonexistent/ffmpeg"));
    RuleCalls::calls.clear();
    importFiles({path(QStringLiteral("x.srt"))});
    EXPECT_TRUE(RuleCalls::calls.isEmpty());
    EXPECT_EQ(host.waitClosed, 2);
}

TEST_F(ImportTest, RememberedSettingsWatchFoldersAndTheWizard)
{
    REQUIRE_TOOL("ffmpeg");
    const QString a = path(QStringLiteral("a.mp4"));
    const QString b = path(QStringLiteral("b.mp4"));
    ASSERT_TRUE(makeMp4(a));
    ASSERT_TRUE(QFile::copy(a, b));

    // The item selected when the import begins (a video with sound, as the
    // new ones) gives its settings to the new ones.
    auto selected = std::make_shared<BatchItem>();
    selected->VideoStreams = QStringLiteral("  Stream #0:0: Video: h264\r\n");
    selected->AudioStreams = QStringLiteral("  Stream #0:1: Audio: aac\r\n");
    selected->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    selected->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    selected->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    selected->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    selected->EncodeTrimming = true;
    selected->EncodeAudioNormalisation = true;
    BatchItems.append(selected);
    host.selected = selected;
    // The wizard asks for each new item while the user's row stays the
    // selected one: the import acts on its items by handle.
    std::vector<qint64> selectedDuringWizard;
    host.onWizard = [&](const BatchItemPtr& item) {
        EXPECT_GT(BatchItems.indexOf(item), 0);
        selectedDuringWizard.push_back(BatchItems.indexOf(host.selected));
    };
    importFiles({a, b});
    host.onWizard = {};
    EXPECT_EQ(selectedDuringWizard, (std::vector<qint64>{0, 0}));
    ASSERT_EQ(BatchItems.count(), 3);
    for (qint64 i : {1, 2}) {
        EXPECT_TRUE(BatchItems.at(i)->EncodeAudioNormalisation);
        EXPECT_FALSE(BatchItems.at(i)->EncodeTrimming);
    }
    EXPECT_EQ(host.selected, BatchItems.at(2));
    EXPECT_EQ(host.wizardItems.size(), 2u);

    // A watch folder's files take no remembered settings, every one of
    // its request, with the user's row selected.
    host.watchFolders = true;
    host.selected = selected;
    importFiles({a, b}, true);
    ASSERT_EQ(BatchItems.count(), 5);
    EXPECT_FALSE(BatchItems.at(3)->EncodeAudioNormalisation);
    EXPECT_FALSE(BatchItems.at(4)->EncodeAudioNormalisation);
    EXPECT_EQ(host.wizardItems.size(), 2u); // no wizard while watch folders are enabled
}

TEST_F(ImportTest, AnImportStartedFromADialogWaitsForTheRunningOne)
{
    REQUIRE_TOOL("ffmpeg");
    const QString a = path(QStringLiteral("a.mp4"));
    const QString b = path(QStringLiteral("b.mp4"));
    const QString dropped = path(QStringLiteral("dropped.mp4"));
    ASSERT_TRUE(makeMp4(a));
    ASSERT_TRUE(QFile::copy(a, b));
    ASSERT_TRUE(QFile::copy(a, dropped));
    const QString other = path(QStringLiteral("other-ffmpeg"));
    writeText(other, "#!/bin/sh\necho 'ffmpeg version 1'\n");
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const File inUse = ffmpegCapabilities().CurrentFFmpegExecutable;

    bool nested = false;
    host.onWizard = [&](const BatchItemPtr&) {
        if (nested)
            return;
        nested = true;
        // A drop while the wizard of the first file is open.
        std::vector<File> filesToImport;
        filesToImport.push_back(makeFile(dropped));
        ImportFilesToBatch(filesToImport);
        EXPECT_TRUE(importIsRunning());
        // The executable cannot change under the import.
        EXPECT_TRUE(registerFFmpegExecutable(other, QStringLiteral("other")).refusedWhileImporting);
    };
    importFiles({a, b});
    ASSERT_EQ(BatchItems.count(), 3);
    EXPECT_EQ(BatchItems.at(0)->sourcePath->name(), QStringLiteral("a.mp4"));
    EXPECT_EQ(BatchItems.at(1)->sourcePath->name(), QStringLiteral("b.mp4"));
    EXPECT_EQ(BatchItems.at(2)->sourcePath->name(), QStringLiteral("dropped.mp4"));
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable, inUse);
    EXPECT_EQ(host.waitClosed, 2);
    EXPECT_FALSE(importIsRunning());
}

TEST_F(ImportTest, StartEncodingAfterAddingStartsEveryIdleItem)
{
    REQUIRE_TOOL("ffmpeg");
    const QString a = path(QStringLiteral("a.mp4"));
    ASSERT_TRUE(makeMp4(a));
    auto queued = std::make_shared<BatchItem>();
    queued->status = StatusQueued;
    auto converted = std::make_shared<BatchItem>();
    converted->IsConverted = true;
    auto idle = std::make_shared<BatchItem>();
    BatchItems.append(queued);
    BatchItems.append(converted);
    BatchItems.append(idle);
    prefs().PrefStartEncodingAfterAddingFiles = true;
    importFiles({a});
    ASSERT_EQ(host.started.size(), 2u);
    EXPECT_EQ(host.started[0], idle);
    EXPECT_EQ(host.started[1], lastItem());
}

// The lanes fill while the rest imports: a watch folder's file, and a file
// of Add Files with "Start encoding after adding files", starts as soon as
// it is in, in the batch's order; a start that asks for a name waits for
// the import's end.
TEST_F(ImportTest, ItemsStartAsTheyComeInWhileTheRestImports)
{
    REQUIRE_TOOL("ffmpeg");
    QStringList clips;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        clips << path(QString::fromLatin1(name));
        ASSERT_TRUE(makeMp4(clips.back()));
    }
    struct Case {
        const char* name;
        bool fromWatchFolder;
        bool askForName;
        std::vector<qint64> itemsAtEachStart; // how many items the batch held at each start
    } cases[] = {
        {"a watch folder's files", true, false, {1, 2, 3}},
        {"Add Files, started after adding", false, false, {2, 2, 3, 4}},
        {"Add Files, the name asked at the start", false, true, {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        host.started.clear();
        // An idle item from before: the preference starts it first.
        if (!c.fromWatchFolder)
            BatchItems.append(std::make_shared<BatchItem>());
        prefs().PrefStartEncodingAfterAddingFiles = !c.fromWatchFolder;
        prefs().PrefAskForFileName = c.askForName;
        std::vector<qint64> counts;
        host.onStart = [&](const BatchItemPtr&) { counts.push_back(BatchItems.count()); };
        importFiles(clips, c.fromWatchFolder);
        host.onStart = {};
        EXPECT_EQ(counts, c.itemsAtEachStart);
        // Each item once, in the batch's order.
        ASSERT_EQ(host.started.size(), size_t(BatchItems.count()));
        for (qint64 i = 0; i < BatchItems.count(); ++i)
            EXPECT_EQ(host.started[size_t(i)], BatchItems.at(i));
    }
}

TEST_F(ImportTest, SubtitleFilesBesideTheSource)
{
    REQUIRE_TOOL("ffmpeg");
    const QString film = path(QStringLiteral("film.mkv"));
    ASSERT_TRUE(makeClip(film, videoInput(), {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}));
    const QString ass = path(QStringLiteral("film.ass"));
    writeText(ass, "[Script Info]\n");

    struct Case {
        const char* name;
        qint64 mode;
        int answer;
        bool dontShow;
        const char* type;
        int dialogs;
    } cases[] = {
        {"ignore: nothing searched", SubsAutoAddingIgnore, 1, false, nullptr, 0},
        {"ask, answered Hardburn", SubsAutoAddingAsk, 2, false, "Hard", 1},
        {"ask, answered Soft", SubsAutoAddingAsk, 1, false, "Soft", 1},
        {"ask, Ignore", SubsAutoAddingAsk, 0, false, nullptr, 1},
        {"ask, Soft and don't show anymore", SubsAutoAddingAsk, 1, true, "Soft", 1},
        {"hard without asking", SubsAutoAddingHard, 0, false, "Hard", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        initialiseModuleState();
        applyStartupChoices();
        useNoPreset();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegTool());
        host.subtitleDescriptions.clear();
        host.subtitleAnswer = c.answer;
        host.dontShowAnymore = c.dontShow;
        prefs().PrefSubsAutoAdding = c.mode;
        prefs().PrefSubsCharsetEncoding = 1;
        importFiles({film});
        ASSERT_EQ(BatchItems.count(), 1);
        const auto& subs = BatchItems.at(0)->EncodeSubtitleObjects;
        EXPECT_EQ(host.subtitleDescriptions.size(), c.dialogs);
        if (!c.type) {
            EXPECT_TRUE(subs.empty());
            continue;
        }
        ASSERT_EQ(subs.size(), 1u);
        EXPECT_EQ(subs[0]->Type, QLatin1String(c.type));
        if (QLatin1String(c.type) == QLatin1String("Hard")) {
            EXPECT_EQ(subs[0]->ExternalHardburningSubtitleFile->path(), ass);
            EXPECT_TRUE(subs[0]->HardburningUseExternalFile);
            EXPECT_EQ(subs[0]->CharsetEncoding, QStringLiteral("UTF-8"));
        }
        if (c.dontShow) {
            EXPECT_EQ(prefs().PrefSubsAutoAdding, SubsAutoAddingIgnore);
        }
    }
    EXPECT_EQ(subtitlesWizardDescription(),
              QStringLiteral("Associated subtitle file found.\r\n"
                             "Do you want to use this as Hardburning subtitles or Soft Subtitles?"));

    // The .srt wins over the .ass; other names are not taken.
    writeText(path(QStringLiteral("film.srt")), "1\n");
    EXPECT_EQ(findAssociatedSubtitleFile(makeFile(film))->name(), QStringLiteral("film.srt"));
    writeText(path(QStringLiteral("clip.en.srt")), "1\n");
    EXPECT_FALSE(findAssociatedSubtitleFile(makeFile(path(QStringLiteral("clip.mkv")))));
}

TEST_F(ImportTest, SubtitleRecordsFromRememberedSettingsAreReplaced)
{
    auto item = std::make_shared<BatchItem>();
    item->sourcePath = makeFile(path(QStringLiteral("film.mkv")));
    for (const char* type : {"Hard", "Soft", "Hard", "Embedded"}) {
        auto s = std::make_shared<SubtitleObject>();
        s->Type = QLatin1String(type);
        item->EncodeSubtitleObjects.push_back(s);
    }
    writeText(path(QStringLiteral("film.srt")), "1\n");
    prefs().PrefSubsAutoAdding = SubsAutoAddingSoft;
    handleAssociatedSubtitle(item);
    ASSERT_EQ(item->EncodeSubtitleObjects.size(), 2u);
    EXPECT_EQ(item->EncodeSubtitleObjects[0]->Type, QStringLiteral("Embedded"));
    EXPECT_EQ(item->EncodeSubtitleObjects[1]->Type, QStringLiteral("Soft"));
}

// Each item has its own chapter metadata file: importing a file of the
// same name (here the same file again, as clip.mp4 beside clip.mkv would)
// leaves the earlier item's chapters alone.
TEST_F(ImportTest, ChapterMetadataFileOfAnEarlierItemStays)
{
    REQUIRE_TOOL("ffmpeg");
    const QString clip = path(QStringLiteral("chaptered-clip.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    importFiles({clip});
    ASSERT_EQ(BatchItems.count(), 1);
    const QString first = chapterMetadataFilePath(*BatchItems.at(0));
    writeText(first, ";FFMETADATA1\n");
    importFiles({clip});
    ASSERT_EQ(BatchItems.count(), 2);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_NE(chapterMetadataFilePath(*BatchItems.at(1)), first);
}

TEST_F(ImportTest, WithoutFFmpegTheFirstFileComesInThroughMediaInfo)
{
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("mediainfo");
    const QString a = path(QStringLiteral("a.mp4"));
    const QString b = path(QStringLiteral("b.mp4"));
    ASSERT_TRUE(makeMp4(a));
    ASSERT_TRUE(QFile::copy(a, b));
    const QString preset = path(QStringLiteral("p.prf"));
    writeText(preset, "x");
    ffmpegCapabilities().CurrentFFmpegExecutable.reset();
    importFiles({preset, a, b});

    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = lastItem();
    EXPECT_EQ(item->sourcePath->path(), a);
    EXPECT_FALSE(item->destinationPath);
    EXPECT_EQ(item->VideoCodec, QStringLiteral("H264"));
    EXPECT_EQ(item->VideoResolution, QStringLiteral("320X240"));
    EXPECT_EQ(item->VideoSARDAR, QStringLiteral("DAR4:3"));
    EXPECT_EQ(item->VideoFPS, QStringLiteral("25.000 FPS"));
    EXPECT_EQ(item->VideoPixelFormat, QStringLiteral("YUV420"));
    EXPECT_EQ(item->AudioCodec, QStringLiteral("AAC LC"));
    EXPECT_EQ(item->AudioChannels, QStringLiteral("1CHANNEL"));
    EXPECT_EQ(item->AudioSampleRate, QStringLiteral("48.0KHZ"));
    EXPECT_EQ(item->AudioChannelCount, 1);
    EXPECT_FALSE(item->Filesize.isEmpty());
    EXPECT_FALSE(item->PlayTime.isEmpty());
    EXPECT_EQ(item->EncodePresetSubCheckedNumber2, 20);
    EXPECT_EQ(item->EncodeGeneralObject.size(), 1u);
    ASSERT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
    EXPECT_EQ(item->video()->streamID, QString());
    EXPECT_EQ(item->EncodeAudioStreamsObjects.size(), 1u);
    EXPECT_EQ(host.selected, BatchItems.at(0));
    EXPECT_EQ(host.mediaInfoRows, QList<qint64>{0});
    EXPECT_EQ(host.noFFmpegPage, 1);
    // The preset was copied, but there is no presets message and no end steps.
    EXPECT_TRUE(QFileInfo::exists(platform::userDataFolder() + QStringLiteral("/p.prf")));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(RuleCalls::calls.isEmpty());
    EXPECT_EQ(host.waitClosed, 1);
}

namespace {

// The facts of a probe as one comparable text.
QString factsText(const ProbeFacts& f)
{
    return QStringList{f.fileSize,
                       f.creationTime,
                       f.duration,
                       f.totalBitrate,
                       f.videoLine,
                       f.videoStreamNumber,
                       f.videoCodec,
                       f.pixelFormat,
                       f.resolution,
                       f.sarDar,
                       f.videoBitrate,
                       f.frameRate,
                       f.rotate,
                       f.audioStreamList,
                       f.audioCodec,
                       f.sampleRate,
                       f.audioChannels,
                       f.audioBitrate,
                       f.subtitleStreamList,
                       f.subtitleLanguages,
                       f.dataStreamList,
                       f.chapterList,
                       QString::number(f.videoFound),
                       QString::number(f.audioFound)}
        .join(QStringLiteral("|"));
}

// A probe's output without the addresses ffmpeg prints in its messages'
// prefixes ("[mov,mp4 @ 0x55d6...]"), which differ from run to run.
QString withoutAddresses(QString text)
{
    static const QRegularExpression address(QStringLiteral("@ 0x[0-9a-f]+\\]"));
    return text.replace(address, QStringLiteral("@ ADDR]"));
}

// The sources of the comparisons between the probe and grab run apart and
// the one run that does both: clips whose frame lies at 0, 1, 2 and 6
// seconds, a portrait one, an audio-only file, an MP3 with a cover picture
// (a video stream of one attached picture), a Transport Stream (whose
// report a seek would change) and a broken file.
struct GrabSource {
    const char* name;
    QStringList inputs;
    QStringList args;
};

std::vector<GrabSource> grabSources()
{
    const QStringList x264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p")};
    return {
        {"one second.mp4", videoInput() + audioInput(),
         x264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}},
        {"two seconds.mkv", videoInput(QStringLiteral("320x240"), QStringLiteral("2")), x264},
        {"three seconds.mp4",
         videoInput(QStringLiteral("160x120"), QStringLiteral("3")) + audioInput(QStringLiteral("3")),
         x264 + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}},
        {"twelve seconds.ts",
         videoInput(QStringLiteral("160x120"), QStringLiteral("12")) + audioInput(QStringLiteral("12")),
         {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-c:a"), QStringLiteral("mp2")}},
        {"portrait.webm", videoInput(QStringLiteral("120x160"), QStringLiteral("3")), {}},
        {"tone.wav", audioInput(), {}},
        {"cover.mp3",
         audioInput(QStringLiteral("3")) + videoInput(QStringLiteral("160x120"), QStringLiteral("0.04")),
         {QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
          QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
          QStringLiteral("-disposition:v"), QStringLiteral("attached_pic")}},
    };
}

// The frame the grab alone makes at `seek` seconds (null when none).
Picture grabApart(const QString& tool, const QString& source, qint64 seek)
{
    const std::unique_ptr<QTemporaryFile> frame = newThumbnailWorkFile(platform::userDataFolder());
    if (!frame)
        return {};
    platform::runToEnd(tool, thumbnailArguments(seek, source, frame->fileName()), ffmpeg::ThumbnailTimeoutMs);
    return readThumbnailFile(frame->fileName());
}

} // namespace

// The probe's run also grabbing the frame: for every kind of source its
// report reads as the probe's own (the same text up to the probe's closing
// complaint, the same facts) and its picture is the one the grab alone
// makes at the same place, for the place the duration gives and for others.
TEST_F(ImportTest, TheProbesRunGivesTheProbesReportAndTheGrabsFrame)
{
    REQUIRE_TOOL("ffmpeg");
    const QString tool = ffmpegTool();
    QStringList sources;
    for (const GrabSource& source : grabSources()) {
        sources << path(QString::fromLatin1(source.name));
        ASSERT_TRUE(makeClip(sources.last(), source.inputs, source.args)) << source.name;
    }
    const QString broken = path(QStringLiteral("broken.mp4"));
    {
        QFile whole(sources.first());
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        writeText(broken, whole.read(4000));
    }
    sources << broken;
    const QString work = platform::userDataFolder();

    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        const QStringList probeArgs = argumentsToProbe(source);
        const ProbeOutcome alone = runProbe(tool, probeArgs, source);
        const ProbeFacts facts = ReadProbeFacts(alone.text, QFileInfo(source).size());
        const qint64 duration = timeTextWholeSeconds(facts.duration);
        const qint64 place = thumbnailSeekPosition(duration);
        for (const qint64 seek : {place, qint64(0), qint64(2), qint64(6)}) {
            SCOPED_TRACE(seek);
            const std::unique_ptr<QTemporaryFile> frame = newThumbnailWorkFile(work);
            ASSERT_TRUE(frame);
            const platform::RunResult run = platform::runToEnd(
                tool, probeAndThumbnailArguments(probeArgs, seek, source, frame->fileName()), ffmpeg::ProbeTimeoutMs);
            const std::optional<ProbeOutcome> both = readProbeOfGrabRun(run.output, source);
            if (source == broken) {
                // No report: the import runs the probe alone.
                EXPECT_FALSE(both);
                EXPECT_FALSE(facts.accepted());
                continue;
            }
            ASSERT_TRUE(both);
            EXPECT_EQ(both->wrongFileName, alone.wrongFileName);
            EXPECT_TRUE(withoutAddresses(alone.text).startsWith(withoutAddresses(both->text)));
            EXPECT_EQ(withoutAddresses(alone.text).mid(withoutAddresses(both->text).size()).trimmed(),
                      QStringLiteral("At least one output file must be specified"));
            EXPECT_EQ(factsText(ReadProbeFacts(both->text, QFileInfo(source).size())), factsText(facts));

            const Picture grabbed = readThumbnailFile(frame->fileName());
            const Picture apart = grabApart(tool, source, seek);
            EXPECT_EQ(grabbed.isNull(), apart.isNull());
            EXPECT_TRUE(grabbed == apart);
        }
    }
}

// Whatever the import guessed of each file from the one before (the frame's
// place, whether it has video), the items are those the probe and the grab
// run apart give: the same facts, the same picture, the program's icon
// where there is no frame, a refused file refused; in file order, at one
// file at a time and at several.
TEST_F(ImportTest, ItemsAreTheSameWhateverTheImportGuessedOfThem)
{
    REQUIRE_TOOL("ffmpeg");
    const QString tool = ffmpegTool();
    std::map<QString, QString> made;
    for (const GrabSource& source : grabSources()) {
        made[QString::fromLatin1(source.name)] = path(QString::fromLatin1(source.name));
        ASSERT_TRUE(makeClip(made[QString::fromLatin1(source.name)], source.inputs, source.args)) << source.name;
    }
    const QString broken = path(QStringLiteral("broken.mp4"));
    {
        QFile whole(made["one second.mp4"]);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        writeText(broken, whole.read(4000));
    }
    const QString again = path(QStringLiteral("three seconds again.mp4"));
    ASSERT_TRUE(QFile::copy(made["three seconds.mp4"], again));
    // Guessed wrong, right, wrong, a file without video, one after it, a
    // frame in the middle of a longer file, a portrait one, a refused one.
    const QStringList files{made["three seconds.mp4"], again,
                            made["one second.mp4"],    made["tone.wav"],
                            made["cover.mp3"],         made["twelve seconds.ts"],
                            made["two seconds.mkv"],   broken,
                            made["portrait.webm"]};
    // The thumbnail each should have: present, or the icon.
    const std::vector<bool> framed{true, true, true, false, false, true, true, true};

    for (const int workers : {1, 0}) {
        SCOPED_TRACE(workers);
        initialiseModuleState();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(tool);
        useNoPreset();
        host.messages.clear();
        setImportParallelismForTesting(workers);
        importFiles(files);
        setImportParallelismForTesting(0);

        ASSERT_EQ(BatchItems.count(), 8) << host.messages.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(host.messages, QStringList{notAMediaFileMessage(QStringLiteral("broken.mp4"))});
        qint64 row = 0;
        for (const QString& file : files) {
            if (file == broken)
                continue;
            SCOPED_TRACE(file.toStdString());
            const BatchItemPtr item = BatchItems.at(row);
            ASSERT_EQ(item->sourcePath->path(), file);
            const ProbeFacts facts =
                ReadProbeFacts(runProbe(tool, argumentsToProbe(file), file).text, QFileInfo(file).size());
            EXPECT_EQ(item->PlayTime, facts.duration);
            EXPECT_EQ(item->VideoResolution, facts.resolution.toUpper());
            EXPECT_EQ(item->EncodeVideoStreamsObjects.size(), facts.videoLine.isEmpty() ? 0u : 1u);
            EXPECT_EQ(item->EncodeAudioStreamsObjects.size(),
                      size_t(facts.audioStreamList.count(QStringLiteral("\r\n"))));
            const Picture apart = grabApart(tool, file, thumbnailSeekPosition(timeTextWholeSeconds(facts.duration)));
            EXPECT_EQ(!apart.isNull(), framed[size_t(row)]);
            EXPECT_TRUE(item->screenshot == (apart.isNull() ? aboutIconPicture() : apart));
            ++row;
        }
        EXPECT_TRUE(thumbnailFilesLeft().isEmpty()) << thumbnailFilesLeft().join(QLatin1Char(' ')).toStdString();
    }
}

// The program's state put back to its first values (as a test starts from)
// ends the import under way: it adds nothing afterwards, and the next
// import runs to its end.
TEST_F(ImportTest, AFreshStateEndsTheImportUnderWayAndTheNextOneRuns)
{
    REQUIRE_TOOL("ffmpeg");
    const QString early = path(QStringLiteral("early.mp4"));
    const QString late = path(QStringLiteral("late.mp4"));
    ASSERT_TRUE(makeMp4(early));
    ASSERT_TRUE(QFile::copy(early, late));
    ImportFilesToBatch(std::vector<File>{makeFile(early)});
    ASSERT_TRUE(importIsRunning());
    initialiseModuleState();
    EXPECT_FALSE(importIsRunning());
    // The ended import's probe would have made its item by now.
    EXPECT_FALSE(runEventsUntil([] { return !BatchItems.isEmpty(); }, 2000));
    // What the fixture set up, the first values put back too.
    setImportHost(&host);
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegTool());
    useNoPreset();
    importFiles({late});
    ASSERT_EQ(BatchItems.count(), 1);
    EXPECT_EQ(BatchItems.at(0)->sourcePath->name(), QStringLiteral("late.mp4"));
}
