#pragma once

// The machinery every record class is made with. Each record is plain data:
// its fields come from one table (fields_*.inc) in declaration order, so that
// the initial values, the copies, the field visitor and the preset key tables
// all follow the same list.

#include "records/record_types.h"

// A table may carry more columns after the initial value (the advanced
// record's neutral values); these macros pass them by.
#define KESTROVA_FIELD_DECLARE(Type, Name, Init, ...) Type Name = Init;
#define KESTROVA_FIELD_COUNT(Type, Name, Init, ...) +1
#define KESTROVA_FIELD_VISIT(Type, Name, Init, ...) visitor(#Name, Name);

// Declares the fields of a record class with their initial values, the field
// count, and visitFields(visitor), which calls visitor(name, field) for each
// field in declaration order.
#define KESTROVA_RECORD_BODY(FIELDS)                                                                                   \
    FIELDS(KESTROVA_FIELD_DECLARE)                                                                                     \
    static constexpr int fieldCount = 0 FIELDS(KESTROVA_FIELD_COUNT);                                                  \
    template <class Visitor>                                                                                           \
    void visitFields(Visitor&& visitor)                                                                                \
    {                                                                                                                  \
        FIELDS(KESTROVA_FIELD_VISIT)                                                                                   \
    }                                                                                                                  \
    template <class Visitor>                                                                                           \
    void visitFields(Visitor&& visitor) const                                                                          \
    {                                                                                                                  \
        FIELDS(KESTROVA_FIELD_VISIT)                                                                                   \
    }
