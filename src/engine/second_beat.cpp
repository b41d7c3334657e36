/*
 * Drives listeners from one shared timer, which is created at the first join that finds an
 * application and runs only while someone is joined. Each timeout goes through beat(), which calls
 * the listeners in the order they joined.
 */
#include "engine/second_beat.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace kestrova {

SecondBeat& secondBeat()
{
    static SecondBeat beat;
    return beat;
}

int SecondBeat::join(std::function<void()> onBeat, Keeps keeps)
{
    // Asked before the new listener is stored, since keepsTime() would count it afterwards.
    const bool firstClock = keeps == Keeps::Time && !keepsTime();
    const int id = nextId_++;
    if (!clock_.isValid())
        clock_.start();
    listeners_.push_back({id, keeps, std::move(onBeat), clock_.elapsed()});
    if (!timer_) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return id;
        timer_ = new QTimer(app);
        timer_->setInterval(PeriodMs);
        QObject::connect(timer_, &QTimer::timeout, app, [this] { beat(); });
    }
    // start() on a running timer begins its interval anew, so the first Time listener gets a whole
    // period before its first beat.
    if (firstClock || !timer_->isActive())
        timer_->start();
    return id;
}

void SecondBeat::leave(int id)
{
    std::erase_if(listeners_, [id](const Listener& listener) { return listener.id == id; });
    if (listeners_.empty() && timer_)
        timer_->stop();
}

bool SecondBeat::isJoined(int id) const
{
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [id](const Listener& listener) { return listener.id == id; });
}

bool SecondBeat::keepsTime() const
{
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [](const Listener& listener) { return listener.keeps == Keeps::Time; });
}

void SecondBeat::restartSecond()
{
    if (timer_ && timer_->isActive())
        timer_->start();
}

bool SecondBeat::isRunning() const
{
    return timer_ && timer_->isActive();
}

void SecondBeat::beat()
{
    ++beats_;
    // Those who listen now; each is looked up again before its call, since
    // an earlier one may make another leave (a job's ending) or join.
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const Listener& listener : listeners_)
        ids.push_back(listener.id);
    for (const int id : ids) {
        const auto found = std::find_if(listeners_.begin(), listeners_.end(),
                                        [id](const Listener& listener) { return listener.id == id; });
        if (found == listeners_.end())
            continue;
        // A Time listener that joined under half a period ago sits this beat out: joining 0.7 into
        // a period, it is first called after 1.3 periods; joining at 0.3, after 0.7.
        if (found->keeps == Keeps::Time && clock_.elapsed() - found->joinedMs < PeriodMs / 2)
            continue;
        // A copy: the call may join others, which moves the vector.
        const std::function<void()> onBeat = found->onBeat;
        onBeat();
    }
}

} // namespace kestrova
