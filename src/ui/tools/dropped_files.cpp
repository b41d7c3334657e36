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
#include "prefs/preferences.h"
#include "records/batch_item.h"
#include "tools/subtitle_attach.h"
#include "ui/tools/window_subtitles_wizard.h"

#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace kestrova {

namespace {

std::function<void(std::vector<File>)>& importOverride()
{
    static std::function<void(std::vector<File>)> import;
    return import;
}

bool listed(const QString& key)
{
    return droppedFileTypes().DropExtensions.contains(key, Qt::CaseInsensitive);
}

// A dropped folder, walked in place.
void walkFolder(const File& folder, std::vector<File>& taken)
{
    if (!folder->exists())
        return;
    std::vector<File> stack{folder};
    while (!stack.empty()) {
        const File entry = stack.back();
        stack.pop_back();
        if (!entry->isFolder()) {
            const QString extension = entry->extension();
            if (!extension.isEmpty() && listed(QLatin1Char('.') + extension + QLatin1Char('.')))
                taken.push_back(entry);
            continue;
        }
        // Every entry, hidden ones and names that are not UTF-8 among them,
        // in the order of their names.
        std::vector<platform::FolderEntry> entries = platform::folderEntries(entry->path());
        std::sort(entries.begin(), entries.end(),
                  [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
        for (const platform::FolderEntry& found : entries) {
            if (found.isLink) // a link ends its folder's listing
                break;
            stack.push_back(entry->child(found.name));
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

DroppedWalk walkDroppedFiles(const std::vector<File>& files)
{
    DroppedWalk walk;
    for (const File& file : files) {
        if (!file)
            continue;
        if (file->isFolder()) {
            walkFolder(file, walk.taken);
            continue;
        }
        const QString extension = file->extension();
        if (extension.isEmpty()) {
            walk.withoutExtension << file->name();
        } else if (listed(QLatin1Char('.') + extension)) {
            walk.taken.push_back(file);
            walk.droppedFileTaken = true;
        }
    }
    return walk;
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

    const DroppedWalk walk = walkDroppedFiles(files);
    for (const QString& name : walk.withoutExtension)
        showMessage(noExtensionMessage(name));
    QWidget* window = mainWindowHost().window();
    if (walk.droppedFileTaken)
        mainWindowHost().showFileCountText(QStringLiteral("Importing.."));
    if (walk.taken.empty())
        mainWindowHost().updateFileCountLabel();
    if (window) {
        window->activateWindow();
        window->raise();
        WindowWait::showOver(window->frameGeometry());
    }
    // The import runs once the drop has ended, with the files taken now
    // (an empty list just closes the wait window).
    QTimer::singleShot(200, [files = walk.taken] {
        try {
            droppedFilesImport()(files);
        } catch (const std::exception& error) {
            WindowWait::closeIfOpen();
            showMessageBox(QStringLiteral("The dropped files could not be imported."), QString::fromUtf8(error.what()));
        }
    });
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
