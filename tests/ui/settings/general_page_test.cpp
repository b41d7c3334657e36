// The General page: what each control stores into its item, the target
// size presets and the pass choice against constant quality, the keys and
// focus rules of the size fields, and a run with the muxer options.

#include "settings_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "controls/gui_helpers.h"
#include "records/general_record.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QJsonObject>
#include <QTimer>
#include <QtEndian>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class GeneralPageTest : public SettingsFixture {
protected:
    WindowSettings& page()
    {
        WindowSettings& window = WindowSettings::instance();
        LoadGeneralOptions(selectedItem());
        return window;
    }
    GeneralObject& general() { return *item()->general(); }
};

// The top-level boxes of an MP4 or MOV file, in order.
QStringList topLevelBoxes(const QString& path)
{
    QFile file(path);
    QStringList boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray data = file.readAll();
    qsizetype at = 0;
    while (at + 8 <= data.size()) {
        quint64 size = qFromBigEndian<quint32>(data.constData() + at);
        boxes << QString::fromLatin1(data.mid(at + 4, 4));
        if (size == 1 && at + 16 <= data.size())
            size = qFromBigEndian<quint64>(data.constData() + at + 8);
        if (size < 8)
            break;
        at += qsizetype(size);
    }
    return boxes;
}

bool holdsInOrder(const QStringList& args, const QStringList& piece)
{
    for (qsizetype i = 0; i + piece.size() <= args.size(); ++i)
        if (args.mid(i, piece.size()) == piece)
            return true;
    return false;
}

} // namespace

// Each control of the page stores its value into its own field, at once
// and as it stands; nothing is stored while a loader fills the page.
TEST_F(GeneralPageTest, EachControlStoresItsField)
{
    addItem();
    WindowSettings& w = page();
    struct Box {
        CheckBox* box;
        bool GeneralObject::*field;
    };
    const Box boxes[] = {
        {w.Convert_AllwayAllStream, &GeneralObject::EncodeOption_AllwayAllStream},
        {w.Convert_CopyAllDataStreams, &GeneralObject::EncodeOption_CopyAllDataStreams},
        {w.Convert_FinishShortestStream, &GeneralObject::EncodeOption_FinishShortestStream},
        {w.Convert_ForceKeyFramesChapter, &GeneralObject::EncodeOption_ForceKeyFramesChapter},
        {w.Convert_WriteMoovAtom, &GeneralObject::EncodeOption_WriteMoovAtom},
        {w.Convert_WriteSeparateMoov, &GeneralObject::EncodeOption_WriteSeparateMoov},
        {w.Convert_AddRTP, &GeneralObject::EncodeOption_AddRTP},
        {w.Convert_ForceQTCompatibility, &GeneralObject::EncodeOption_ForceQTCompatible},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.box->objectName().toStdString());
        b.box->click();
        EXPECT_TRUE(general().*b.field);
        LoadingSettings = true;
        b.box->click();
        EXPECT_TRUE(general().*b.field);
        LoadingSettings = false;
        b.box->click();
        b.box->click();
        EXPECT_FALSE(general().*b.field);
    }
    struct Field {
        TextField* field;
        QString GeneralObject::*stored;
    };
    const Field fields[] = {
        {w.VideoFOURCC, &GeneralObject::EncodeOption_FOURCC},
        {w.VideoBrand, &GeneralObject::EncodeOption_Brand},
        {w.VideoFileSize, &GeneralObject::EncodeOption_TargetFileSize},
        {w.VideoMaxMuxingQueueSize, &GeneralObject::EncodeOptionMaxMuxingQueueSize},
        {w.VideoUserDecodeOptions, &GeneralObject::EncodeOption_Customdecodeoptions},
        {w.VideoUserencodeOptions, &GeneralObject::EncodeOption_CustomEncodeoptions},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.field->objectName().toStdString());
        f.field->setText(QStringLiteral("  -x \"a b\" "));
        EXPECT_EQ(general().*f.stored, QStringLiteral("  -x \"a b\" "));
    }

    w.VideoTargetsType->setString(QStringLiteral("PAL-DVD"));
    EXPECT_EQ(general().EncodeOption_TargetType, QStringLiteral("PAL-DVD"));
    w.VideoTargetsType->setSelectedRowIndex(0);
    EXPECT_EQ(general().EncodeOption_TargetType, QStringLiteral("Disable"));
    w.Convert_SetEncodeandTagedDate->setSelectedRowIndex(2);
    EXPECT_EQ(general().EncodeOption_AlwaysSetEncodeandTagDate, 2);

    // The extension goes to the item, not to its general options.
    w.Convert_FileExtension->addRows({QStringLiteral(".mov"), QStringLiteral(".mp4")});
    const GeneralObject before = general();
    w.Convert_FileExtension->setSelectedRowIndex(1);
    EXPECT_EQ(item()->EncodeFileExtension, QStringLiteral(".mp4"));
    EXPECT_EQ(general().EncodeOption_FOURCC, before.EncodeOption_FOURCC);

    // The code popups write their fields, "Manual" empties them.
    w.VideofourccSelector->setSelectedRowIndex(w.VideofourccSelector->indexOfRow(QStringLiteral("hvc1")));
    EXPECT_EQ(general().EncodeOption_FOURCC, QStringLiteral("hvc1"));
    w.VideofourccSelector->setSelectedRowIndex(1);
    EXPECT_EQ(w.VideoFOURCC->text(), QString());
    EXPECT_EQ(general().EncodeOption_FOURCC, QString());
    w.VideobrandSelector->setSelectedRowIndex(2);
    EXPECT_EQ(general().EncodeOption_Brand, QStringLiteral("MP42 (MP4 v2 ISO 14496-14)"));
}

