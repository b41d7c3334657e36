#pragma once

// One entry of an item's filter chain: its identity and, flat, the
// parameters of every filter type.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_filter.inc"

struct FilterObject {
    KESTROVA_RECORD_BODY(KESTROVA_FILTEROBJECT_FIELDS)
};

} // namespace kestrova
