#pragma once

// The rows the option search looks through: every row of the option table,
// made when the main window opens.

#include <QStringList>

namespace kestrova {

struct OptionSearch {
    QStringList SearchDataBase;
};

// The program's one search list (main thread); back to empty with
// InitialiseModuleState.
OptionSearch& optionSearch();

} // namespace kestrova
