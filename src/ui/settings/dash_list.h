#pragma once

// The DASH representation list of the advanced settings window: one row per
// output variant of an item's DASH run, with its number (shown only), its
// frame size and its video bitrate. It is the program's one list of
// representations, held by the window (never by an item or a preset): a
// DASH start reads its rows as they are then, cells as typed, and the line
// builder checks them.

#include "cmdline/common/build_request.h"

#include <QTableWidget>

#include <vector>

namespace kestrova {

class DashList : public QTableWidget {
    Q_OBJECT
public:
    explicit DashList(QWidget* parent = nullptr);

    // Appends a row with the next number; its size cell is editable, its
    // bitrate cell only when bitrateEditable.
    void addRepresentation(const QString& size, const QString& bitrate, bool bitrateEditable);
    // Removes every selected row, from the last to the first.
    void removeSelected();
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);

    // The rows' size and bitrate cells, in row order.
    std::vector<DashRepresentation> representations() const;

private:
    int m_nextNumber = 1;
};

} // namespace kestrova