// The size presets and the pass choice, one case per row: what the field
// and the item hold afterwards and which notices or questions came.
TEST_F(GeneralPageTest, TargetSizeAndPassesAgainstConstantQuality)
{
    struct Case {
        const char* what;
        const char* filesize; // the source's size text
        qint64 crf;           // the item's stored CRF before
        std::function<void(WindowSettings&)> act;
        const char* field; // VideoFileSize afterwards
        qint64 crfAfter;
        qint64 qvideoAfter;
        int notices;
        int questionsAsked;
        qint64 passes;
        int passRow;
    };
    const auto preset = [](int row) {
        return [row](WindowSettings& w) { w.VideoFileSizePresets->setSelectedRowIndex(row); };
    };
    const auto passes = [](int row) {
        return [row](WindowSettings& w) { w.Convert_XPassEncodig->setSelectedRowIndex(row); };
    };
    const Case cases[] = {
        {"DVD, constant quality off", "10 MB", -1, preset(4), "4700", -1, -1, 0, 0, 0, 0},
        {"same as original in MB", "734.52 MB", -1, preset(2), "734.52", -1, -1, 0, 0, 0, 0},
        {"same as original in GB", "1.50 GB", -1, preset(2), "1536", -1, -1, 0, 0, 0, 0},
        {"same as original without a size", "", -1, preset(2), "0", -1, -1, 0, 0, 0, 0},
        {"CD with CRF 23, then DVD", "10 MB", 23,
         [](WindowSettings& w) {
             w.VideoFileSizePresets->setSelectedRowIndex(3);
             w.VideoFileSizePresets->setSelectedRowIndex(4);
         },
         "4700", -1, -1, 1, 0, 0, 0},
        {"Disable with CRF 23", "10 MB", 23, preset(0), "", 23, 5, 0, 0, 0, 0},
        {"CD for an item without a video stream", "10 MB", -2, preset(3), "700", -2, -2, 0, 0, 0, 0},
        {"two passes, confirmed", "10 MB", 23, passes(1), "", -1, 5, 0, 1, 1, 1},
        {"three passes without CRF", "10 MB", -1, passes(2), "", -1, 5, 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetAll();
        messages.clear();
        questions.clear();
        BatchItemPtr it = addItem();
        it->Filesize = QString::fromLatin1(c.filesize);
        it->video()->CRF = c.crf;
        it->video()->QVideo = c.crf >= 0 ? 5 : -1;
        const bool audioOnly = c.crf == -2;
        if (audioOnly)
            it->EncodeVideoStreamsObjects.clear();
        answer = 0;
        WindowSettings& w = page();
        c.act(w);
        EXPECT_EQ(w.VideoFileSize->text(), QString::fromLatin1(c.field));
        EXPECT_EQ(general().EncodeOption_TargetFileSize, QString::fromLatin1(c.field));
        if (!audioOnly) {
            EXPECT_EQ(it->video()->CRF, c.crfAfter);
        }
        if (c.notices > 0) {
            EXPECT_EQ(it->video()->QVideo, c.qvideoAfter);
        }
        EXPECT_EQ(messages.count(QStringLiteral("Constant Quality (CRF) is now disabled.")), c.notices);
        EXPECT_EQ(questions.size(), c.questionsAsked);
        EXPECT_EQ(general().EncodeOption_XPassEncoding, c.passes);
        EXPECT_EQ(w.Convert_XPassEncodig->selectedRowIndex(), c.passRow);
    }
    ASSERT_FALSE(questionButtons.isEmpty());
    EXPECT_EQ(questionButtons.first(), QStringLiteral("Disable CRF and use 2 pass encoding"));
}

// "Disable CRF and use 2 pass encoding" leaves a bitrate behind: the
// item's estimate (the "Medium Quality" preset row) when it had none of
// its own, its own bitrate otherwise.
TEST_F(GeneralPageTest, ConfirmedPassesFillABitrate)
{
    struct Case {
        const char* what;
        qint64 preset;
        const char* manual;
        qint64 presetAfter;
        const char* manualAfter; // none: the estimate
    } cases[] = {
        {"no bitrate", 0, "", 4, nullptr},
        {"a typed bitrate", 0, "900", 0, "900"},
        {"a preset row", 6, "", 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetAll();
        BatchItemPtr it = addItem();
        it->video()->CRF = 23;
        it->video()->QVideo = 5;
        it->video()->bitratePreset = c.preset;
        it->video()->bitrateManual = QString::fromLatin1(c.manual);
        answer = 0;
        page().Convert_XPassEncodig->setSelectedRowIndex(1);
        EXPECT_EQ(general().EncodeOption_XPassEncoding, 1);
        EXPECT_EQ(it->video()->CRF, -1);
        EXPECT_EQ(it->video()->QVideo, -1);
        EXPECT_EQ(it->video()->bitratePreset, c.presetAfter);
        if (c.manualAfter) {
            EXPECT_EQ(it->video()->bitrateManual, QString::fromLatin1(c.manualAfter));
        } else // the video window shows the estimate of the row
            EXPECT_GT(it->video()->bitrateManual.toDouble(), 0) << it->video()->bitrateManual.toStdString();
    }
}

// Cancelling the pass question, by its button or by Escape on the real
// dialog, keeps one pass and the item's CRF.
TEST_F(GeneralPageTest, CancelledPassQuestionKeepsOnePass)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        resetAll();
        BatchItemPtr it = addItem();
        it->video()->CRF = 23;
        WindowSettings& w = page();
        if (escape) {
            setDialogsForTesting(nullptr);
            QString shown;
            QTimer::singleShot(50, [&shown] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
                    typeKey(box, Qt::Key_Escape);
                }
            });
            w.Convert_XPassEncodig->setSelectedRowIndex(1);
            EXPECT_EQ(shown, QStringLiteral("2 pass encoding does not work when Constant Rate Factor is enabled."));
            answerQuestions();
        } else {
            answer = 1;
            w.Convert_XPassEncodig->setSelectedRowIndex(1);
        }
        EXPECT_EQ(w.Convert_XPassEncodig->selectedText(), QStringLiteral("1 Pass Encoding"));
        EXPECT_EQ(general().EncodeOption_XPassEncoding, 0);
        EXPECT_EQ(it->video()->CRF, 23);
    }
}

