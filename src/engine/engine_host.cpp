/*
 * Supplies the headless host's desktop actions and keeps the one host that the engine reaches
 * through engineHost(). An installed host is borrowed, so it must outlive its use or be taken out
 * with nullptr first.
 */
#include "engine/engine_host.h"

#include "batch/file_helpers.h"
#include "platform/desktop_services.h"
#include "platform/user_folders.h"
#include "prefs/settings_file.h"
#include "records/batch_item.h"

#include <QCoreApplication>

namespace kestrova {

namespace {

EngineHost*& installedHost()
{
    // Returned by reference, so that setEngineHost() writes the same pointer engineHost() reads.
    static EngineHost* host = nullptr;
    return host;
}

} // namespace

void EngineHost::showNotification(const File& outputFile)
{
    if (!outputFile)
        return;
    platform::notificationService().notify(QStringLiteral("Finished Processing"), outputFile->name(),
                                           platform::programResourcesFolder() + QStringLiteral("/AboutIcon.png"));
}

void EngineHost::revealFile(const BatchItemPtr& item, const File& file)
{
    // Held weakly, so that a waiting answer does not keep the item alive; if the item is gone by
    // then, the answer is dropped.
    const std::weak_ptr<BatchItem> held = item;
    showInFolder(file, [held](const QString& why) {
        const BatchItemPtr shown = held.lock();
        if (!shown)
            return;
        shown->outputNotShown = why;
        engineHost().repaintItemRow(shown);
    });
}

platform::TrashMove EngineHost::moveToTrash(const QString& path)
{
    return platform::moveToTrash(path);
}

void EngineHost::quitApplication()
{
    // Saved first, as quit() ends the event loop.
    SavePreferences();
    QCoreApplication::quit();
}

void EngineHost::saveSettings()
{
    SavePreferences();
}

void EngineHost::powerOff()
{
    platform::powerService().powerOff();
}

EngineHost& engineHost()
{
    if (EngineHost* host = installedHost())
        return *host;
    static EngineHost headless;
    return headless;
}

void setEngineHost(EngineHost* host)
{
    installedHost() = host;
}

} // namespace kestrova
