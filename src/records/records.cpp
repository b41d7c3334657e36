/*
 * Stops the build when a record's field table gains or loses a row without its count here
 * following, and numbers the items.
 */
#include "records/records.h"

#include <atomic>

// The record classes are header-only; this unit checks their shapes.
namespace kestrova {
static_assert(VideoObject::fieldCount == 21);
static_assert(AudioObject::fieldCount == 16);
static_assert(SubtitleObject::fieldCount == 28);
static_assert(MetadataObject::fieldCount == 18);
static_assert(ChaptersObject::fieldCount == 5);
static_assert(GeneralObject::fieldCount == 20);
static_assert(AdvancedObject::fieldCount == 342);
static_assert(FilterObject::fieldCount == 447);
static_assert(BatchItem::fieldCount == 100);

ItemSerial::ItemSerial()
{
    static std::atomic<quint64> last{0};
    // The atomic increment gives objects constructed on different threads distinct values,
    // starting at 1.
    m_value = ++last;
}
} // namespace kestrova
