#pragma once

// The set-up diagnosis: which encoders and features the executable in use
// offers, and which hardware encoders really work on this machine.

#include "platform/process_runner.h"
#include "records/records_fwd.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kestrova {

QString diagnosisWaitText(); // "Please wait.. diagnosis is now in progress."

// What a "-codecs" run tells: the names of every encoder of the build and
// the options of its build configuration.
struct CodecListFacts {
    QSet<QString> encoders;      // lower case, e.g. "libx264", "prores_ks", "mpeg4"
    QSet<QString> configuration; // lower case options, e.g. "--enable-libaom"

    static CodecListFacts parse(const QString& codecListText);
    bool hasEncoder(const QString& name) const;
    bool hasOption(const QString& option) const; // "enable-libaom" or "--enable-libaom"
};

enum class DiagnosisVerdict { Supported, NotSupported, CouldNotTest };

// The verdict of one test encode: could not test when the input was
// missing; not supported when the encoder is unknown, its driver library
// cannot be loaded (NVIDIA, AMD), it cannot take the pixel format asked for,
// or the run failed in any other way (it did not end normally with exit
// code 0 within its time); supported otherwise.
DiagnosisVerdict judgeDiagnosisRun(const platform::RunResult& run);

// One report row: the label padded to 46 characters before "Supported" and
// "Not Supported", to 49 before "Could not test", and CR LF.
QString diagnosisRow(const QString& label, DiagnosisVerdict verdict);

// The whole diagnosis of `executable`: one "-codecs" run and the test
// encodes of `testPicture` (a small picture; when it does not exist, a
// one-frame generated picture is used) to the null device. Returns the
// report, or nothing when the file does not exist. Blocks while it runs
// (each run bounded); safe to call from a worker thread, touches no shared
// state.
std::optional<QString> runFFmpegDiagnosis(const QString& executable, const QString& testPicture);

// The test picture beside the program ("Kestrova Resources/AboutIcon.png").
QString diagnosisTestPicture();

} // namespace kestrova
