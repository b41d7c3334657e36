#pragma once

// The start of a normal encode: a waiting item gets its lines and becomes a
// queued job of the batch, which the main window's scheduler then runs. What
// it asks of the windows goes through cmdlineHost().

#include "cmdline/cmdline_host.h"
#include "records/records.h"

namespace kestrova {

// Starts the item at index: closes the editors when the preferences say so,
// offers "Save As" when asked, builds its lines (in the mode "DASH" when the
// item asks for DASH output), shows the command-line editor when asked or
// when Alt was held at Start, then queues the item (status 1), empties its
// console text and wakes the scheduler. An item whose lines cannot be built
// (its output cannot be created, an unknown pass setting) is told in a
// message and stays as it was. Returns true when the item was queued.
bool StartItemEncoding(qint64 index);

// The "Save As" step: proposes the item's output file (or the default one)
// and stores the user's choice as its output file. Never fails.
void AskOutputFileName(qint64 index);

} // namespace kestrova
