// Choices made in the advanced settings window reach the ffmpeg line and
// the encoded file: the x264 and x265 panels and the HDR block run on a
// generated clip and are read back with ffprobe; the DASH page's list runs
// its representations and refuses cells that are not a size or a bitrate.

#include "advanced_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "controls/canvas.h"
#include "engine/dash_manifest.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/start_support.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QScopeGuard>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The fixture gives a test one batch item in a temporary folder, selected in the batch list, with
// its output folder beside the clip. Tests change the item through the settings window, call
// line() or startAndWait() to get the encode line into item->plan, run that line and read the
// result back with videoStream().
class AdvancedRunTest : public AdvancedWindowTest {
protected:
    // The order matters: the folder must be valid before paths are taken from it, and the item
    // must be in the list before index 0 is selected.
    void SetUp() override
    {
        AdvancedWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        // This sets just the path. Tests that encode create the file with makeTestClip(); the HDR
        // and tone mapping tests work on the item without it.
        clip = dir.filePath(QStringLiteral("clip.mov"));
        // The batch list is global, so entries left by an earlier test would otherwise push this
        // item off index 0, which line() and the start calls use.
        BatchItems.clear();
        item = makeItem(clip, dir.filePath(QStringLiteral("out")));
        BatchItems.append(item);
        batchListView().SelectedBatchIndex = 0;
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    }

    // The built line of the item (the window's choices stored into it).
    QString line()
    {
        // A failed build is recorded as a test failure but does not stop here, so the caller still
        // gets whatever text the plan holds.
        EXPECT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0)));
        return item->plan.encodeLine;
    }

    // Returns the first video stream that ffprobe reports for the file. With none it returns an
    // empty object, whose fields read as empty strings and 0, so the caller's comparisons fail
    // instead of crashing.
    QJsonObject videoStream(const QString& path)
    {
        for (const auto& s : streamsOf(path))
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
                return s.toObject();
        return {};
    }

    // The folder and all that the tests write in it are deleted when the fixture is destroyed.
    QTemporaryDir dir;
    QString clip;
};

} // namespace

TEST_F(AdvancedRunTest, X264ProfileLevelDeblockingAndChromaOffsetReachTheFile)
{
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(clip));
    WindowAdvancedSettings& w = loaded();
    Containerx264& x264 = *w.X264Panel;
    x264.Videox264Profile->setSelectedRowIndex(5); // "High422"
    // Picking the profile row changes the pixel format at once, before any line is built: High422
    // brings YUV422p with it.
    EXPECT_EQ(video().PixelFormat, QStringLiteral("YUV422p"));
    x264.Videox264Level->setString(QStringLiteral("4.1"));
    // Alpha and beta get different values on purpose: rows 7 and 6 mean 1 and 0, so the line must
    // say 1:0, and swapped fields would give 0:1.
    x264.Videox264DeblockAlpha->setSelectedRowIndex(7); // "1"
    x264.Videox264DeblockBeta->setSelectedRowIndex(6);  // "0"
    // The control's value is 12 above the offset: 10 becomes 10 - 12 = -2 in the x264 parameters.
    x264.Convert_Advancedchromaoffset->setValue(10);    // shown -2
    const QString built = line();
    // Each piece is looked for on its own, so the order of the options is free. The level loses
    // its dot on the way: "4.1" is written as 41.
    for (const char* piece :
         {" -profile:v high422", " -level:v 41", " -deblock:v 1:0", " -x264-params:v chroma_qp_offset=-2"})
        EXPECT_TRUE(built.contains(QLatin1String(piece))) << piece << " in " << built.toStdString();
    QString log;
    // On failure the last 1500 characters of the log are printed, as ffmpeg reports its fatal
    // error near the end.
    ASSERT_EQ(runLine(built, &log), 0) << log.right(1500).toStdString();
    const QJsonObject stream = videoStream(item->outputFile->path());
    // ffprobe names the profile in its own spelling, so high422 on the line is read back as "High
    // 4:2:2", while the level comes back as the integer 41.
    EXPECT_EQ(stream.value(QStringLiteral("profile")).toString(), QStringLiteral("High 4:2:2"));
    EXPECT_EQ(stream.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv422p"));
    EXPECT_EQ(stream.value(QStringLiteral("level")).toInt(), 41);
}

