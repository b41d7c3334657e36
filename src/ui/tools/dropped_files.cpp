#include "ui/tools/dropped_files.h"

#include "app/main_window_host.h"
#include "app/messages.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "controls/window_wait.h"
#include "media/import_driver.h"
#include "media/wizard_answers.h"
#include "platform/native_names.h"
#include "platform/path_look.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "tools/subtitle_attach.h"
#include "ui/tools/window_subtitles_wizard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrova {

namespace {

std::function<void(std::vector<File>)>& importOverride()
{
    static std::function<void(std::vector<File>)> import;
    return import;
}

// Where a walk beside the window is, for the notice of a folder that does
// not answer: the folder it lists, or the dropped entry it looks at.
struct WalkPlace {
    std::mutex mutex;
    QString at;

    void set(const QString& path)
    {
        const std::lock_guard lock(mutex);
        at = path;
    }
    QString get()
    {
        const std::lock_guard lock(mutex);
        return at;
    }
};

// A dropped folder, walked in place.
void walkFolder(const File& folder, const QString& extensions, std::vector<File>& taken, WalkPlace* place)
{
    if (!folder->exists())
        return;
    // Each entry with whether its folder's listing named it a folder (the
    // dropped folder is one): a look held on a folder names the folder.
    std::vector<std::pair<File, bool>> stack{{folder, true}};
    while (!stack.empty()) {
        const auto [entry, listedAsFolder] = stack.back();
        stack.pop_back();
        if (place)
            place->set(listedAsFolder ? entry->path() + QLatin1Char('/') : entry->path());
        if (!entry->isFolder()) {
            const QString extension = entry->extension();
            if (!extension.isEmpty()
                && extensions.contains(QLatin1Char('.') + extension + QLatin1Char('.'), Qt::CaseInsensitive))
                taken.push_back(entry);
            continue;
        }
        if (place)
            place->set(entry->path() + QLatin1Char('/'));
        // Every entry, hidden ones and names that are not UTF-8 among them,
        // in the order of their names.
        std::vector<platform::FolderEntry> entries = platform::folderEntries(entry->path());
        std::sort(entries.begin(), entries.end(),
                  [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
        for (const platform::FolderEntry& found : entries) {
            if (found.isLink) // a link ends its folder's listing
                break;
            stack.emplace_back(entry->child(found.name), found.isFolder);
        }
    }
}

void showMessage(const QString& text)
{
    showMessageBox(text, QString(), mainWindowHost().window());
}

void attachAnswer(const BatchItemPtr& item, const File& subtitle)
{
    if (!BatchItems.contains(item))
        return;
    const QString charset = prefSubsCharsetEncodingText();
    if (wizardAnswers().WizardSubtitlesHard) {
        const QStringList refusals = droppedHardSubtitleRefusals(*item);
        if (!refusals.isEmpty()) {
            showMessage(refusals.first());
            return;
        }
        attachDroppedHardSubtitle(*item, subtitle, charset);
    } else if (wizardAnswers().WizardSubtitlesSoft) {
        const QStringList refusals = droppedSoftSubtitleRefusals(*item, subtitle);
        if (!refusals.isEmpty()) {
            showMessage(refusals.first());
            return;
        }
        attachDroppedSoftSubtitle(*item, subtitle, charset);
    } else {
        return;
    }
    mainWindowHost().rebuildSettingsList();
}

} // namespace

std::function<void(const File& subtitle, qint64 row)>& droppedSubtitleHandler()
{
    static std::function<void(const File&, qint64)> handler;
    return handler;
}

void setDroppedFilesImportForTesting(std::function<void(std::vector<File>)> import)
{
    importOverride() = std::move(import);
}

std::function<void(std::vector<File>)> droppedFilesImport()
{
    if (importOverride())
        return importOverride();
    return [](std::vector<File> files) { ImportFilesToBatch(std::move(files)); };
}

DroppedFileTypes& droppedFileTypes()
{
    static DroppedFileTypes types;
    return types;
}

static const ModuleStateReset resetDroppedFileTypes([] { droppedFileTypes() = {}; });

std::function<void(const std::vector<File>&)>& droppedFilesObserverForTesting()
{
    static std::function<void(const std::vector<File>&)> observer;
    return observer;
}

std::vector<File> droppedLocalFiles(const QMimeData* data)
{
    std::vector<File> files;
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.push_back(makeFile(platform::localFileOf(url)));
    }
    return files;
}

QString noExtensionMessage(const QString& name)
{
    return name + QStringLiteral(" has no extention.\r\n\r\nSkipping File.");
}

QString nothingDroppedTakenMessage()
{
    return QStringLiteral("No media file was found in what was dropped.");
}

namespace {

DroppedWalk walkDrop(const std::vector<File>& files, const QString& extensions, WalkPlace* place)
{
    DroppedWalk walk;
    for (const File& file : files) {
        if (!file)
            continue;
        if (place)
            place->set(file->path());
        if (file->isFolder()) {
            walkFolder(file, extensions, walk.taken, place);
            continue;
        }
        const QString extension = file->extension();
        if (extension.isEmpty()) {
            walk.withoutExtension << file->name();
        } else if (extensions.contains(QLatin1Char('.') + extension, Qt::CaseInsensitive)) {
            walk.taken.push_back(file);
            walk.droppedFileTaken = true;
        }
    }
    return walk;
}

// A drop whose walk runs beside the window.
struct DropInWalk {
    std::optional<DroppedWalk> walk; // the walk's answer
    bool held = false;               // it did not answer within the look's bound
    QElapsedTimer sinceDrop;
};

// The drops in their order: each is imported once its walk has answered
// and the drops before it have gone, or are held on a folder that does
// not answer (they follow when it answers).
std::deque<std::shared_ptr<DropInWalk>>& dropsInWalk()
{
    static std::deque<std::shared_ptr<DropInWalk>> drops;
    return drops;
}

// The wait of a drop before its import: the import runs 200 ms after the
// drop at the earliest, once the drop's event has ended.
constexpr qint64 kDropImportDelayMs = 200;

// The walked drops' files whose import's time has not come, in their order.
std::deque<std::vector<File>>& importsWaiting()
{
    static std::deque<std::vector<File>> waiting;
    return waiting;
}

void importWalkedDrop(const DropInWalk& drop)
{
    const DroppedWalk& walk = *drop.walk;
    for (const QString& name : walk.withoutExtension)
        showMessage(noExtensionMessage(name));
    // The drag was taken on its names alone: a drop that held nothing the
    // batch takes says so.
    if (walk.taken.empty() && walk.withoutExtension.isEmpty())
        showMessage(nothingDroppedTakenMessage());
    QWidget* window = mainWindowHost().window();
    if (walk.droppedFileTaken || (drop.held && !walk.taken.empty()))
        mainWindowHost().showFileCountText(QStringLiteral("Importing.."));
    if (walk.taken.empty())
        mainWindowHost().updateFileCountLabel();
    if (window && !WindowWait::existing())
        WindowWait::showOver(window->frameGeometry());
    // The import runs with the files taken (an empty list just closes the
    // wait window). Each timer takes the first import that waits, so that
    // drops are imported in their order whichever of their timers fires
    // first.
    importsWaiting().push_back(walk.taken);
    const qint64 wait = std::max<qint64>(0, kDropImportDelayMs - drop.sinceDrop.elapsed());
    QTimer::singleShot(int(wait), Qt::PreciseTimer, QCoreApplication::instance(), [] {
        if (importsWaiting().empty())
            return;
        const std::vector<File> files = std::move(importsWaiting().front());
        importsWaiting().pop_front();
        try {
            droppedFilesImport()(files);
        } catch (const std::exception& error) {
            WindowWait::closeIfOpen();
            showMessageBox(QStringLiteral("The dropped files could not be imported."), QString::fromUtf8(error.what()));
        }
    });
}

// The drops whose turn has come, each taken off the list before it is
// imported (a message of one lets events run, and the next answers in).
void takeWalkedDrops()
{
    for (;;) {
        std::deque<std::shared_ptr<DropInWalk>>& drops = dropsInWalk();
        auto next = drops.begin();
        while (next != drops.end() && !(*next)->walk && (*next)->held)
            ++next;
        if (next == drops.end() || !(*next)->walk)
            return;
        const std::shared_ptr<DropInWalk> drop = *next;
        drops.erase(next);
        importWalkedDrop(*drop);
    }
}

void dropWalkHeld(const std::shared_ptr<DropInWalk>& drop, const QString& heldOn)
{
    drop->held = true;
    // The wait window shows while a walk goes on; one that waits on a folder
    // that does not answer says so on the main window instead.
    const std::deque<std::shared_ptr<DropInWalk>>& drops = dropsInWalk();
    if (std::all_of(drops.begin(), drops.end(), [](const auto& other) { return other->walk || other->held; }))
        WindowWait::closeIfOpen();
    mainWindowHost().showFileCountText(platform::notAnsweringText(heldOn));
    takeWalkedDrops();
}

} // namespace

DroppedWalk walkDroppedFiles(const std::vector<File>& files)
{
    return walkDrop(files, droppedFileTypes().DropExtensions, nullptr);
}

void AddDroppedFiles(const std::vector<File>& files)
{
    if (droppedFilesObserverForTesting())
        droppedFilesObserverForTesting()(files);
    if (files.empty())
        return;
    const File& first = files.front();
    if (first && droppedSubtitleKindOf(first->name()) != DroppedSubtitleKind::None
        && BatchItems.isValidIndex(batchListView().DragOverRow)) {
        if (droppedSubtitleHandler())
            droppedSubtitleHandler()(first, batchListView().DragOverRow);
        return;
    }

    QWidget* window = mainWindowHost().window();
    if (window) {
        window->activateWindow();
        window->raise();
        WindowWait::showOver(window->frameGeometry());
    }
    // The files and folders dropped are looked at and walked beside the
    // window (a folder of the user's may not answer); the files taken are
    // imported from the walk's answer.
    auto drop = std::make_shared<DropInWalk>();
    drop->sinceDrop.start();
    dropsInWalk().push_back(drop);
    auto place = std::make_shared<WalkPlace>();
    auto walk = std::make_shared<DroppedWalk>();
    platform::workBeside(
        QCoreApplication::instance(), {},
        [walk, place, files, extensions = droppedFileTypes().DropExtensions] {
            *walk = walkDrop(files, extensions, place.get());
        },
        [drop, walk] {
            drop->walk = std::move(*walk);
            takeWalkedDrops();
        },
        [drop, place](const QString&) { dropWalkHeld(drop, place->get()); });
}

void offerDroppedSubtitle(const File& subtitle, qint64 row)
{
    if (!subtitle || !BatchItems.isValidIndex(row))
        return;
    const BatchItemPtr item = BatchItems.at(row);
    const DroppedSubtitleKind kind = droppedSubtitleKindOf(subtitle->name());
    wizardAnswers().WizardSubtitlesHard = false;
    wizardAnswers().WizardSubtitlesSoft = false;
    WindowSubtitlesWizard& wizard = WindowSubtitlesWizard::instance();
    wizard.LabelDescription->setText(
        droppedSubtitleQuestion(item->sourcePath ? platform::shownName(item->sourcePath->name()) : QString(), kind));
    wizard.PushButtonAudioPassthru->setEnabled(kind == DroppedSubtitleKind::Burnable);
    wizard.placeOverMainWindow();
    wizard.ask([item, subtitle] { attachAnswer(item, subtitle); });
}

} // namespace kestrova
