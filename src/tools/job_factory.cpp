/*
 * Turns a job into its running parts: the kind held in the job selects a controller class and, for
 * all but the extraction of images, a worker handed to it ready made. The controller is kept in
 * the batch item as well as returned, so both hold the same object.
 */
#include "tools/job_factory.h"

#include "engine/main_engine.h"
#include "records/batch_item.h"
#include "tools/dvd_job.h"
#include "tools/images_to_movie_job.h"
#include "tools/movie_to_images_job.h"
#include "tools/preview_job.h"

namespace kestrova {

namespace {

template <class Controller, class Worker>
std::shared_ptr<JobController> engineJob(Job job)
{
    // The job is moved into the controller below, so the item is taken out first and the worker
    // gets a copy.
    const BatchItemPtr item = job.item;
    auto worker = std::make_unique<Worker>(job);
    auto controller = std::make_shared<Controller>(std::move(job), std::move(worker));
    item->Engine = controller;
    return controller;
}

template <class... Kinds>
struct Overloaded : Kinds... {
    using Kinds::operator()...;
};
template <class... Kinds>
Overloaded(Kinds...) -> Overloaded<Kinds...>;

} // namespace

std::shared_ptr<JobController> makeController(Job job)
{
    requireObject(job.item, "job without an item");
    // The lambdas leave their argument unnamed because it refers into job.kind, which the move
    // takes from.
    return std::visit(
        Overloaded{
            [&job](const jobs::Encode&) { return engineJob<MainEngine, FFmpegEngine>(std::move(job)); },
            [&job](const jobs::Merge&) { return engineJob<MainEngine, FFmpegEngine>(std::move(job)); },
            [&job](const jobs::Disc&) { return engineJob<DVDMainEngine, DVDFFmpegEngine>(std::move(job)); },
            [&job](const jobs::Preview&) { return engineJob<PreviewMainEngine, PreviewFFmpegEngine>(std::move(job)); },
            [&job](const jobs::ImagesToMovie&) {
                return engineJob<ImagesToMovieMainEngine, ImagesToMovieFFmpegEngine>(std::move(job));
            },
            [&job](const jobs::MovieToImages&) -> std::shared_ptr<JobController> {
                // This controller makes its own worker in Initialize, and the item keeps it in
                // MTIEngine instead of Engine.
                const BatchItemPtr item = job.item;
                auto controller = std::make_shared<MovieToImagesMainEngine>(std::move(job));
                item->MTIEngine = controller;
                return controller;
            },
        },
        job.kind);
}

void installJobFactory()
{
    setJobFactory(makeController);
}

} // namespace kestrova