TEST_F(AdvancedRunTest, X265Main10ReachesTheFile)
{
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(clip));
    // The codec is set before the window is loaded, so the window opens on an H265 item.
    video().codec = QStringLiteral("H265");
    WindowAdvancedSettings& w = loaded();
    w.X265Panel->Videox265Profile->setSelectedRowIndex(7); // "Main10"
    // The option stores the row index itself, not the profile's name; the name main10 first
    // appears when the line is built.
    EXPECT_EQ(advanced().EncodeOption_265Profile, 7);
    EXPECT_EQ(video().PixelFormat, QStringLiteral("YUV420p10le"));
    const QString built = line();
    EXPECT_TRUE(built.contains(QLatin1String(" -profile:v main10"))) << built.toStdString();
    QString log;
    ASSERT_EQ(runLine(built, &log), 0) << log.right(1500).toStdString();
    const QJsonObject stream = videoStream(item->outputFile->path());
    EXPECT_EQ(stream.value(QStringLiteral("profile")).toString(), QStringLiteral("Main 10"));
    EXPECT_EQ(stream.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p10le"));
}

TEST_F(AdvancedRunTest, HdrBlockStoresItsNumbersAndAsksBeforeDolbyVision)
{
    WindowAdvancedSettings& w = loaded();
    Containerx265& p = *w.X265Panel;
    p.VideoX265MasterDisplay->setValue(true);
    p.VideoX265MaxCLL->setValue(true);
    p.VideoX265MasterPreset->setSelectedRowIndex(1); // "Rec.709"
    // Held as a reference, so the checks further down see the values as later clicks change them.
    const AdvancedObject& a = advanced();
    // This copies the numbers in pairs, red, green, blue and white point, then the highest and
    // lowest luminance. The expected array must keep the same order, as the two are matched by
    // index.
    const double stored[] = {a.EncodeOption_265MasterRX,  a.EncodeOption_265MasterRY,  a.EncodeOption_265MasterGX,
                             a.EncodeOption_265MasterGY,  a.EncodeOption_265MasterBX,  a.EncodeOption_265MasterBY,
                             a.EncodeOption_265MasterWPX, a.EncodeOption_265MasterWPY, a.EncodeOption_265MasterLMax,
                             a.EncodeOption_265MasterLMin};
    // These are the Rec.709 primaries with the D65 white point. The comparison is exact, so a
    // value rounded or rescaled on its way from the field to the option would fail.
    const double expected[] = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329, 1000, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(stored[i], expected[i]) << i;
    EXPECT_TRUE(a.EncodeOption_265MasterDisplay);
    EXPECT_TRUE(a.EncodeOption_265MaxCLL);

    // Unticking disables the fields and greys their labels; the presets
    // stay usable and the numbers stay.
    p.VideoX265MasterDisplay->setValue(false);
    p.VideoX265MaxCLL->setValue(false);
    for (TextField* field : p.masteringFields())
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    EXPECT_FALSE(p.VideoX265MaxCLLValue->isEnabled());
    for (QLabel* label : {p.X265MasterRedLabel, p.X265MasterGreenLabel, p.X265MasterBlueLabel,
                          p.X265MasterWhitePointLabel, p.X265MasterLuminanceLabel, p.X265MaxCLLLabel})
        EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0))
            << label->objectName().toStdString();
    EXPECT_TRUE(p.VideoX265MasterPreset->isEnabled());
    // The preset's red x is still stored although its field is disabled, so ticking the box again
    // need not start from empty numbers.
    EXPECT_EQ(a.EncodeOption_265MasterRX, 0.64);
    // An emptied field shows "-" when left and stores 0.
    p.VideoX265MaxFALLvalue->setText(QString());
    loseFocus(p.VideoX265MaxFALLvalue);
    EXPECT_EQ(p.VideoX265MaxFALLvalue->text(), QStringLiteral("-"));
    EXPECT_EQ(a.EncodeOption_265MaxFALLValue, 0);

    // Dolby Vision with constant quality on: asked once; "Disable CRF".
    video().CRF = 20;
    // The answer is the index of the button to press and must be set before the row changes,
    // because the question is asked inside that call.
    answer = 0;
    p.VideoX265DolbyVisionProfile->setSelectedRowIndex(1); // "5.0"
    // Comparing the whole list also proves that a single question was asked.
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Dolby Vision encoding does not work when Constant Rate Factor "
                                         "is enabled.")});
    EXPECT_EQ(questionButtons.value(0), QStringLiteral("Disable CRF"));
    // -1 means constant quality is off. The same answer also moves the bitrate preset to 5, so the
    // item has a rate setting to replace it.
    EXPECT_EQ(video().CRF, -1);
    EXPECT_EQ(video().bitratePreset, 5);
    EXPECT_EQ(a.EncodeOption_265DolbyVisionProfile, 1);
    // With constant quality off no question.
    p.VideoX265DolbyVisionProfile->setSelectedRowIndex(2);
    // The list was not cleared, so a size of 1 is still the earlier question.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(a.EncodeOption_265DolbyVisionProfile, 2);
    // "8.2", then Cancel: back on "Disabled", nothing stored, CRF kept.
    video().CRF = 20;
    // The accepted question left 5 here. Starting from 0 makes it visible if Cancel changed the
    // preset as well.
    video().bitratePreset = 0;
    // The questions are cleared after this step, so the count of 1 below belongs to the change to
    // row 3.
    p.VideoX265DolbyVisionProfile->setSelectedRowIndex(0);
    questions.clear();
    answer = 1;
    p.VideoX265DolbyVisionProfile->setSelectedRowIndex(3);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(p.VideoX265DolbyVisionProfile->selectedText(), QStringLiteral("Disabled"));
    EXPECT_EQ(a.EncodeOption_265DolbyVisionProfile, 0);
    EXPECT_EQ(video().CRF, 20);
    EXPECT_EQ(video().bitratePreset, 0);
}

