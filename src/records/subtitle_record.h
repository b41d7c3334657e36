#pragma once

// One soft or burned-in subtitle of the output.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_subtitle.inc"

struct SubtitleObject {
    KESTROVA_RECORD_BODY(KESTROVA_SUBTITLEOBJECT_FIELDS)
};

} // namespace kestrova
