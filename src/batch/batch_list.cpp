/*
 * Implements the checked access and reordering of the batch list. Positions and null items are
 * checked before the vector is touched, so a refused call leaves the list as it was.
 */
#include "batch/batch_list.h"

#include "records/batch_item.h"

#include <algorithm>

namespace kestrova {

BatchList BatchItems;

const BatchItemPtr& BatchList::at(qint64 index) const
{
    if (!isValidIndex(index))
        throw OutOfBoundsException("batch list index out of bounds");
    return m_items[size_t(index)];
}

// Compares addresses, not contents: another item with equal fields is not found.
qint64 BatchList::indexOf(const BatchItem* item) const
{
    if (!item)
        return -1;
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [item](const BatchItemPtr& p) { return p.get() == item; });
    return it == m_items.end() ? -1 : qint64(it - m_items.begin());
}

void BatchList::append(BatchItemPtr item)
{
    if (!item)
        throw NilObjectException("null batch item");
    m_items.push_back(std::move(item));
}

void BatchList::insert(qint64 index, BatchItemPtr item)
{
    if (!item)
        throw NilObjectException("null batch item");
    // An index equal to count() is allowed and appends.
    if (index < 0 || index > count())
        throw OutOfBoundsException("batch list insert position out of bounds");
    m_items.insert(m_items.begin() + index, std::move(item));
}

BatchItemPtr BatchList::takeAt(qint64 index)
{
    // Copies the handle first, because erasing would destroy the element that at() refers to.
    BatchItemPtr item = at(index);
    m_items.erase(m_items.begin() + index);
    return item;
}

void BatchList::move(qint64 from, qint64 to)
{
    BatchItemPtr item = at(from);
    if (to < 0 || to >= count())
        throw OutOfBoundsException("batch list move target out of bounds");
    // `to` is the item's final index, counted after its removal: with A, B, C, move(0, 2) leaves
    // B, C, then inserts A at 2, giving B, C, A.
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
}

} // namespace kestrova
