#pragma once

// The program's values host of the format rules (rules/rule_values.h),
// without a display, with the two picks the matrix makes as a user makes
// them in the windows.

#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "records/batch_item.h"
#include "records/video_record.h"
#include "rules/rule_controls.h"
#include "rules/rule_frames.h"
#include "rules/rule_values.h"
#include "rules/stream_rules.h"

namespace kestrova::test {

class HandlerModel : public RuleValuesHost {
public:
    // The user picks a video codec row for the rules' item: the codec
    // list's handler (rules of the item's container, then the store).
    void pickVideoCodec(const QString& codec)
    {
        const BatchItemPtr item = ruleItem();
        if (LoadingSettings || !item || !item->video())
            return;
        editingSelection().SelectedAudioStreamIndex = 0;
        applyVideoCodecRules(item->EncodeContainer, codec);
        item->video()->codec = codec;
        if (sameText(codec, QStringLiteral("XVID")))
            setText(ctl::VideoFOURCC, QStringLiteral("XVID"));
    }

    // The user picks an audio codec row.
    void pickAudioCodec(qint64 row) { selectRow(ctl::Convert_AudioCodec, row); }
};

} // namespace kestrova::test
