#pragma once

// General, stream-selection and muxer options, passes and custom options.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_general.inc"

struct GeneralObject {
    KESTROVA_RECORD_BODY(KESTROVA_GENERALOBJECT_FIELDS)
};

} // namespace kestrova
