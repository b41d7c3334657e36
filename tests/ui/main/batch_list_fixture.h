#pragma once

// A main window with a batch of items for the batch list and settings
// summary tests: the dark appearance, a chosen ffmpeg executable, items
// with their records, and the pointer, key and paint helpers.

#include "app/appearance.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/image_assets.h"
#include "app/messages.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "cmdline/common/key_frame_lookup.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "media/import_driver.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/working_folders.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "support/main_window_fixture.h"
#include "support/test_support.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_trimming.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextItem>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// A paint device that keeps the texts drawn on it: where (the baseline's
// left end), in which pixel size and colour. Everything else is dropped.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF at;
        int pixelSize;
        QRgb colour;
    };

    TextRecorder(int width, int height) : m_width(width), m_height(height), m_engine(this) {}
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

    std::vector<Text> texts;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QPointF at = painter()->transform().map(p);
            m_owner->texts.push_back(
                {item.text(), at, item.font().pixelSize(), painter()->pen().color().rgb() & 0xFFFFFF});
        }
        Type type() const override { return User; }

    private:
        TextRecorder* m_owner;
    };

    int m_width;
    int m_height;
    Engine m_engine;
};

class BatchListFixture : public MainWindowFixture {
protected:
    void SetUp() override
    {
        deleteMainWindow();
        initialiseModuleState();
        batchScheduler().reset();
        applyStartupChoices();
        prefs() = Preferences{};
        prefs().PrefAfterFinished = AfterFinishedDoNothing;
        // The add-file wizard would wait for an answer on every import.
        prefs().PrefShowPassthruWizard = false;
        resetThemeForTesting();
        resetFileTypesForTesting();
        BuildLutFileTypes();
        BuildMediaFileTypes();
        BuildExecutableFileType();
        setAppearanceSourceForTesting(&appearance);
        fakeDialogs = FakeDialogs{};
        setDialogsForTesting(&fakeDialogs);
        resetBatchListViewState();
        forgetRowOutputNames();
        ASSERT_TRUE(folder.isValid());
        workingFolders().OutputPath = makeFile(folder.path());
        hideToolWindows();
        makeWindow();
        setThemeValues(true);
        const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
        ffmpegCapabilities().CurrentFFmpegExecutable =
            makeFile(ffmpeg.isEmpty() ? QStringLiteral("/usr/bin/ffmpeg") : ffmpeg);
    }

    void TearDown() override
    {
        hideToolWindows();
        deleteMainWindow();
        setAppearanceSourceForTesting(nullptr);
        setDialogsForTesting(nullptr);
        resetBatchListViewState();
        initialiseModuleState();
        batchScheduler().reset();
        MainWindowFixture::TearDown();
    }

    // The single-instance windows outlive a main window: each test starts
    // with all of them hidden.
    static void hideToolWindows()
    {
        QWidget* windows[] = {
            WindowSettings::existing(),         WindowVideoSettings::existing(), WindowAudioSettings::existing(),
            WindowAdvancedSettings::existing(), WindowFilters::existing(),       WindowAudioFilters::existing(),
            WindowTrimming::existing(),         WindowPreview::existing(),       WindowCheckIntegrity::existing()};
        for (QWidget* w : windows) {
            if (w)
                w->hide();
        }
    }

    // An item as the import leaves one: its files, facts and records.
    BatchItemPtr makeItem(const QString& name)
    {
        auto item = std::make_shared<BatchItem>();
        item->sourcePath = makeFile(folder.filePath(name));
        item->destinationPath = makeFile(folder.path());
        item->Filesize = QStringLiteral("1.20 MB");
        item->PlayTime = QStringLiteral("00:00:03.00");
        item->EncodeContainer = QStringLiteral("MOV");
        item->EncodeFileExtension = QStringLiteral(".mov");
        item->EncodePresetName = QStringLiteral("MOV Container [.mov]");
        item->VideoDisplayInfo = QStringLiteral("H264 160x120 25 fps");
        item->AudioDisplayInfo = QStringLiteral("AAC 2 channels");
        item->VideoResolution = QStringLiteral("160x120");
        item->VideoFPS = QStringLiteral("25");
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264");
        item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s");
        item->AudioChannels = QStringLiteral("Stereo");
        item->AudioSampleRate = QStringLiteral("48000 Hz");
        item->AudioBitrate = QStringLiteral("128 kb/s");
        item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
        item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
        auto video = std::make_shared<VideoObject>();
        video->codec = QStringLiteral("H264");
        video->resolution = QStringLiteral("Original");
        video->fps = QStringLiteral("Original");
        video->CRF = 23;
        item->EncodeVideoStreamsObjects.push_back(video);
        auto audio = std::make_shared<AudioObject>();
        audio->codec = QStringLiteral("AAC");
        audio->channels = QStringLiteral("Original");
        audio->sampelrate = QStringLiteral("Original");
        audio->bitrate = QStringLiteral("Original");
        item->EncodeAudioStreamsObjects.push_back(audio);
        return item;
    }

    // n items named item0.mkv, item1.mkv, ... in the batch and the list.
    void addItems(int n)
    {
        for (int i = 0; i < n; ++i)
            BatchItems.append(makeItem(QStringLiteral("item%1.mkv").arg(i)));
        RefreshBatchList();
    }

    OwnerDrawList& list() { return *window->BatchListBox; }
    OwnerDrawList& summary() { return *window->SettingsListbox; }

    // Shows the window with the batch list page.
    void showList()
    {
        window->ChangeMainPanel(MainWindow::BatchListPage);
        showWindow();
        QCoreApplication::processEvents();
    }

