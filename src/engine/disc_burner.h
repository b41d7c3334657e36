#pragma once

// The disc burner behind the DVD job: lists the writable drives and burns
// an image to one of them, neither waiting on the main thread. The real one
// speaks to xorriso; tests install a fake, so that no test ever burns a
// disc. While QStandardPaths' test mode is on the real burner lists no
// drive and burns nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kestrova::engine {

class DiscBurner {
public:
    using DrivesFound = std::function<void(const QStringList& drives)>;
    virtual ~DiscBurner() = default;
    // Looks for the drives a disc can be burned in (device paths, first
    // one first) without waiting: `found` gets them on a later turn of the
    // main thread's event loop, never inside this call. The listing is the
    // caller's: destroying it drops the answer (and ends its probe); from
    // inside `found` it may be released only through deleteLater().
    virtual std::unique_ptr<QObject> listDrives(DrivesFound found) = 0;
    // Burns `image` to `drive` without waiting; `done` gets true when the
    // burn succeeded, with the burner's output.
    virtual void burn(const QString& image, const QString& drive,
                      std::function<void(bool ok, const QString& output)> done) = 0;
};

// `xorriso -devices` for the drives, `xorriso -as cdrecord -v dev=<drive>
// -eject <image>` for the burn (argument lists, no shell), both run beside
// the main thread (platform::AsyncRun).
class XorrisoBurner : public DiscBurner {
public:
    // `listInTestMode`: the drives are probed under QStandardPaths' test
    // mode too (the window benchmark measures the real probe); it never
    // burns there.
    explicit XorrisoBurner(bool listInTestMode = false) : m_listInTestMode(listInTestMode) {}
    std::unique_ptr<QObject> listDrives(DrivesFound found) override;
    void burn(const QString& image, const QString& drive,
              std::function<void(bool ok, const QString& output)> done) override;
    // The drive paths in `xorriso -devices` output ("0  -dev '/dev/sr0' rwrw-- : ...").
    static QStringList parseDevices(const QString& output);

private:
    bool m_listInTestMode = false;
};

// A listing answered on a later turn of the event loop, or when its owner
// calls answer(); destroyed first, it answers nothing.
class QueuedDriveListing : public QObject {
public:
    QueuedDriveListing(QStringList drives, DiscBurner::DrivesFound found, bool held)
        : m_drives(std::move(drives)), m_found(std::move(found))
    {
        if (!held)
            QTimer::singleShot(0, this, [this] { answer(); });
    }
    void answer()
    {
        if (DiscBurner::DrivesFound found = std::exchange(m_found, nullptr))
            found(m_drives);
    }

private:
    QStringList m_drives;
    DiscBurner::DrivesFound m_found;
};

class FakeDiscBurner : public DiscBurner {
public:
    std::unique_ptr<QObject> listDrives(DrivesFound found) override
    {
        ++listings;
        auto listing = std::make_unique<QueuedDriveListing>(driveList, std::move(found), holdListings);
        if (holdListings)
            held.push_back(listing.get());
        return listing;
    }
    // The listings held back answer now (those not destroyed meanwhile).
    void answerHeldListings()
    {
        for (const QPointer<QueuedDriveListing>& listing : std::exchange(held, {})) {
            if (listing)
                listing->answer();
        }
    }
    void burn(const QString& image, const QString& drive,
              std::function<void(bool ok, const QString& output)> done) override
    {
        burned.push_back({image, drive});
        if (done)
            done(succeed, QString());
    }
    struct Burn {
        QString image;
        QString drive;
    };
    QStringList driveList{QStringLiteral("/dev/sr0")};
    // Listings answer only when answerHeldListings() is called.
    bool holdListings = false;
    int listings = 0;
    std::vector<QPointer<QueuedDriveListing>> held;
    bool succeed = true;
    std::vector<Burn> burned;
};

// The burner in use: the real one unless a test installed another (not
// owned; nullptr restores the real one).
DiscBurner& discBurner();
void setDiscBurnerForTesting(DiscBurner* burner);

} // namespace kestrova::engine
