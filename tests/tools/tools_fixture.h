#pragma once

#include "batch/module_state.h"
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

// A folder of its own for each test, and tiny clips made with ffmpeg.
class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialiseModuleState();
        prefs() = Preferences{};
        ASSERT_TRUE(dir.isValid());
    }

    void requireFFmpeg()
    {
        if (ffmpeg().isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    static QString ffmpeg() { return findTool(QStringLiteral("ffmpeg")); }
    static QString ffprobe() { return findTool(QStringLiteral("ffprobe")); }

    // Inputs of a generated clip: 160x120 test picture / a sine tone.
    static QStringList videoSource(double seconds, const QString& size = QStringLiteral("160x120"))
    {
        return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
    }
    static QStringList audioSource(double seconds)
    {
        return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
    }

    QString writeText(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        return path;
    }

    QTemporaryDir dir;
};

} // namespace kestrova::test
