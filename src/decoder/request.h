#pragma once

// A request of the check to its decoder (kestrova-decode), as it comes on
// the decoder's standard input, its NUL byte cut off:
//
//   <serial> <p|c>[threads] <file>
//
// "p" decodes the file's picture too, "c" counts its picture's packets;
// digits after "p" (1 to 64) give the picture's decoder that many threads
// (one without them). The file's name is the rest, whatever it holds.

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::decoder {

struct Request {
    uint64_t serial = 0;
    bool picture = false;
    int threads = 1;
    std::string file;
};

// The request `text` holds; nullopt for a text of any other form.
std::optional<Request> parseRequest(const std::string& text);

} // namespace kestrova::decoder