TEST_F(AdvancedRunTest, ToneMappingFileAndTransferCharacteristicsReachTheX265Parameters)
{
    video().codec = QStringLiteral("H265");
    WindowAdvancedSettings& w = loaded();
    Containerx265& p = *w.X265Panel;
    // A file whose name holds the parameters' separator stays one value.
    const QString file = dir.filePath(QStringLiteral("t.json:crf=51"));
    // The list stands for what the user picks in the chooser, so it is filled before the click; an
    // empty list acts as Cancel.
    chosenFiles = {file};
    p.ToneMappingFileButton->click();
    EXPECT_EQ(chooserTitles, QStringList{QStringLiteral("Select tone mapping information json file.")});
    EXPECT_EQ(p.VideoX265dhdr10InfoFile->text(), QStringLiteral("t.json:crf=51"));
    // The field and the display option keep the bare file name as it is on disk. Escaping belongs
    // to the built line.
    EXPECT_EQ(advanced().EncodeOption_265ToneMappingFiledisplay, QStringLiteral("t.json:crf=51"));
    ASSERT_TRUE(advanced().EncodeOption_265ToneMappingFile);
    QString built = line();
    // ffmpeg splits x265 parameters at colons. Without the backslash, t.json:crf=51 would end the
    // file name at t.json and add crf=51 as a parameter of its own.
    EXPECT_TRUE(built.contains(QStringLiteral("dhdr10-info=") + QDir::toNativeSeparators(dir.path())
                               + QStringLiteral("/t.json\\:crf=51")))
        << built.toStdString();
    // This also catches an unescaped second copy of the name elsewhere in the line.
    EXPECT_FALSE(built.contains(QLatin1String("t.json:crf=51"))) << built.toStdString();
    // Cancelling the chooser keeps the file.
    chosenFiles.clear();
    p.ToneMappingFileButton->click();
    EXPECT_EQ(p.VideoX265dhdr10InfoFile->text(), QStringLiteral("t.json:crf=51"));

    struct Case {
        const char* row;
        const char* entry;
    };
    // The numbers are the standard transfer characteristics codes, not row positions: SMPTE2084 is
    // 16 and ARIB-STD-B67 is 18. Rows are therefore found by their text.
    for (const Case& c : {Case{"Undef", "atc-sei=2"}, Case{"BT709", "atc-sei=1"}, Case{"SMPTE170m", "atc-sei=6"},
                          Case{"BT470m", "atc-sei=4"}, Case{"BT470bg", "atc-sei=5"}, Case{"SMPTE2084", "atc-sei=16"},
                          Case{"ARIB-STD-B67", "atc-sei=18"}}) {
        p.VideoX265atcsei->setSelectedRowIndex(p.VideoX265atcsei->indexOfRow(QString::fromLatin1(c.row)));
        // The line must be built again after the row changes, since the plan still holds the text
        // of the previous case.
        built = line();
        EXPECT_TRUE(built.contains(QLatin1String(c.entry))) << c.row << " in " << built.toStdString();
    }
    // Neither row may leave even an empty entry, so the check is for the bare name without a
    // value.
    for (const char* none : {"Disabled", "Auto"}) {
        p.VideoX265atcsei->setSelectedRowIndex(p.VideoX265atcsei->indexOfRow(QString::fromLatin1(none)));
        EXPECT_FALSE(line().contains(QLatin1String("atc-sei"))) << none;
    }
}

