#pragma once

// The check that refuses stream copy ("PassThru") while an item holds what
// cannot go with it: video filters for the video stream ("Video"), audio
// filters for an audio stream ("Audio"), a burned-in subtitle for the video
// stream ("HardburnSubtitles"). On the first record that counts it shows
// one message and answers true; otherwise false, with no message. Any other
// kind is compared with the filters' kind and answers without a message.
// Letter case is ignored throughout.

#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

bool CheckPassthruConflicts(const BatchItem& item, const QString& kind);

// While a format rule runs, the messages of the check wait for the rule's
// end: a message box in the middle of the rule's steps would run the event
// loop between them. Holds nest; the last release shows what was held, in
// order.
void holdPassthruMessages();
void releasePassthruMessages();

} // namespace kestrova
