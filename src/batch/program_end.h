#pragma once

// The program's end, once it is asked for (the user's quit, a quit signal,
// the "When Finished" quit): from then on nothing new starts. The scheduler
// starts no job and queues none, the import makes no more items of the files
// it still holds, and the watch folders hand no file over; what runs is
// stopped as the program's end. Main thread only.

namespace kestrova {

// Raised once the program is asked to end; lowered only by a fresh module
// state (InitialiseModuleState).
bool programIsEnding();
void markProgramEnding();

} // namespace kestrova
