#pragma once

// A short run of a program on the calling thread, for work beside the main
// thread that runs many of them (the stream table's measurement): the
// child is started with vfork, sharing the program's memory until its exec
// rather than copying the map of it, so that a start costs the program the
// same small time however large it has grown; a QProcess child
// (process_runner.h) is forked whole. The program is started directly with
// its arguments, never through a shell; its input is the null device, its
// output and error one pipe; it ends with the program (PR_SET_PDEATHSIG),
// and runs at the priority of the thread that starts it, or at the lowest
// from its start.

#include "platform/process_runner.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace kestrova::platform {

// The priority a child starts at: the starting thread's, or the lowest, in
// the processor (nice 19) and in the disks (the idle class: its reads and
// writes wait while anyone else's are pending), set in the child before
// its program begins, so that every thread it starts has them too.
enum class RunPriority { Inherited, Lowest };

// Runs `program` to its end and gives its merged output. After `timeoutMs`
// (-1: no limit), or once `stop` is raised, the child is killed and
// `timedOut` set. Bounded by processor time (process_runner.h's RunBound),
// the time since its start is bounded at twenty times the bound, for a
// child that waits on something else for ever. Once `lower` is raised, the child goes on at the lowest
// priority (it is looked at as often as `stop` is).
RunResult spawnToEnd(const QString& program, const QStringList& arguments, int timeoutMs,
                     const std::atomic<bool>* stop = nullptr, RunBound bound = RunBound::Wall,
                     const std::atomic<bool>* lower = nullptr, RunPriority priority = RunPriority::Inherited);

// Lowers the calling thread (and the children it starts after) to the
// lowest priority: work that must never slow what the user waits for.
void lowerThisThreadsPriority();

} // namespace kestrova::platform