// Typing into the size field picks "Manual"; the notice that this brings
// takes the focus for a moment, which is no leaving of the field. Leaving
// it with 0 disables the size; the queue field only empties.
TEST_F(GeneralPageTest, SizeFieldKeysAndFocus)
{
    BatchItemPtr it = addItem();
    it->video()->CRF = 23;
    WindowSettings& w = page();
    w.show();
    // The dialog of the notice takes the focus as a modal window does.
    onMessage = [&w] {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(w.VideoFileSize, &out);
    };
    typeKey(w.VideoFileSize, Qt::Key_9, QStringLiteral("9"));
    onMessage = nullptr;
    EXPECT_EQ(w.VideoFileSizePresets->selectedText(), QStringLiteral("Manual"));
    EXPECT_EQ(general().EncodeOption_TargetFileSize, QStringLiteral("9"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Constant Quality (CRF) is now disabled.")});
    EXPECT_EQ(it->video()->CRF, -1);

    const auto leave = [](QWidget* field) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    };
    for (const char* typed : {"00", " 0"}) {
        w.VideoFileSize->setText(QString::fromLatin1(typed));
        leave(w.VideoFileSize);
        EXPECT_EQ(general().EncodeOption_TargetFileSize, QString::fromLatin1(typed));
    }
    w.VideoFileSize->setText(QStringLiteral("0"));
    leave(w.VideoFileSize);
    EXPECT_EQ(w.VideoFileSize->text(), QString());
    EXPECT_EQ(w.VideoFileSizePresets->selectedText(), QStringLiteral("Disable"));
    EXPECT_EQ(general().EncodeOption_TargetFileSize, QString());

    w.VideoFileSizePresets->setSelectedRowIndex(4);
    typeKey(w.VideoMaxMuxingQueueSize, Qt::Key_0, QStringLiteral("0"));
    leave(w.VideoMaxMuxingQueueSize);
    EXPECT_EQ(general().EncodeOptionMaxMuxingQueueSize, QString());
    EXPECT_EQ(w.VideoFileSizePresets->selectedText(), QStringLiteral("DVD"));
    EXPECT_EQ(general().EncodeOption_TargetFileSize, QStringLiteral("4700"));
}

// The window stores into the item it was loaded for: once that item has
// left the batch, a change stores nowhere, not into the item now selected.
TEST_F(GeneralPageTest, ARemovedItemTakesNoChange)
{
    BatchItemPtr first = addItem(QStringLiteral("a.mov"));
    WindowSettings& w = page();
    BatchItemPtr second = addItem(QStringLiteral("b.mov"));
    BatchItems.removeAt(0);
    batchListView().SelectedBatchIndex = 0;
    w.Convert_AddRTP->click();
    w.VideoUserencodeOptions->setText(QStringLiteral("-an"));
    EXPECT_FALSE(first->general()->EncodeOption_AddRTP);
    EXPECT_FALSE(second->general()->EncodeOption_AddRTP);
    EXPECT_TRUE(second->general()->EncodeOption_CustomEncodeoptions.isEmpty());
}

// Shown without a loader (as the option search shows it), the window
// stores into the selected item rather than nowhere.
TEST_F(GeneralPageTest, AWindowShownBeforeAnyLoaderStoresIntoTheSelectedItem)
{
    BatchItemPtr it = addItem();
    WindowSettings& w = WindowSettings::instance();
    w.show();
    w.Convert_AllwayAllStream->click();
    EXPECT_TRUE(general().EncodeOption_AllwayAllStream);
    WindowVideoSettings& video = WindowVideoSettings::instance();
    video.show();
    video.Convert_VideoForceCBR->click();
    EXPECT_TRUE(it->video()->CBRMode);
}

// The muxer options chosen on the page reach ffmpeg: the index before the
// media data, the brand, the queue size and a custom option text that
// stays one ffmpeg option, however it reads to a shell.
TEST_F(GeneralPageTest, MuxerOptionsReachTheOutput)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr it = importGeneratedClip(QStringLiteral("clip.mp4"));
    ASSERT_NE(it, nullptr);
    WindowSettings& w = page();
    w.Convert_WriteMoovAtom->click();
    w.VideobrandSelector->setSelectedRowIndex(w.VideobrandSelector->indexOfRow(QStringLiteral("ISOM")));
    w.VideoMaxMuxingQueueSize->setText(QStringLiteral("1024"));
    w.VideoUserencodeOptions->setText(QStringLiteral("-metadata \"comment=a;b $(id)\""));

    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    const QStringList args = platform::splitCommandLine(it->plan.encodeLine);
    EXPECT_TRUE(holdsInOrder(args, {QStringLiteral("-movflags"), QStringLiteral("faststart")}));
    EXPECT_TRUE(holdsInOrder(args, {QStringLiteral("-brand"), QStringLiteral("ISOM")}));
    EXPECT_TRUE(holdsInOrder(args, {QStringLiteral("-max_muxing_queue_size"), QStringLiteral("1024")}));
    EXPECT_TRUE(holdsInOrder(args, {QStringLiteral("-metadata"), QStringLiteral("comment=a;b $(id)")}));

    const QString output = outputOf(it);
    const QStringList boxes = topLevelBoxes(output);
    ASSERT_TRUE(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat")))
        << boxes.join(' ').toStdString();
    EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat")));
    const QJsonObject tags =
        probe(output).value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject();
    EXPECT_EQ(tags.value(QStringLiteral("major_brand")).toString(), QStringLiteral("ISOM"));
    EXPECT_EQ(tags.value(QStringLiteral("comment")).toString(), QStringLiteral("a;b $(id)"));
}

// Two passes confirmed against the item's CRF: the run takes both passes.
TEST_F(GeneralPageTest, ConfirmedTwoPassesRun)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr it = importGeneratedClip(QStringLiteral("clip.mp4"));
    ASSERT_NE(it, nullptr);
    ASSERT_GE(it->video()->CRF, 0);
    answer = 0;
    page().Convert_XPassEncodig->setSelectedRowIndex(1);
    EXPECT_EQ(it->video()->CRF, -1);
    EXPECT_EQ(general().EncodeOption_XPassEncoding, 1);
    // Two passes aim at a bitrate, given in the video window.
    LoadVideoSettings(selectedItem());
    WindowVideoSettings::instance().VideoBitrateManual->setText(QStringLiteral("300"));
    ASSERT_TRUE(encode(it)) << it->plan.passLines.value(0).toStdString() << "\n" << it->plan.encodeLine.toStdString();
    EXPECT_TRUE(it->plan.passLines.value(0).contains(QStringLiteral("-pass 1")));
    EXPECT_TRUE(it->plan.encodeLine.contains(QStringLiteral("-pass 2")));
    EXPECT_EQ(codecNames(probe(outputOf(it))).value(0), QStringLiteral("h264"));
}
