#pragma once

// The facts of an ffmpeg that decide what its stream table holds: its
// version and configuration line, the versions of the libraries it runs
// on (the ffmpeg program is a small executable over libavformat,
// libavcodec and the others, which a system's update may change without
// it), and the muxers, demuxers, encoders, decoders and bitstream filters
// it lists. Two ffmpegs of the same facts write every cell alike: Debian's
// build is known by them as the one the built-in table was measured on
// (stream_table_facts_debian.inc, written with the table), however its
// file came to be.

#include <QString>

#include <optional>

namespace kestrova {

// The facts as one text, read from the ffmpeg's own lists (a few short
// runs of it, on the calling thread); nothing for an ffmpeg that does not
// answer them all.
std::optional<QString> readTableFacts(const QString& ffmpeg, int timeoutMs = 30000);

// The facts' fingerprint: the SHA-256 of their text, in hexadecimal.
QString tableFactsFingerprint(const QString& facts);

// The fingerprint of the facts of Debian 12's ffmpeg, which the built-in
// table was measured on.
QString debianTableFingerprint();

// The rows of stream_table_facts_debian.inc for the facts read from
// `ffmpeg` (the stream table's test writes them beside the table).
QString tableFactsIncludeText(const QString& facts);

} // namespace kestrova
