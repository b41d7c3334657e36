#pragma once

// The program's one job factory: the controller and the worker of each
// kind of job (engine/job.h), the item's handle to the controller kept in
// the item. The program installs it (installJobFactory) before it starts
// any job; the batch scheduler makes every job's controller through it.

#include "engine/job_controller.h"

namespace kestrova {

std::shared_ptr<JobController> makeController(Job job);

// Installs makeController as the program's job factory (setJobFactory).
void installJobFactory();

} // namespace kestrova
