#pragma once

// What the ffmpeg executable in use says of its encoders: which it has
// ("-encoders") and, for each one asked about, the pixel formats, sample
// rates and channel layouts it takes and the named values of its own
// options ("-h encoder=NAME"). Read once per executable, by runs that do not
// hold the main thread; until they are in, nothing is known and the callers
// keep to the program's own tables.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrova {

struct EncoderFacts {
    QStringList pixelFormats;   // "Supported pixel formats:", empty when not stated
    QList<int> sampleRates;     // "Supported sample rates:"
    QStringList channelLayouts; // "Supported channel layouts:"
    // The named values of each of the encoder's own options, by the option's
    // name with its dash ("-coder": "default", "cavlc", "cabac", ...).
    QHash<QString, QStringList> optionValues;

    // The named values of `option` ("-aac_coder"); null when the encoder has
    // no such option or it has no named values.
    const QStringList* valuesOf(const QString& option) const;
};

// Reads one "-h encoder=NAME" text; nothing for the text of an encoder
// ffmpeg does not know ("Codec 'x' is not recognized").
std::optional<EncoderFacts> parseEncoderHelp(const QString& helpText);
// The encoder names of an "-encoders" text.
QStringList parseEncoderList(const QString& encodersText);

// ---- The executable in use (main thread) ----

// Whether the executable in use has the encoder; nothing while its list is
// not read.
std::optional<bool> executableHasEncoder(const QString& encoder);
// The facts of one encoder of the executable in use; null while they are
// not read, or when it has no such encoder.
const EncoderFacts* factsOfEncoder(const QString& encoder);

// Starts reading the facts of `encoders` from the executable in use, unless
// they are read or being read for it: the list first, then one help run per
// encoder it has, each without waiting. `done` runs on the main thread once
// they are in (not when nothing had to be read).
void requestEncoderFacts(const QStringList& encoders, std::function<void()> done);
// The same read to its end before returning (bounded runs), for the tests
// and tools that need the facts at once.
void readEncoderFactsNow(const QStringList& encoders);
// Forgets every fact read (the tests; a new executable is read afresh on
// its own).
void forgetEncoderFacts();

} // namespace kestrova
