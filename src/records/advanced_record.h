#pragma once

// Advanced encoder, decoder and muxer options.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_advanced.inc"

struct AdvancedObject {
    KESTROVA_RECORD_BODY(KESTROVA_ADVANCEDOBJECT_FIELDS)
};

} // namespace kestrova
