// The first opening of every settings and tool window, through the main
// window's own clicks: from the click that opens a window to the end of its
// first paint (for "Trim", which adds a row and opens no window, to the
// settings list's paint that shows the row). Each round is a program of its
// own (this one, run again with --round), so that each opening is the first
// of its session: the real main window, shown, with two generated clips
// (1280x720 H.264, AAC and a subtitle track, 10 s) added through "Add Files" and imported by
// the real import, the first row selected. The window uses the display of
// the environment (offscreen without one); the load is read before each
// round.
//
//   bench_window_open [rounds]   (default 3)

#include "import_support.h"
#include "window_support.h"

#include "app/fake_dialogs.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/canvas.h"
#include "controls/owner_draw_list.h"
#include "engine/batch_scheduler.h"
#include "engine/disc_burner.h"
#include "engine/running_job_state.h"
#include "ffmpeg/executables.h"
#include "media/import_driver.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/main/main_window.h"
#include "ui/main/paint_helpers.h"
#include "ui/prefs/window_preferences.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_trimming.h"
#include "ui/tools/window_watch_folder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace kestrova;

namespace {

using bench::click;

// The first paint of a widget that `matches` after it is armed, and the
// moment that paint's turn has ended (the frame put on the screen).
class PaintWatch : public QObject {
public:
    void arm(std::function<bool(QWidget*)> matches)
    {
        m_matches = std::move(matches);
        m_painted = -1;
        m_shown = -1;
        m_clock.start();
    }
    double shownMs() const { return m_shown < 0 ? -1 : double(m_shown) / 1e6; }
    bool shown() const { return m_shown >= 0; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_matches && m_painted < 0 && object->isWidgetType()
            && m_matches(static_cast<QWidget*>(object))) {
            m_painted = m_clock.nsecsElapsed();
            QTimer::singleShot(0, this, [this] { m_shown = m_clock.nsecsElapsed(); });
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_matches;
    QElapsedTimer m_clock;
    qint64 m_painted = -1;
    qint64 m_shown = -1;
};

// A widget of a shown top-level window of class `Window`.
template <class Window>
std::function<bool(QWidget*)> windowOf()
{
    return [](QWidget* widget) {
        QWidget* top = widget->window();
        return top && top->isVisible() && qobject_cast<Window*>(top) != nullptr;
    };
}

int settingsRowOf(const MainWindow& window, QChar kind)
{
    for (int row = 0; row < window.SettingsListbox->rowCount(); ++row) {
        if (window.SettingsListbox->cellText(row, 2).startsWith(kind, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

// The Edit button of the settings row of `kind`, or its Advanced button.
void clickSettingsRow(MainWindow& window, QChar kind, bool advanced = false)
{
    const int row = settingsRowOf(window, kind);
    if (row < 0)
        return;
    const QString tag = window.SettingsListbox->cellText(row, 2);
    QRect button = settingsRowEditButton(tag);
    if (advanced)
        button.moveTop(button.top() + 28);
    click(window.SettingsListbox->viewport(),
          QPoint(button.center().x(), window.SettingsListbox->rowTop(row) + button.center().y()));
}

struct Opening {
    const char* name;
    std::function<void(MainWindow&)> before; // untimed: what the user did first
    std::function<void(MainWindow&)> click;
    std::function<bool(QWidget*)> painted;
    std::function<void()> close;
    std::function<bool()> made; // whether the window was made before the click
};

template <class Window>
std::function<void()> closeWindow()
{
    return [] {
        if (Window* window = Window::existing(); window && window->isVisible())
            window->close();
    };
}

template <class Window>
std::function<bool()> exists()
{
    return [] { return Window::existing() != nullptr; };
}

// The add bar's buttons, by the middle of each box.
constexpr int kAddFilter = 125, kAddTrim = 162, kAddMeta = 196, kAddChapters = 233;

// Picks the entry `text` of the add bar's filter menu as the user does.
void pickFilter(MainWindow& window, const QString& text)
{
    click(window.CanvasTopIcons, QPoint(kAddFilter, 20));
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        if (!menu->isVisible())
            continue;
        for (QAction* action : menu->findChildren<QAction*>()) {
            if (action->data().toString() == text) {
                // The menu's own pick: its triggered signal, then it closes.
                emit menu->triggered(action);
                menu->close();
                return;
            }
        }
    }
}

std::vector<Opening> openings()
{
    const auto rowOf = [](QChar kind) {
        return [kind](QWidget* widget) {
            MainWindow* window = MainWindow::existing();
            return window && widget == window->SettingsListbox->viewport() && settingsRowOf(*window, kind) >= 0;
        };
    };
    const auto never = [] { return false; };
    return {
        {"Video Options", nullptr, [](MainWindow& w) { clickSettingsRow(w, QLatin1Char('V')); },
         windowOf<WindowVideoSettings>(), closeWindow<WindowVideoSettings>(), exists<WindowVideoSettings>()},
        {"Audio Options", nullptr, [](MainWindow& w) { clickSettingsRow(w, QLatin1Char('A')); },
         windowOf<WindowAudioSettings>(), closeWindow<WindowAudioSettings>(), exists<WindowAudioSettings>()},
        {"General Options", nullptr, [](MainWindow& w) { clickSettingsRow(w, QLatin1Char('G')); },
         windowOf<WindowSettings>(), closeWindow<WindowSettings>(), exists<WindowSettings>()},
        {"Advanced Options", nullptr, [](MainWindow& w) { clickSettingsRow(w, QLatin1Char('V'), true); },
         windowOf<WindowAdvancedSettings>(), closeWindow<WindowAdvancedSettings>(), exists<WindowAdvancedSettings>()},
        {"Trim (its row)", nullptr, [](MainWindow& w) { click(w.CanvasTopIcons, QPoint(kAddTrim, 20)); },
         rowOf(QLatin1Char('T')), [] {}, exists<WindowTrimming>()},
        {"Trim (its window)", nullptr, [](MainWindow& w) { clickSettingsRow(w, QLatin1Char('T')); },
         windowOf<WindowTrimming>(), closeWindow<WindowTrimming>(), exists<WindowTrimming>()},
        {"Video filter (Yadif)", nullptr, [](MainWindow& w) { pickFilter(w, QStringLiteral("Yadif")); },
         windowOf<WindowFilters>(), closeWindow<WindowFilters>(), exists<WindowFilters>()},
        {"Audio filter (Adjust Volume)", nullptr, [](MainWindow& w) { pickFilter(w, QStringLiteral("Adjust Volume")); },
         windowOf<WindowAudioFilters>(), closeWindow<WindowAudioFilters>(), exists<WindowAudioFilters>()},
        {"Metadata", [](MainWindow& w) { click(w.CanvasTopIcons, QPoint(kAddMeta, 20)); },
         [](MainWindow& w) { clickSettingsRow(w, QLatin1Char('M')); }, windowOf<WindowFilters>(),
         closeWindow<WindowFilters>(), exists<WindowFilters>()},
        {"Chapters", [](MainWindow& w) { click(w.CanvasTopIcons, QPoint(kAddChapters, 20)); },
         [](MainWindow& w) { clickSettingsRow(w, QLatin1Char('C')); }, windowOf<WindowSettings>(),
         closeWindow<WindowSettings>(), exists<WindowSettings>()},
        {"Merge", nullptr, [](MainWindow& w) { click(w.CanvasLeftPane, QPoint(20, 175)); }, windowOf<WindowMerge>(),
         closeWindow<WindowMerge>(), exists<WindowMerge>()},
        {"Make DVD", nullptr, [](MainWindow& w) { click(w.CanvasLeftPane, QPoint(20, 225)); },
         windowOf<WindowMakeISO>(), closeWindow<WindowMakeISO>(), exists<WindowMakeISO>()},
        {"to Images", nullptr, [](MainWindow& w) { click(w.CanvasLeftPane, QPoint(20, 275)); },
         windowOf<WindowMovieToImages>(), closeWindow<WindowMovieToImages>(), exists<WindowMovieToImages>()},
        {"to Movie", nullptr, [](MainWindow& w) { click(w.CanvasLeftPane, QPoint(20, 325)); },
         windowOf<WindowImagesToMovie>(), closeWindow<WindowImagesToMovie>(), exists<WindowImagesToMovie>()},
        {"Extract Sub", nullptr, [](MainWindow& w) { click(w.CanvasLeftPane, QPoint(20, 375)); },
         windowOf<WindowExtractSubtitles>(), closeWindow<WindowExtractSubtitles>(), exists<WindowExtractSubtitles>()},
        {"Preview", nullptr,
         [](MainWindow& w) {
             // The large row's preview button: 80-90 % down the row, left of
             // the status button.
             const int x = int(w.InfoButtonPosX) - 255;
             click(w.BatchListBox->viewport(), QPoint(x, w.BatchListBox->rowTop(0) + 153));
         },
         windowOf<WindowPreview>(), closeWindow<WindowPreview>(), exists<WindowPreview>()},
        {"Check Integrity", nullptr,
         [](MainWindow& w) {
             const QPoint at(260, w.BatchListBox->rowTop(0) + 40);
             QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.BatchListBox->viewport()->mapToGlobal(at));
             QApplication::sendEvent(w.BatchListBox->viewport(), &event);
         },
         windowOf<WindowCheckIntegrity>(), closeWindow<WindowCheckIntegrity>(), exists<WindowCheckIntegrity>()},
        {"Watch Folder", nullptr, [](MainWindow& w) { click(w.WatchFolderButton, QPoint(15, 15)); },
         windowOf<WindowWatchFolderNew>(), closeWindow<WindowWatchFolderNew>(), never},
        {"Preferences", nullptr, [](MainWindow& w) { click(w.CanvasSettings, QPoint(19, 19)); },
         windowOf<WindowPreferences>(), closeWindow<WindowPreferences>(), exists<WindowPreferences>()},
        // Debian's ffmpeg listed as the user's one executable: its codec
        // list is read as the window opens.
        {"FFmpeg Manager", nullptr, [](MainWindow& w) { click(w.FFmpegInfoButton, QPoint(10, 10)); },
         windowOf<WindowFFmpegManager>(), closeWindow<WindowFFmpegManager>(), exists<WindowFFmpegManager>()},
    };
}

// One session: every opening once, each line "name<TAB>ms<TAB>made before".
int round()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    int argc = 1;
    char name[] = "bench_window_open";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    FakeDialogs dialogs;
    const QString ffmpeg = bench::setUpImportWithDialogs(dialogs);
    if (ffmpeg.isEmpty())
        return 1;
    // Make DVD looks for the disc drives as the program does (xorriso
    // -devices), not with the test mode's empty list.
    engine::XorrisoBurner drives(true);
    engine::setDiscBurnerForTesting(&drives);

    QTemporaryDir dir;
    const QString subtitles = dir.filePath(QStringLiteral("words.srt"));
    {
        QFile file(subtitles);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("1\n00:00:01,000 --> 00:00:04,000\nFirst words\n\n2\n00:00:05,000 --> 00:00:08,000\nMore words\n");
    }
    QStringList clips;
    for (const char* clipName : {"first.mp4", "second.mp4"}) {
        clips << dir.filePath(QLatin1String(clipName));
        const platform::RunResult made =
            platform::runToEnd(ffmpeg, {"-hide_banner", "-y",
                                        "-f",           "lavfi",
                                        "-i",           "testsrc2=size=1280x720:rate=25:duration=10",
                                        "-f",           "lavfi",
                                        "-i",           "sine=frequency=440:sample_rate=48000:duration=10",
                                        "-i",           subtitles,
                                        "-ac",          "2",
                                        "-c:v",         "libx264",
                                        "-preset",      "veryfast",
                                        "-pix_fmt",     "yuv420p",
                                        "-c:a",         "aac",
                                        "-c:s",         "mov_text",
                                        clips.last()},
                               120000);
        if (!made.started || made.timedOut || !QFile::exists(clips.last())) {
            std::fprintf(stderr, "could not make the clips\n");
            return 1;
        }
    }

    ffmpegExecutableList().push_back({QStringLiteral("ffmpeg"), ffmpeg, true});
    MainWindow& window = MainWindow::instance();
    window.show();
    bench::runEventsFor(1000);
    if (!bench::addFilesThroughTheWindow(window, dialogs, clips, 120000))
        return 1;
    click(window.BatchListBox->viewport(), QPoint(260, window.BatchListBox->rowTop(0) + 40));
    // The film strips and thumbnails the import and the selection start.
    bench::runEventsFor(3000);

    PaintWatch watch;
    app.installEventFilter(&watch);
    dialogs.menuChoice = [](QMenu& menu) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->text() == QLatin1String("Check Integrity"))
                return action;
        }
        return nullptr;
    };
    for (const Opening& opening : openings()) {
        if (opening.before) {
            opening.before(window);
            bench::runEventsFor(300);
        }
        // A window already shown from the step before counts as its second
        // opening: it is closed first.
        opening.close();
        bench::runEventsFor(200);
        const bool madeBefore = opening.made();
        watch.arm(opening.painted);
        opening.click(window);
        const bool shown = bench::runEventsUntil([&] { return watch.shown(); }, 20000);
        std::printf("%s\t%.1f\t%d\n", opening.name, shown ? watch.shownMs() : -1.0, madeBefore ? 1 : 0);
        std::fflush(stdout);
        watch.arm(nullptr);
        bench::runEventsFor(500);
        opening.close();
        runningJobState().LeftPaneBusy = false;
        bench::runEventsFor(300);
    }
    app.removeEventFilter(&watch);
    delete MainWindow::existing();
    engine::setDiscBurnerForTesting(nullptr);
    setDialogsForTesting(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--round") == 0)
        return round();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::map<QString, std::vector<double>> times;
    std::vector<QString> order;
    std::map<QString, bool> madeBefore;
    QStringList loads;
    for (int r = 0; r < rounds; ++r) {
        loads << bench::loadAverages();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--round")});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "round %d failed\n", r + 1);
            return 1;
        }
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() != 3)
                continue;
            if (!times.count(parts[0]))
                order.push_back(parts[0]);
            times[parts[0]].push_back(parts[1].toDouble());
            madeBefore[parts[0]] = parts[2] == QLatin1String("1");
        }
    }
    std::printf("first opening of each window, from the click to its first paint on the screen (ms), %d rounds, "
                "load before each: %s\n",
                rounds, qPrintable(loads.join(QStringLiteral(", "))));
    std::printf("%-30s %8s %8s %8s  %s\n", "window", "median", "best", "worst", "rounds");
    for (const QString& name : order) {
        std::vector<double> sorted = times[name];
        QStringList each;
        for (double t : sorted)
            each << (t < 0 ? QStringLiteral("none") : QString::number(t, 'f', 1));
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-30s %8.1f %8.1f %8.1f  %s%s\n", qPrintable(name), sorted[sorted.size() / 2], sorted.front(),
                    sorted.back(), qPrintable(each.join(QStringLiteral(" "))),
                    madeBefore[name] ? "  (window made before)" : "");
    }
    return 0;
}