// A WebM presentation and a typed segment duration: the renditions carry
// cues at the duration, the engine's packaging run writes each manifest.
TEST_F(AdvancedRunTest, DashManifestsOfWebmAndOfATypedSegmentDuration)
{
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(clip, 2.0));
    FakeCmdlineHost cmdline;
    // The start reads the window's DASH list, as the main window's host does.
    cmdline.dashList = [] { return WindowAdvancedSettings::existing()->Convert_DashListbox->representations(); };
    setCmdlineHost(&cmdline);
    // The host is a local object. The guard is declared after it and so runs first, clearing the
    // global pointer before the host is destroyed, also when an ASSERT leaves the test early.
    const auto restoreHost = qScopeGuard([] { setCmdlineHost(nullptr); });
    struct Case {
        const char* preset;
        const char* videoCodec;
        const char* audioCodec;
        const char* segment;
    };
    // The first case leaves the segment duration on "Default", the second types "1"; container and
    // codecs change along with it.
    for (const Case& c :
         {Case{"WEBM Container [.webm]", "VP9", "OPUS", "Default"}, Case{"MP4 Container [.mp4]", "H264", "AAC", "1"}}) {
        SCOPED_TRACE(c.preset);
        const BuiltinPreset* preset = findBuiltinPreset(QLatin1String(c.preset));
        ASSERT_NE(preset, nullptr);
        // Both rounds start the same item, so the status left by the previous start is reset.
        item->status = StatusIdle;
        item->EncodeContainer = preset->format;
        item->EncodeFileExtension = preset->content.extension;
        video().codec = QLatin1String(c.videoCodec);
        item->EncodeAudioStreamsObjects.at(0)->codec = QLatin1String(c.audioCodec);
        // The renditions are the input of the packaging run below, so they have to survive until
        // then; the loop deletes them itself at the end.
        advanced().EncodeOption_DashRemoveFiles = false;
        WindowAdvancedSettings& w = loaded();
        w.VideoDashEnable->setValue(true);
        w.VideoDashMinTime->setText(QLatin1String(c.segment));
        EXPECT_EQ(advanced().EncodeOption_DashMinTime, QLatin1String(c.segment));
        // The two smallest renditions suffice.
        DashList& list = *w.Convert_DashListbox;
        // Rows go from largest to smallest, so removing row 0 until two remain leaves 320x180 and
        // 160x90. A list that is already down to two is left alone.
        while (list.rowCount() > 2) {
            list.selectRow(0);
            // The button's handler is called directly and removes the selected row, which is why
            // row 0 is selected again before each call.
            w.DashRemoveButton->onMouseUp(1, 1);
        }
        ASSERT_TRUE(startAndWait(BatchItems.at(0))) << cmdline.messages.join(' ').toStdString();
        QString log;
        ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
        const QStringList outputs = item->plan.dashOutputFiles;
        // Two video renditions and the audio.
        ASSERT_EQ(outputs.size(), 3);
        const QString manifest = engine::dashManifestPath(*item);
        // Any manifest already there is deleted first, so the file found afterwards must come from
        // this packaging run.
        QFile::remove(manifest);
        ASSERT_EQ(runTool(ffmpegPath(), engine::dashPackagingArguments(*item, outputs, manifest), &log), 0)
            << log.right(1500).toStdString() << "\n"
            << item->plan.encodeLine.toStdString();
        EXPECT_TRUE(QFileInfo::exists(manifest));
        for (const QString& file : outputs)
            QFile::remove(file);
    }
}

