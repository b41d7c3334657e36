#pragma once

// Settings of one output audio stream.

#include "records/record_body.h"
#include "records/source_facts.h"

#include <memory>

namespace kestrova {

#include "records/fields_audio.inc"

struct AudioObject {
    KESTROVA_RECORD_BODY(KESTROVA_AUDIOOBJECT_FIELDS)

    // Not a field: not saved or compared with the settings. What the
    // outside sound file (ExternalFile) holds, stream by stream, read once
    // as it was added; null where it was not read then
    // (rules/source_streams.h then reads ExternalaudioStreams). Shared
    // by the record's copies.
    std::shared_ptr<const SourceFacts> externalSource;
};

} // namespace kestrova
