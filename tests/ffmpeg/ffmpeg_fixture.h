#pragma once

#include "batch/state_reset.h"
#include "ffmpeg/executables.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// Writes a file and gives it the executable permission when asked.
inline QString writeFile(const QString& path, const QByteArray& content, bool executable)
{
    // Opening for writing empties an existing file, so a script can be rewritten at the same path.
    QFile f(path);
    // The empty path tells the caller that nothing was written.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    f.close();
    // The set replaces the old permissions: rewriting a script without `executable` takes its
    // permission to run away.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    f.setPermissions(perms);
    return path;
}

inline QString systemFFmpeg()
{
    // The packaged path wins over any other ffmpeg the search could find.
    return QFileInfo::exists(QStringLiteral("/usr/bin/ffmpeg")) ? QStringLiteral("/usr/bin/ffmpeg")
                                                                : findTool(QStringLiteral("ffmpeg"));
}

class FFmpegTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initialiseModuleState();
        prefs() = Preferences{};
        clearExecutableInfoCache();
        ASSERT_TRUE(dir.isValid());
        // The program's start-up creates the per-user folder.
        ASSERT_TRUE(platform::ensureUserDataFolder());
    }
    void TearDown() override
    {
        // Hosts are locals of the test bodies and are gone by now, so the pointer is dropped
        // before the resets.
        setFFmpegHost(nullptr);
        initialiseModuleState();
        prefs() = Preferences{};
        clearExecutableInfoCache();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// A macro because GTEST_SKIP returns from the function it stands in; within a helper function the
// test would go on.
#define REQUIRE_FFMPEG()                                                                                               \
    do {                                                                                                               \
        if (systemFFmpeg().isEmpty())                                                                                  \
            GTEST_SKIP() << "ffmpeg is not installed";                                                                 \
    } while (0)

} // namespace kestrova::test
