#include "media/import_driver.h"

#include "batch/flag_scope.h"
#include "batch/module_state.h"
#include "batch/remembered_settings.h"
#include "batch/time_helpers.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/ffmpeg_check.h"
#include "media/import_host.h"
#include "media/mediainfo.h"
#include "media/new_item.h"
#include "media/probe_facts.h"
#include "media/probe_run.h"
#include "media/thumbnail.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "rules/container_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <memory>

namespace kestrova {

namespace {

ContainerRulesFunction g_containerRules = &ApplyContainerRules;
AudioOnlyRulesFunction g_audioOnlyRules = &ApplyAudioOnlyFormatRules;
int g_parallelismOverride = 0;

int parallelism()
{
    if (g_parallelismOverride > 0)
        return g_parallelismOverride;
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

struct ImportRequest {
    std::vector<File> files;
    bool fromWatchFolder = false;
    NewItemChoice choice;
};

bool g_running = false;
std::deque<ImportRequest> g_queue;

// What the worker threads find out about one file before the main thread
// makes its item.
struct Gathered {
    ProbeOutcome probe;
    ProbeFacts facts;
    Picture thumbnail;
    QStringList mediaInfoLines;
};

struct GatherInput {
    QString executable;
    QStringList probeArguments;
    QString path;
    QString workFolder;
    QString mediaInfoTool;
};

Gathered gather(const GatherInput& in, const std::atomic<bool>& cancelled)
{
    Gathered g;
    if (cancelled)
        return g;
    g.probe = RunProbe(in.executable, in.probeArguments, in.path);
    if (g.probe.wrongFileName)
        return g;
    g.facts = ReadProbeFacts(g.probe.text, QFileInfo(in.path).size());
    if (!g.facts.accepted() || cancelled)
        return g;
    // A source without a video stream has no frame to show.
    if (g.facts.videoFound)
        g.thumbnail = GrabThumbnail(in.executable, in.path, TimecodeToSeconds(g.facts.duration), in.workFolder);
    if (!in.mediaInfoTool.isEmpty() && !cancelled)
        g.mediaInfoLines = RunMediaInfo(in.mediaInfoTool, in.path).value_or(QStringList());
    return g;
}

bool isMediaFile(const File& file)
{
    return file && !IsSkippedSideFile(file->name()) && !IsPresetFile(file->name());
}

// Runs the gathering of the media files of one import on a small pool of
// worker threads, a few files ahead of the one the main thread is at.
class Gatherer
{
public:
    Gatherer(const std::vector<File>& files, const QString& executable)
        : m_files(files)
    {
        m_input.executable = executable;
        platform::ensureUserDataFolder();
        m_input.workFolder = platform::userDataFolder();
        m_input.mediaInfoTool = MediaInfoToolPath();
        m_pool.setMaxThreadCount(parallelism());
        m_lookahead = std::max(2 * parallelism(), 2);
    }

    ~Gatherer()
    {
        m_cancelled = true;
        m_pool.clear();
        m_pool.waitForDone();
    }

    Gathered take(size_t index)
    {
        submitUpTo(index);
        auto found = m_pending.find(index);
        if (found == m_pending.end())
            return {};
        std::future<Gathered> future = std::move(found->second);
        m_pending.erase(found);
        submitUpTo(index);
        return future.get();
    }

private:
    void submitUpTo(size_t index)
    {
        size_t ahead = 0;
        for (size_t i = index; i < m_files.size() && ahead < size_t(m_lookahead); ++i) {
            if (!isMediaFile(m_files[i]))
                continue;
            ++ahead;
            if (i < m_nextToSubmit)
                continue;
            submit(i);
            m_nextToSubmit = i + 1;
        }
    }

    void submit(size_t i)
    {
        GatherInput input = m_input;
        input.path = m_files[i]->path();
        input.probeArguments = ProbeArguments(input.path);
        auto promise = std::make_shared<std::promise<Gathered>>();
        m_pending.emplace(i, promise->get_future());
        const std::atomic<bool>* cancelled = &m_cancelled;
        m_pool.start([promise, input, cancelled] {
            try {
                promise->set_value(gather(input, *cancelled));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
    }

    const std::vector<File>& m_files;
    GatherInput m_input;
    QThreadPool m_pool;
    std::atomic<bool> m_cancelled{false};
    std::map<size_t, std::future<Gathered>> m_pending;
    size_t m_nextToSubmit = 0;
    int m_lookahead = 2;
};

void runImport(const ImportRequest& request)
{
    ImportHost& host = importHost();

    if (BatchItems.isValidIndex(SelectedBatchIndex))
        RememberItemSettings(*BatchItems.at(SelectedBatchIndex));
    if (CurrentFFmpegExecutable)
        CheckFFmpegExecutable(false);
    host.placeFilterWindow(FiltersWindowTop, FiltersWindowLeft);

    const File executable = CurrentFFmpegExecutable;
    const std::vector<File>& files = request.files;
    const qint64 total = qint64(files.size());
    bool presetsFound = false;
    bool watchFolderFilePending = request.fromWatchFolder;
    std::unique_ptr<Gatherer> gatherer;
    if (executable)
        gatherer = std::make_unique<Gatherer>(files, executable->path());

    for (qint64 i = 0; i < total; ++i) {
        const File& file = files[size_t(i)];
        if (!file)
            continue;
        const QString name = file->name();
        if (IsSkippedSideFile(name))
            continue;
        if (IsPresetFile(name)) {
            TakePresetFile(file);
            presetsFound = true;
            continue;
        }
        if (!executable) {
            AddFileWithMediaInfo(file->path(), false);
            host.showNoFFmpegPage();
            break;
        }

        const Gathered found = gatherer->take(size_t(i));
        if (found.probe.wrongFileName) {
            host.showMessage(WrongFileNameMessage());
            continue;
        }
        if (!found.facts.accepted()) {
            host.showMessage(NotAMediaFileMessage(name));
            continue;
        }

        auto item = std::make_shared<batchObject>();
        BatchItems.append(item);
        const Picture thumbnail = found.thumbnail.isNull() ? AboutIconPicture() : found.thumbnail;
        FillNewItem(*item, found.facts, file, thumbnail, ReadColourFacts(found.mediaInfoLines), request.choice);

        const bool fromWatchFolder = watchFolderFilePending;
        watchFolderFilePending = false;
        AddStreamRecordsAndSettings(item, found.facts, fromWatchFolder, request.choice.loadMethode);
        if (prefs().PrefSubsAutoAdding >= SubsAutoAddingAsk) {
            SelectedBatchIndex = BatchItems.indexOf(item);
            HandleAssociatedSubtitle(item);
        }
        host.showProgress(QStringLiteral("Importing ") + QString::number(i + 1) + QLatin1Char('/')
                          + QString::number(total));
    }
    gatherer.reset();

    host.closeWaitWindow();
    if (!CurrentFFmpegExecutable)
        return;
    if (presetsFound)
        host.showMessage(PresetsFoundMessage());
    if (BatchItems.isEmpty())
        return;

    SelectedBatchIndex = BatchItems.lastIndex();
    const BatchItemPtr last = BatchItems.at(SelectedBatchIndex);
    {
        const LoadingSettingsScope loading;
        if (last->EncodeVideoStreamsObjects.empty())
            g_audioOnlyRules(last->EncodeContainer);
        else
            g_containerRules(last->EncodeContainer, true);
        host.refreshBatchList();
    }
    const qint64 row = BatchItems.indexOf(last);
    if (row >= 0) {
        SelectedBatchIndex = row;
        host.showImportedItem(row);
    }

    if (prefs().PrefStartEncodingAfterAddingFiles && CurrentFFmpegExecutable) {
        const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
        for (const BatchItemPtr& item : items) {
            if (!BatchItems.contains(item))
                continue;
            if (!item->IsConverted && !item->IsConverting && item->status == StatusIdle)
                host.startItemEncoding(item);
        }
    }
}

} // namespace

bool IsSkippedSideFile(const QString& fileName)
{
    static const char* const endings[] = {".ass", ".srt", ".sup", ".rar", ".zip", ".sub",
                                          ".bup", ".ifo", ".idx", ".json", ".txt", ".db"};
    for (const char* ending : endings) {
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool IsPresetFile(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".prf"), Qt::CaseInsensitive);
}

bool TakePresetFile(const File& file)
{
    if (!file || !platform::ensureUserDataFolder())
        return false;
    const QFileInfo source(file->path());
    const QString target = platform::userDataFolder() + QLatin1Char('/') + source.fileName();
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && source.canonicalFilePath() == targetInfo.canonicalFilePath())
        return true;
    if (!source.isFile())
        return false;
    // The copy goes to a new file beside the target and replaces it only
    // once it is whole: a copy that fails leaves the user's preset as it was.
    QFile in(source.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

QString PresetsFoundMessage()
{
    return QStringLiteral("Found Kestrova .prf files !\r\n\r\n"
                          "The presets files are copied to Users/.../AppData/Kestrova folder and are now "
                          "available in the preset menu");
}

void ImportFilesToBatch()
{
    ImportRequest request;
    request.files = FilesToImport;
    request.fromWatchFolder = ImportFromWatchFolder;
    request.choice = NewItemChoice::current();
    // The flag belongs to this request's first file; lowering it here keeps
    // a later request from taking it over.
    ImportFromWatchFolder = false;

    if (g_running) {
        g_queue.push_back(std::move(request));
        return;
    }

    const FlagScope running(g_running);
    ExecutableChangeLock lock;
    try {
        runImport(request);
        while (!g_queue.empty()) {
            const ImportRequest next = std::move(g_queue.front());
            g_queue.pop_front();
            runImport(next);
        }
    } catch (...) {
        g_queue.clear();
        throw;
    }
}

bool ImportIsRunning()
{
    return g_running;
}

void setImportParallelismForTesting(int workers)
{
    g_parallelismOverride = workers;
}

void setFormatRulesForTesting(ContainerRulesFunction container, AudioOnlyRulesFunction audioOnly)
{
    g_containerRules = container ? container : &ApplyContainerRules;
    g_audioOnlyRules = audioOnly ? audioOnly : &ApplyAudioOnlyFormatRules;
}

} // namespace kestrova
