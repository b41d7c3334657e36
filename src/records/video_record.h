#pragma once

// Settings of the output's video stream.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_video.inc"

struct VideoObject {
    KESTROVA_RECORD_BODY(KESTROVA_VIDEOOBJECT_FIELDS)
};

} // namespace kestrova
