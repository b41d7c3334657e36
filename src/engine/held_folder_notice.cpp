/*
 * Writes a stalled folder's notice to a job's row, its terminal and the watch log, and withdraws
 * it from the row later. `show` keeps its text in `m_text`, which tells `takeBack` whether there
 * is something to undo and what.
 */
#include "engine/held_folder_notice.h"

#include "engine/after_job.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "platform/path_look.h"

namespace kestrova::engine {

void logFolderHeld(const BatchItem& item, const QString& notice)
{
    if (item.fromWatchFolder)
        engineHost().appendWatchFolderLog(
            watchFolderLogEntry(item, notice + QStringLiteral(" The job goes on once it answers.")));
}

void logFolderAnswers(const BatchItem& item, const QString& notice)
{
    if (!item.fromWatchFolder)
        return;
    // "The folder "…" does not answer." becomes "The folder "…" answers
    // again: the job goes on."
    QString answers = notice;
    // Only this exact ending is swapped; a notice worded otherwise is logged unchanged.
    answers.replace(QStringLiteral("\" does not answer."), QStringLiteral("\" answers again: the job goes on."));
    engineHost().appendWatchFolderLog(watchFolderLogEntry(item, answers));
}

void HeldFolderNotice::show(const BatchItemPtr& item, const QString& heldOn)
{
    m_text = platform::notAnsweringText(heldOn);
    item->StatusText = m_text;
    item->EncodeTerminalOutput += EOL() + m_text + EOL();
    engineHost().repaintItemRow(item);
    logFolderHeld(*item, m_text);
}

void HeldFolderNotice::takeBack(const BatchItemPtr& item, const QString& statusBefore)
{
    // Empty means no notice stands, so a look answered in time logs nothing.
    if (m_text.isEmpty())
        return;
    if (item->StatusText == m_text)
        item->StatusText = statusBefore;
    // Logged even when the row's stage has moved on since.
    logFolderAnswers(*item, m_text);
    m_text.clear();
    engineHost().repaintItemRow(item);
}

} // namespace kestrova::engine
