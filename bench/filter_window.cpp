// The time the video filter window takes to be made on its first use (an
// import or the first filter row opens it), and to show a filter record,
// the load a click on a filter row of the settings summary runs.
//
//   bench_filter_window [loads]   (default 200)

#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/window_filters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrova;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    initialiseModuleState();
    setThemeValues(false);
    const int loads = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    // A full record: every field set away from its default, so that every
    // control of every page changes on each load.
    auto item = std::make_shared<BatchItem>();
    item->VideoResolution = QStringLiteral("1920x1080");
    // Two full records, every field set and each unlike the other, so that
    // every control changes on each load, as between two filter rows.
    for (int k = 0; k < 2; ++k) {
        auto entry = std::make_shared<FilterObject>();
        entry->visitFields([k](const char*, auto& value) {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, qint64>)
                value = 2 + k;
            else if constexpr (std::is_same_v<V, double>)
                value = 2.5 + k;
            else if constexpr (std::is_same_v<V, bool>)
                value = k == 0;
            else if constexpr (std::is_same_v<V, QString>)
                value = QString::number(12 + 2 * k);
            else if constexpr (std::is_same_v<V, Color>)
                value = Color::fromRgb(10 * k, 20, 30);
        });
        entry->filterType = QStringLiteral("Draw Text");
        item->EncodeFilterObjects.push_back(entry);
    }
    BatchItems.append(item);
    batchListView().SelectedBatchIndex = 0;

    QElapsedTimer clock;
    clock.start();
    WindowFilters::instance();
    const double made = double(clock.nsecsElapsed()) / 1e6;

    std::vector<double> times;
    times.reserve(size_t(loads));
    for (int i = 0; i < loads; ++i) {
        clock.restart();
        LoadFilterSettings(item, i % 2);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("first construction of the filter window: %.1f ms (%d controls)\n", made,
                int(WindowFilters::instance().findChildren<QWidget*>().size()));
    std::printf("load of a full record, %d loads alternating between two records: median %.2f ms, 95th percentile %.2f "
                "ms, worst %.2f ms\n",
                loads, times[times.size() / 2], times[times.size() * 95 / 100], times.back());
    return 0;
}
