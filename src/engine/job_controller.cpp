/*
 * Makes a job's controller, through the installed factory when there is one and otherwise as a
 * `MainEngine` with its `FFmpegEngine` worker.
 */
#include "engine/job_controller.h"

#include "engine/main_engine.h"
#include "records/batch_item.h"

namespace kestrova {

namespace {

JobFactory& installedFactory()
{
    static JobFactory factory;
    return factory;
}

} // namespace

JobController::JobController(Job job, QObject* parent) : QObject(parent), job_(std::move(job)) {}

JobController::~JobController() = default;

void setJobFactory(JobFactory factory)
{
    installedFactory() = std::move(factory);
}

std::shared_ptr<JobController> makeJobController(Job job)
{
    if (const JobFactory& factory = installedFactory())
        return factory(std::move(job));
    const BatchItemPtr item = job.item;
    requireObject(item, "job without an item");
    // The worker is made from `job` before the next line moves it away.
    auto worker = std::make_unique<FFmpegEngine>(job);
    auto controller = std::make_shared<MainEngine>(std::move(job), std::move(worker));
    // Item and controller now hold each other until the ending resets `Engine`.
    item->Engine = controller;
    return controller;
}

} // namespace kestrova
