#pragma once

// The chapter options of the output.

#include "records/record_body.h"

namespace kestrova {

#include "records/fields_chapters.inc"

struct ChaptersObject {
    KESTROVA_RECORD_BODY(KESTROVA_CHAPTERSOBJECT_FIELDS)
};

} // namespace kestrova
