#pragma once

// The DASH representation list of the advanced settings window: one row per
// output variant of an item's DASH run, with its number (shown only), its
// frame size and its video bitrate. The list shows and edits the program's
// one list of representations (DashRepresentations, which the line builder
// reads and checks): every added, removed or edited row is written there at
// once, cells as typed.

#include <QTableWidget>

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

    // Shows the program's list again (the rows' numbers count from 1).
    void showRepresentations();

private:
    void writeRepresentations();

    int m_nextNumber = 1;
    int m_silent = 0;
};

} // namespace kestrova
