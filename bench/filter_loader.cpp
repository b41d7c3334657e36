// The time LoadFilterSettings takes to fill both filter windows from one
// entry, as every selection of a batch row runs it through the container
// rules: an audio merge entry of an item with four audio stream records,
// one of them an external file, both windows built beforehand.
//
//   bench_filter_loader [loads]   (default 500)

#include "ui/filters/filter_loader.h"
#include "app/file_types.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "prefs/preferences.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/window_audio_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrova;

// Builds one batch item in memory, selects it, then times repeated loads of its only filter entry
// one by one, so the spread between loads shows as well as the middle value.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; set later, it would have no effect and the run would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number; raising it to 1 keeps the sample list from being
    // empty, which the indexing and back() at the end rely on.
    const int loads = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    initialiseModuleState();
    BuildMediaFileTypes();

    auto item = std::make_shared<BatchItem>();
    item->AudioStreams = QStringLiteral("Stream #0:1(eng): Audio: aac (LC), 48000 Hz, 5.1(side), fltp, 384 kb/s\r\n"
                                        "Stream #0:2(fre): Audio: ac3, 48000 Hz, stereo, fltp, 192 kb/s\r\n");
    for (int i = 0; i < 3; ++i)
        item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    auto external = std::make_shared<AudioObject>();
    external->ExternalFile = makeFile(QStringLiteral("/tmp/commentary.mkv"));
    QString probe = QStringLiteral("ffmpeg version 5.1\n  built with gcc\nInput #0, matroska,webm, from 'x':\n"
                                   "  Duration: 00:01:00.00, start: 0.000000, bitrate: 1411 kb/s\n");
    for (int s = 0; s < 2; ++s)
        probe += QStringLiteral("  Stream #0:%1: Audio: pcm_s16le, 44100 Hz, mono, s16, 705 kb/s\n").arg(s);
    external->AudioExternalFileFFmpegOutput = probe;
    item->EncodeAudioStreamsObjects.push_back(external);
    auto entry = std::make_shared<FilterObject>();
    entry->filterType = QStringLiteral("Audio Merge");
    entry->AMerge0 = 1;
    entry->AMerge1 = 3;
    entry->AmergeLayOut = 5;
    entry->AMergeExtFile2 = makeFile(QStringLiteral("/tmp/a b.wav"));
    entry->ChannelMappingLayout = 12;
    item->EncodeFilterObjects = {entry};
    BatchItems.append(item);
    batchListView().SelectedBatchIndex = 0;

    // Made outside the timed loop; otherwise the first sample would carry the construction and
    // distort the worst figure.
    WindowFilters::instance();
    WindowAudioFilters::instance();
    WindowAudioSettings::instance().Convert_AudioStream->addRow(
        QStringLiteral("Stream #0:1(eng): Audio: aac (LC), 48000 Hz, 5.1(side), fltp, 384 kb/s"));
    WindowAudioSettings::instance().Convert_AudioStream->setSelectedRowIndex(0);

    std::vector<double> ms;
    ms.reserve(size_t(loads));
    for (int i = 0; i < loads; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Each pass loads the same entry, so from the second pass on the windows are refilled from
        // a record they were just loaded with.
        LoadFilterSettings(item, 0);
        // The clock is read before push_back runs, so storing the sample is not part of it.
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Positions in the sorted list: 500 loads give indexes 250, 450 and 499; a single load gives
    // index 0 for all three.
    std::printf("LoadFilterSettings, %d loads: median %.3f ms, 90th percentile %.3f ms, worst %.3f ms\n", loads,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
    return 0;
}
