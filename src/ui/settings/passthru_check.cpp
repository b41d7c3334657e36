#include "ui/settings/passthru_check.h"

#include "app/messages.h"
#include "batch/module_state.h"
#include "batch/text_compare.h"

namespace kestrova {

bool CheckPassthruConflicts(const batchObject& item, const QString& kind)
{
    if (sameText(kind, QStringLiteral("HardburnSubtitles"))) {
        for (const auto& subtitle : item.EncodeSubtitleObjects) {
            if (subtitle && sameText(subtitle->Type, QStringLiteral("Hard"))) {
                ShowMessage(QStringLiteral("You cannot set the video codec to 'Passthru' when hardburning subtitles are "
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
            ShowMessage(QStringLiteral("You cannot set the video codec to 'Passthru' when video filters are present."),
                        QStringLiteral("First remove all video filters in the right pane."));
        else if (sameText(kind, QStringLiteral("Audio")))
            ShowMessage(QStringLiteral("You cannot set the audio codec to 'Passthru' when audio filters are present."),
                        QStringLiteral("First remove all audio filters in the right pane."));
        return true;
    }
    return false;
}

bool CheckPassthruConflicts(const QString& kind)
{
    return CheckPassthruConflicts(requireObject(BatchItems.at(SelectedBatchIndex), "null batch item"), kind);
}

} // namespace kestrova
