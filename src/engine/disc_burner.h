#pragma once

// The disc burner behind the DVD job: lists the writable drives and burns
// an image to one of them. The real one speaks to xorriso; tests install a
// fake, so that no test ever burns a disc. While QStandardPaths' test mode
// is on the real burner lists no drive and burns nothing.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kestrova::engine {

class DiscBurner {
public:
    virtual ~DiscBurner() = default;
    // The drives a disc can be burned in (device paths), first one first.
    virtual QStringList drives() = 0;
    // Burns `image` to `drive` without waiting; `done` gets true when the
    // burn succeeded, with the burner's output.
    virtual void burn(const QString& image, const QString& drive,
                      std::function<void(bool ok, const QString& output)> done) = 0;
};

// `xorriso -devices` for the drives, `xorriso -as cdrecord -v dev=<drive>
// -eject <image>` for the burn (argument lists, no shell).
class XorrisoBurner : public DiscBurner {
public:
    QStringList drives() override;
    void burn(const QString& image, const QString& drive,
              std::function<void(bool ok, const QString& output)> done) override;
    // The drive paths in `xorriso -devices` output ("0  -dev '/dev/sr0' rwrw-- : ...").
    static QStringList parseDevices(const QString& output);
};

class FakeDiscBurner : public DiscBurner {
public:
    QStringList drives() override { return driveList; }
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
    bool succeed = true;
    std::vector<Burn> burned;
};

// The burner in use: the real one unless a test installed another (not
// owned; nullptr restores the real one).
DiscBurner& discBurner();
void setDiscBurnerForTesting(DiscBurner* burner);

} // namespace kestrova::engine
