#pragma once

// How a reason of the check begins.

#include <QString>

namespace kestrova::engine {

// The text with its first letter in upper case where it begins with a word
// ("video stream 1 is ..." gives "Video stream 1 is ..."); a text that
// begins with a file name ("fifo_2.mp4 cannot be read ...": a first word
// holding anything but letters) is left as it is, so that the name stays
// the file's own.
QString sentenceStart(QString text);

} // namespace kestrova::engine
