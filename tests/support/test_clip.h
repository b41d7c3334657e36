#pragma once

// Small clips made with ffmpeg's lavfi sources: the testsrc picture and a
// sine tone, of the size, rate, length and codecs a test asks for.
// makeTestClip(path, seconds, withAudio, extraArgs) of test_support.h makes
// one with the defaults below.

#include <QString>
#include <QStringList>

namespace kestrova::test {

struct TestClip {
    double seconds = 1.0;
    QString size = QStringLiteral("160x120");
    double rate = 25;
    bool withAudio = true;
    double audioSeconds = 0; // the tone's own length; 0: the picture's
    int frequency = 440;
    int sampleRate = 48000;
    int channels = 0;        // the tone's channels (-ac); 0: as it comes, mono
    QString videoCodec = {}; // empty: the container's default
    QString audioCodec = {};
    QString pixelFormat = QStringLiteral("yuv420p"); // empty: the encoder's choice
    QStringList extraArgs = {};                      // further output options
};

// The lavfi input of the picture and of the tone: "-f lavfi -i <source>".
QStringList testPictureInput(const QString& size, double rate, double seconds);
QStringList testToneInput(double seconds, int frequency = 440, int sampleRate = 48000);

// Makes the clip at `path`; true when ffmpeg wrote it.
bool makeTestClip(const QString& path, const TestClip& clip);

} // namespace kestrova::test
