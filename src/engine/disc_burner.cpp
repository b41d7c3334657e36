/*
 * Lists optical drives and burns an image by running xorriso as a separate process, reporting
 * through callbacks. discBurner() is the way in and gives the real burner unless a test has
 * installed another. The caller holds the object of a drive listing, while a burn's run belongs to
 * itself.
 */
#include "engine/disc_burner.h"

#include "platform/process_runner.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace kestrova::engine {

namespace {

// Not owned: a burner set here must live until it is replaced or set back to null, which brings
// the real one back.
DiscBurner* installed = nullptr;

QString xorriso()
{
    return QStandardPaths::findExecutable(QStringLiteral("xorriso"));
}

} // namespace

QStringList XorrisoBurner::parseDevices(const QString& output)
{
    // A line such as "0  -dev '/dev/sr0' rwrw--" gives /dev/sr0. The multiline option lets ^ match
    // at each line, not just at the start of the output.
    static const QRegularExpression device(QStringLiteral("^\\s*\\d+\\s+-dev\\s+'([^']+)'"),
                                           QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = device.globalMatch(output); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

std::unique_ptr<QObject> XorrisoBurner::listDrives(DrivesFound found)
{
    const QString program = xorriso();
    // In test mode the drives are probed only when m_listInTestMode asks for it; burn has no such
    // exception.
    if (program.isEmpty() || (QStandardPaths::isTestModeEnabled() && !m_listInTestMode))
        return std::make_unique<QueuedDriveListing>(QStringList{}, std::move(found), false);
    // A short probe of the drives (about a tenth of a second), bounded.
    return std::make_unique<platform::AsyncRun>(program, QStringList{QStringLiteral("-devices")}, 15000,
                                                [found = std::move(found)](const platform::RunResult& result) {
                                                    if (found)
                                                        found(parseDevices(result.output));
                                                });
}

void XorrisoBurner::burn(const QString& image, const QString& drive,
                         std::function<void(bool ok, const QString& output)> done)
{
    const QString program = xorriso();
    if (program.isEmpty() || QStandardPaths::isTestModeEnabled()) {
        // Here done is called before burn returns, unlike after a real run, so a caller must be
        // ready for both.
        if (done)
            done(false, QStringLiteral("xorriso was not found."));
        return;
    }
    // The burn takes minutes: no time limit beyond a generous bound. The
    // run releases itself once it has reported.
    auto holder = std::make_shared<platform::AsyncRun*>(nullptr);
    *holder =
        new platform::AsyncRun(program,
                               {QStringLiteral("-as"), QStringLiteral("cdrecord"), QStringLiteral("-v"),
                                QStringLiteral("dev=") + drive, QStringLiteral("-eject"), image},
                               4 * 3600 * 1000, [holder, done](const platform::RunResult& result) {
                                   if (done)
                                       done(result.started && !result.timedOut && result.exitCode == 0, result.output);
                                   // The run is still calling this function, so it may only be
                                   // deleted on a later turn of the event loop.
                                   if (*holder)
                                       (*holder)->deleteLater();
                               });
}

DiscBurner& discBurner()
{
    static XorrisoBurner real;
    return installed ? *installed : real;
}

void setDiscBurnerForTesting(DiscBurner* burner)
{
    installed = burner;
}

} // namespace kestrova::engine