    // Resizes the shown window and runs the event loop until it has that
    // size and the list has painted itself at the width it has then (its
    // rows are laid out for the new size); false when that never comes.
    bool resizeShownWindow(QSize size)
    {
        struct PaintWatch : QObject {
            QSize painted;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    painted = static_cast<QWidget*>(watched)->size();
                return false;
            }
        } watch;
        QWidget* viewport = list().viewport();
        viewport->installEventFilter(&watch);
        window->resize(size);
        const bool done = runUntil(
            [&] { return window->size() == size && watch.painted.isValid() && watch.painted == viewport->size(); },
            10000);
        viewport->removeEventFilter(&watch);
        return done;
    }

    // Paints the batch list as it shows now.
    QImage grabList()
    {
        showList();
        return list().grab().toImage();
    }

    // Paints one row of the batch list into an image of the list's width.
    QImage paintRow(int row)
    {
        showList();
        const int height = list().defaultRowHeight();
        QImage image(list().viewport()->width(), height, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter g(&image);
        list().paintCell(g, QRect(0, 0, image.width(), height), row, 0);
        g.end();
        return image;
    }

    // The texts one row draws.
    std::vector<TextRecorder::Text> rowTexts(int row)
    {
        showList();
        return paintedRowTexts(row);
    }
    // The same, painted as the list stands, no event run before (a row
    // caught in the middle of a change).
    std::vector<TextRecorder::Text> paintedRowTexts(int row)
    {
        TextRecorder recorder(list().viewport()->width(), list().defaultRowHeight());
        QPainter g(&recorder);
        list().paintCell(g, QRect(0, 0, recorder.width(), recorder.height()), row, 0);
        g.end();
        return recorder.texts;
    }

    static const TextRecorder::Text* findExact(const std::vector<TextRecorder::Text>& texts, const QString& text)
    {
        for (const TextRecorder::Text& t : texts) {
            if (t.text == text)
                return &t;
        }
        return nullptr;
    }

    static const TextRecorder::Text* findText(const std::vector<TextRecorder::Text>& texts, const QString& part)
    {
        for (const TextRecorder::Text& t : texts) {
            if (t.text.contains(part))
                return &t;
        }
        return nullptr;
    }

    // Runs the event loop until `done` holds (at most `ms` on a quiet
    // machine, stretched on a busy one); true when it holds.
    static bool runUntil(const std::function<bool()>& done, int ms = 60000) { return runEventsUntil(done, ms); }

    // A press and release on an entry of the left pane, the pointer moved
    // there first and away after, as a person clicks it (120: Start All).
    void clickLeftPane(int y)
    {
        Canvas* pane = window->CanvasLeftPane;
        clickWidgetAt(pane, QPointF(20, y));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane, &leave);
    }
    // Adds `paths` through Add Files as a person does, and waits for the
    // import to end.
    void addThroughTheChooser(const QStringList& paths)
    {
        showList();
        fakeDialogs.chosenFiles = paths;
        clickLeftPane(20); // Add Files
        fakeDialogs.chosenFiles.clear();
        ASSERT_TRUE(runUntil([] { return !importIsRunning(); }));
    }
    // True when none of `items` is queued, encoding or has its engine.
    template <class Items>
    static bool jobsEnded(const Items& items)
    {
        // A trim's start may wait for the key frame its source is read for.
        if (anyKeyFrameLookupRunning())
            return false;
        return std::all_of(items.begin(), items.end(), [](const BatchItemPtr& item) {
            return item->status == StatusIdle && !item->IsConverting && !item->Engine;
        });
    }
    // ffmpeg and ffprobe are both there to encode and to read the outputs.
    static bool haveTools()
    {
        return !findTool(QStringLiteral("ffmpeg")).isEmpty() && !findTool(QStringLiteral("ffprobe")).isEmpty();
    }

    static void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QApplication::sendEvent(target, &event);
    }

    // The pointer moves to (x, y) of a list (list coordinates).
    static void moveTo(OwnerDrawList& l, int x, int y) { mouse(l.viewport(), QEvent::MouseMove, QPoint(x, y)); }
    // A move to the point, then a press and a release there.
    static void clickAt(OwnerDrawList& l, int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        moveTo(l, x, y);
        mouse(l.viewport(), QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton, modifiers);
        mouse(l.viewport(), QEvent::MouseButtonRelease, QPoint(x, y), Qt::LeftButton, modifiers);
    }

    static void key(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    bool autoRepeat = false)
    {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(target, &event);
    }
    // A key pressed and released on the batch list.
    void keyClick(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(&list(), QEvent::KeyPress, k, modifiers);
        key(&list(), QEvent::KeyRelease, k, modifiers);
    }

    // The list's G: the width of a cell (the viewport's width).
    int G() { return list().viewport()->width(); }
    int W() { return list().width(); }

    FixedAppearance appearance{true};
    FakeDialogs fakeDialogs; // messages, menus and file dialogs, answered
    QStringList& messages = fakeDialogs.messages;
    QTemporaryDir folder;
};

// The batch list with "Send Source File to the Trash" on: the trash and
// the file manager are fakes that note what they were given.
class TrashOnFixture : public BatchListFixture {
protected:
    void SetUp() override
    {
        BatchListFixture::SetUp();
        platform::setFileManagerForTesting(&fileManager);
        platform::setTrashServiceForTesting(&trash);
        prefs().PrefSendtoTrash = true;
    }
    void TearDown() override
    {
        platform::setFileManagerForTesting(nullptr);
        platform::setTrashServiceForTesting(nullptr);
        BatchListFixture::TearDown();
    }

    platform::FakeFileManager fileManager;
    platform::FakeTrash trash;
};

inline QRgb rgbAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace kestrova::test
