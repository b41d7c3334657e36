#pragma once

// What the batch scheduler holds of a running job: its controller. The
// one job factory (setJobFactory) makes the controller that fits the job's
// kind and keeps it in the item; the scheduler starts it and hears from it
// by its signals: leftLane when its last ffmpeg run has ended (its place
// among the running jobs is free, its item still busy while the output is
// checked), ending when its ending begins (the scheduler then sets the item
// idle, before the after-job actions run, and lowers its count).

#include "engine/job.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kestrova {

// Who stopped a job: the user (a Stop, Stop All) or the program's end (a
// quit the system asked for). A job the program's end stopped did not end:
// its ffmpeg is given less time to finish, and an item a watch folder sent
// is taken again at the next start (engine/after_job.h).
enum class StopCause { User, ProgramEnd };

class JobController : public QObject {
    Q_OBJECT
public:
    explicit JobController(Job job, QObject* parent = nullptr);
    ~JobController() override;

    const Job& job() const { return job_; }
    const BatchItemPtr& item() const { return job_.item; }

    // Starts the job (the scheduler, once; the item is encoding by then).
    virtual void begin() = 0;
    // The user's (or the program's end's) stop.
    virtual void requestStop(StopCause cause = StopCause::User) = 0;
    // True once the job has run its ending.
    virtual bool hasEnded() const = 0;

signals:
    // The job's last ffmpeg run has ended.
    void leftLane();
    // The ending begins: the item is set idle by the scheduler in this
    // call. `converted` after a successful job.
    void ending(bool converted);

protected:
    Job job_;
};

// Makes the controller of a job's kind and keeps it in the job's item.
using JobFactory = std::function<std::shared_ptr<JobController>(Job job)>;
// The program's factory, installed by the program at its start (the tools'
// one knows every kind); without one, the engine's own controller runs
// every job, and a kind whose work is not the engine's fails as "not
// available".
void setJobFactory(JobFactory factory);
std::shared_ptr<JobController> makeJobController(Job job);

} // namespace kestrova