TEST_F(AdvancedRunTest, DashRepresentationsRunAndHostileCellsAreRefusedAtStart)
{
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(makeTestClip(clip));
    FakeCmdlineHost cmdline;
    // The start reads the window's DASH list, as the main window's host does.
    cmdline.dashList = [] { return WindowAdvancedSettings::existing()->Convert_DashListbox->representations(); };
    setCmdlineHost(&cmdline);
    const auto restoreHost = qScopeGuard([] { setCmdlineHost(nullptr); });
    QStringList& startMessages = cmdline.messages;
    // An MP4 item (the source's facts as makeItem gives them).
    const BuiltinPreset* mp4 = findBuiltinPreset(QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_NE(mp4, nullptr);
    item->EncodeContainer = mp4->format;
    item->EncodeFileExtension = mp4->content.extension;
    advanced().EncodeOption_DashRemoveFiles = false;
    // Constant quality is switched on before the window loads, so the -1 checked below shows that
    // ticking DASH turned it off.
    video().CRF = 23;
    WindowAdvancedSettings& w = loaded();
    w.VideoDashEnable->setValue(true);
    EXPECT_EQ(video().CRF, -1);
    EXPECT_EQ(advanced().EncodeOption_GOPSize, QStringLiteral("150"));

    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    QString log;
    ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
    const QStringList outputs = item->plan.dashOutputFiles;
    ASSERT_EQ(outputs.size(), 5); // four sizes and the audio
    QStringList sizes;
    // The four video files come first, in the order of the list, and the audio is last at index 4,
    // so the loop stops before it.
    for (int i = 0; i < 4; ++i) {
        const QJsonObject stream = videoStream(outputs[i]);
        sizes << QStringLiteral("%1x%2")
                     .arg(stream.value(QStringLiteral("width")).toInt())
                     .arg(stream.value(QStringLiteral("height")).toInt());
    }
    EXPECT_EQ(sizes,
              (QStringList{QStringLiteral("1280x720"), QStringLiteral("640x360"), QStringLiteral("320x180"),
                           QStringLiteral("160x90")}));
    // The engine's packaging run over those files writes the manifest.
    const QString manifest = engine::dashManifestPath(*item);
    EXPECT_TRUE(manifest.endsWith(QLatin1String("_manifest.mpd")));
    ASSERT_EQ(runTool(ffmpegPath(), engine::dashPackagingArguments(*item, outputs, manifest), &log), 0)
        << log.right(1500).toStdString();
    EXPECT_TRUE(QFileInfo::exists(manifest));
    // A start that succeeds reports nothing, which makes a single message below a clear sign of a
    // refusal.
    EXPECT_TRUE(startMessages.isEmpty());

    // The added row keeps its blank and is taken.
    item->status = StatusIdle;
    // This covers the start alone: the line with the added row is built but not run.
    w.DashAddButton->onMouseUp(1, 1);
    EXPECT_TRUE(startAndWait(BatchItems.at(0)));

    // Cells that are no size, and an emptied list, are refused with a
    // message; nothing is written outside the output folder.
    DashList& list = *w.Convert_DashListbox;
    // The first cell begins with a valid size, so looking at its start alone would let the extra
    // option through to the ffmpeg line. The second would lead two folders up if it became part of
    // a file name.
    for (const char* cell : {"640x360 -y x.mkv", "../../x"}) {
        item->status = StatusIdle;
        startMessages.clear();
        // Both texts go into the same cell, the second replacing the first, so each refusal has
        // one cause.
        list.setCellText(1, 1, QString::fromLatin1(cell));
        EXPECT_FALSE(startAndWait(BatchItems.at(0))) << cell;
        EXPECT_EQ(startMessages.size(), 1) << cell;
        // A refused item stays idle and can be started again once the cell is corrected.
        EXPECT_EQ(item->status, StatusIdle);
    }
    // Removing the rows also removes the bad cell, so the refusal that follows is due to the empty
    // list.
    while (list.rowCount() > 0) {
        list.selectRow(0);
        w.DashRemoveButton->onMouseUp(1, 1);
    }
    startMessages.clear();
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    EXPECT_EQ(startMessages.size(), 1);
    QStringList outside;
    // next() in the body moves the iterator on, so the loop header has no step of its own.
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // The source clip is the one file expected outside the output folder; the renditions and
        // the manifest belong under "out".
        if (!path.startsWith(dir.filePath(QStringLiteral("out"))) && path != clip)
            outside << path;
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char(' ')).toStdString();
}
