#pragma once

// The item (and the record of it) that a settings window stores into, held
// by handle. Whoever fills the window sets it: a loader, or a format rule
// before it sets the window's controls. Once the item has left the batch,
// or the record its item, the target is gone and the window's handlers
// store nothing.

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "records/records_fwd.h"

#include <algorithm>
#include <memory>

namespace kestrova {

class ItemTarget {
public:
    void set(const BatchItemPtr& item)
    {
        m_item = item;
        m_set = true;
    }
    void clear()
    {
        m_item.reset();
        m_set = false;
    }
    // Whether a target was ever set (a window shown before any loader ran
    // has none).
    bool isSet() const { return m_set; }
    // The item while it is in the batch, else null.
    BatchItemPtr item() const
    {
        BatchItemPtr item = m_item.lock();
        return item && BatchItems.contains(item) ? item : nullptr;
    }

private:
    std::weak_ptr<BatchItem> m_item;
    bool m_set = false;
};

template <class Record>
class RecordTarget {
public:
    using Array = RecordArray<Record> BatchItem::*;

    explicit RecordTarget(Array array) : m_array(array) {}

    void set(const BatchItemPtr& item, const std::shared_ptr<Record>& record)
    {
        m_item.set(item);
        m_record = record;
    }
    void clear()
    {
        m_item.clear();
        m_record.reset();
    }
    BatchItemPtr item() const { return m_item.item(); }
    bool isSet() const { return m_item.isSet(); }
    // The record while its item is in the batch and holds it, else null.
    std::shared_ptr<Record> record() const
    {
        const BatchItemPtr item = m_item.item();
        std::shared_ptr<Record> record = m_record.lock();
        if (!item || !record)
            return nullptr;
        const RecordArray<Record>& array = (*item).*m_array;
        return std::find(array.begin(), array.end(), record) != array.end() ? record : nullptr;
    }

private:
    Array m_array;
    ItemTarget m_item;
    std::weak_ptr<Record> m_record;
};

// What every handler of the settings windows does with a value: store it
// into its field of the target record, except while LoadingSettings is
// raised or when the target is gone (a null record).
template <class Record, class Field, class Value>
void storeField(const std::shared_ptr<Record>& record, Field Record::*field, const Value& value)
{
    if (!LoadingSettings && record)
        (*record).*field = value;
}

} // namespace kestrova
