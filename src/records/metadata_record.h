#pragma once

// The metadata tags of the output file.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_metadata.inc"

struct MetadataObject {
    KESTROVA_RECORD_BODY(KESTROVA_METADATAOBJECT_FIELDS)
};

} // namespace kestrova
