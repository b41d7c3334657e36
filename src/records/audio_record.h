#pragma once

// Settings of one output audio stream.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_audio.inc"

struct AudioObject {
    KESTROVA_RECORD_BODY(KESTROVA_AUDIOOBJECT_FIELDS)
};

} // namespace kestrova
