/*
 * Decides whether an item's subtitles or filters rule out the 'Passthru' codec, and reports the
 * first conflict found. The message is shown at once or, while a hold is on, queued until the last
 * hold is released.
 */
#include "ui/settings/passthru_check.h"

#include "app/messages.h"
#include "batch/text_compare.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/subtitle_record.h"

#include <utility>
#include <vector>

namespace kestrova {

namespace {

// Holds nest, so every hold needs its own release.
int g_holds = 0;
std::vector<std::pair<QString, QString>> g_held;

void tell(const QString& message, const QString& explanation)
{
    if (g_holds > 0)
        g_held.emplace_back(message, explanation);
    else
        showMessageBox(message, explanation);
}

} // namespace

void holdPassthruMessages()
{
    ++g_holds;
}

void releasePassthruMessages()
{
    // A release without a hold does nothing; after two holds, the first release only lowers the
    // count to 1.
    if (g_holds == 0 || --g_holds > 0)
        return;
    // The queue is emptied before a box opens, so messages added meanwhile cannot disturb the
    // loop.
    const auto held = std::exchange(g_held, {});
    for (const auto& [message, explanation] : held)
        showMessageBox(message, explanation);
}

bool CheckPassthruConflicts(const BatchItem& item, const QString& kind)
{
    // This kind is looked up among the subtitles; the filters are not searched.
    if (sameText(kind, QStringLiteral("HardburnSubtitles"))) {
        for (const auto& subtitle : item.EncodeSubtitleObjects) {
            if (subtitle && sameText(subtitle->Type, QStringLiteral("Hard"))) {
                tell(QStringLiteral("You cannot set the video codec to 'Passthru' when hardburning subtitles are "
                                    "present."),
                     QStringLiteral("First remove the hardburning subtitles in the right pane."));
                return true;
            }
        }
        return false;
    }
    for (const auto& filter : item.EncodeFilterObjects) {
        if (!filter || !sameText(filter->filterKind, kind))
            continue;
        if (sameText(kind, QStringLiteral("Video")))
            tell(QStringLiteral("You cannot set the video codec to 'Passthru' when video filters are present."),
                 QStringLiteral("First remove all video filters in the right pane."));
        else if (sameText(kind, QStringLiteral("Audio")))
            tell(QStringLiteral("You cannot set the audio codec to 'Passthru' when audio filters are present."),
                 QStringLiteral("First remove all audio filters in the right pane."));
        // Any other matching kind is a conflict too, but without a message.
        return true;
    }
    return false;
}

} // namespace kestrova
