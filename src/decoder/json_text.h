#pragma once

// Text the decoder's answers hold between a JSON string's quotes as it is:
// their readers take the plain bytes without unescaping them.

#include <string>

namespace kestrova::decoder {

// `text` with each byte a JSON string cannot hold as it is, or that is not
// printable ASCII (a quote, a backslash, a control byte, DEL, every byte of
// a UTF-8 sequence), as '?'.
inline std::string plainJsonText(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        plain += (c == '"' || c == '\\' || byte < 0x20 || byte > 0x7e) ? '?' : c;
    }
    return plain;
}

} // namespace kestrova::decoder
