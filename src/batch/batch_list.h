#pragma once

// The batch list: the items in display order (row i of the batch list view
// is element i). The list owns its items through shared handles; anything
// that lives across events (a job, a window, a timer) keeps an item's handle,
// never a row index, so that rows can be removed or reordered at any time.

#include "records/records_fwd.h"

#include <vector>

namespace kestrova {

class BatchList {
public:
    using const_iterator = std::vector<BatchItemPtr>::const_iterator;

    qint64 count() const { return qint64(m_items.size()); }
    qint64 lastIndex() const { return count() - 1; }
    bool isEmpty() const { return m_items.empty(); }

    // The item at an index; OutOfBoundsException outside 0..lastIndex().
    const BatchItemPtr& at(qint64 index) const;
    const BatchItemPtr& operator[](qint64 index) const { return at(index); }
    bool isValidIndex(qint64 index) const { return index >= 0 && index < count(); }

    // Index of an item held by handle, -1 when it is not (any longer) in the list.
    qint64 indexOf(const BatchItem* item) const;
    qint64 indexOf(const BatchItemPtr& item) const { return indexOf(item.get()); }
    bool contains(const BatchItemPtr& item) const { return indexOf(item) >= 0; }

    // A null item is refused with NilObjectException: no element is ever null.
    void append(BatchItemPtr item);
    void insert(qint64 index, BatchItemPtr item); // 0..count()
    BatchItemPtr takeAt(qint64 index);
    void removeAt(qint64 index) { takeAt(index); }
    void move(qint64 from, qint64 to);
    void clear() { m_items.clear(); }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::vector<BatchItemPtr> m_items;
};

// The program's batch list (main thread; its selection is in
// batch/batch_list_view.h). Empty again with InitialiseModuleState.
extern BatchList BatchItems;

} // namespace kestrova
