#pragma once

// Which output streams an option of a line reaches. ffmpeg gives an output
// option written without a stream specifier to every stream of the output
// that has it: an encoder's option such as " -maxrate", " -threads",
// " -profile" or " -enc_time_base", meant for the picture, reaches the sound
// encoder too (" -enc_time_base -1" makes an Opus encoder of a Matroska
// source's sound, counted in thousandths of a second, mark nearly every
// sample of its packets to be skipped). Only the options of the file as a
// whole (" -f", " -t", " -map", " -metadata", the muxer's) and those that
// ffmpeg binds to one kind of stream itself (" -r", " -s", " -pix_fmt",
// " -vf", " -ar", " -ac", " -af", the scaler's) are safe without one.
//
// The codec pieces of a line are written for the streams they are meant
// for (boundToStreams): the video piece for "v", each audio record's
// options for its own stream. The assembler refuses a line whose other
// pieces give an option to every stream unasked (optionsForEveryStream).

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestrova {

// How far an output option written without a specifier reaches.
enum class OptionReach {
    WholeFile,   // the program, the output file or its muxer: " -f", " -t", " -map", " -vsync", " -movflags"
    OneKind,     // streams of one kind, as ffmpeg binds it: " -r", " -s", " -pix_fmt", " -ar", " -af", " -sws_flags"
    EveryStream, // every stream whose encoder has it: " -enc_time_base", " -maxrate", " -threads", " -crf", ...
};

// The reach of the option `name` (without its "-" and without a stream
// specifier) written without a specifier: every option that the tables of
// ffmpeg's own file-level, program-wide, muxer and single-kind options do
// not name reaches every stream.
OptionReach unspecifiedOptionReach(QStringView name);

// Whether the option `name` takes a value (every option but ffmpeg's
// switches: " -y", " -vn", " -an", " -sn", " -shortest", " -copyts", ...).
bool optionTakesValue(QStringView name);

// `piece` (whole options, each after a blank) with `specifier` ("v", "a",
// "a:1") after the name of every option in it that would otherwise reach
// every stream: " -maxrate 600k -r 25" for "v" gives " -maxrate:v 600k
// -r 25". Options that carry a specifier already, their values, and text
// that is no option (a marker the engine fills in) stay as they are.
QString boundToStreams(const QString& piece, QStringView specifier);

// The options of `piece` written without a specifier that reach every
// stream ("-maxrate"), in order; those meant for every stream stay out:
// " -max_muxing_queue_size" (each stream's queue) and " -c copy" (a stream
// copy of the whole file).
QStringList optionsForEveryStream(const QString& piece);

} // namespace kestrova
