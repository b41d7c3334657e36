/*
 * Parses one request text into a Request, refusing the whole text with nullopt at the first field
 * that does not fit. The first two spaces cut it into serial, mode and file name, so later spaces
 * belong to the name. For the modes "f" and "n" the suffixes are then cut off the mode's text from
 * its end, chain first, then subtitle stream, then threads, so that each step reads only what the
 * earlier ones left. Digit counts are checked before each conversion, which keeps the conversions
 * from throwing or overflowing; only the serial needs a range check afterwards.
 */
#include "decoder/request.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kestrova::decoder {

namespace {

// An empty range is false, so that a missing number is refused by the same test as a malformed
// one.
bool allDigits(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return from < to;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "<seek>~<hex>" from `from` on: the seek (a minus sign, up to 15 digits)
// and the chain's bytes (at most 64 kB of them, none a NUL).
std::optional<PictureChain> readChain(const std::string& text, size_t from)
{
    const size_t tilde = text.find('~', from);
    if (tilde == std::string::npos)
        return std::nullopt;
    // `digits` lies past `from` only where there is a minus sign, which is how the sign is found
    // again below.
    const size_t digits = from < tilde && text[from] == '-' ? from + 1 : from;
    if (tilde == digits || tilde - digits > 15 || !allDigits(text, digits, tilde))
        return std::nullopt;
    PictureChain chain;
    // "-1500000~6e" gives a seek of -1500000 and the one byte 6 * 16 + 14 = 110, an "n".
    chain.seekMicroseconds = std::stoll(text.substr(digits, tilde - digits)) * (digits > from ? -1 : 1);
    const size_t hex = tilde + 1;
    // An odd count would make the loop read past the last pair. No digits at all pass, and leave
    // the chain's text empty.
    if ((text.size() - hex) % 2 != 0 || text.size() - hex > size_t(2) * 65536)
        return std::nullopt;
    for (size_t i = hex; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        chain.text += char(high * 16 + low);
    }
    return chain;
}

// A count of threads: up to two digits, 1 to 64.
bool readThreads(const std::string& text, size_t from, size_t to, int* threads)
{
    // Two digits at most keep atoi in range. `threads` is written even where the value is then
    // refused, as with 0 or 65.
    if (to - from > 2 || !allDigits(text, from, to))
        return false;
    *threads = std::atoi(text.substr(from, to - from).c_str());
    return *threads >= 1 && *threads <= 64;
}

} // namespace

std::optional<Request> parseRequest(const std::string& text)
{
    const size_t space = text.find(' ');
    // A serial is at most 20 digits, within 64 bits.
    if (space == std::string::npos || space > 20 || !allDigits(text, 0, space))
        return std::nullopt;
    const size_t modeEnd = text.find(' ', space + 1);
    // Neither the mode nor the file's name may be empty.
    if (modeEnd == std::string::npos || modeEnd + 1 >= text.size() || modeEnd == space + 1)
        return std::nullopt;
    const char mode = text[space + 1];
    if (mode != 'p' && mode != 'P' && mode != 'c' && mode != 'f' && mode != 'n' && mode != 't')
        return std::nullopt;
    Request request;
    if (mode == 't' && modeEnd > space + 2)
        return std::nullopt;
    request.packetTimes = mode == 't';
    if (mode == 'f' || mode == 'n') {
        request.lastPicture = mode == 'f';
        // f<window>:<time>,<time>/<threads>: numbers of up to 15 digits, at
        // most 16 times.
        std::string ask = text.substr(space + 2, modeEnd - space - 2);
        // The chain goes first: its part runs to the end of the text, and the searches below must
        // not see it.
        if (const size_t tilde = ask.find('~'); tilde != std::string::npos) {
            request.chain = readChain(ask, tilde + 1);
            if (!request.chain)
                return std::nullopt;
            ask.resize(tilde);
        }
        if (const size_t at = ask.find('@'); at != std::string::npos) {
            if (ask.size() - at - 1 > 4 || !allDigits(ask, at + 1, ask.size()))
                return std::nullopt;
            request.subtitleStream = std::atoi(ask.substr(at + 1).c_str());
            ask.resize(at);
        }
        if (const size_t slash = ask.find('/'); slash != std::string::npos) {
            if (!readThreads(ask, slash + 1, ask.size(), &request.threads))
                return std::nullopt;
            ask.resize(slash);
        }
        const size_t colon = ask.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        // Without a plus, find gives npos and the minimum is the colon. "500000+2000000:0,4000000"
        // has its plus at 6 and its colon at 14: window 500000, reach 2000000, times 0 and
        // 4000000.
        const size_t plus = std::min(ask.find('+'), colon);
        if (plus > 15 || !allDigits(ask, 0, plus))
            return std::nullopt;
        request.window = std::stoll(ask.substr(0, plus));
        if (plus < colon) {
            if (colon - plus - 1 > 15 || !allDigits(ask, plus + 1, colon))
                return std::nullopt;
            request.reach = std::stoll(ask.substr(plus + 1, colon - plus - 1));
        }
        for (size_t from = colon + 1; from < ask.size();) {
            // The last time has no comma after it and ends with the text. An empty one, as in
            // "1,,2", fails the digit test.
            const size_t comma = std::min(ask.find(',', from), ask.size());
            if (comma - from > 15 || !allDigits(ask, from, comma) || request.times.size() >= 16)
                return std::nullopt;
            request.times.push_back(std::stoll(ask.substr(from, comma - from)));
            from = comma + 1;
            if (comma + 1 == ask.size())
                return std::nullopt; // a trailing comma
        }
        request.fingerprints = true;
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good serial. Twenty digits can overflow: 18446744073709551616 is one too many.
        errno = 0;
        request.serial = std::strtoull(text.substr(0, space).c_str(), nullptr, 10);
        if (errno == ERANGE)
            return std::nullopt;
        request.file = text.substr(modeEnd + 1);
        return request;
    }
    // Something follows the mode's letter: a count of threads, which "c" does not take.
    if (modeEnd > space + 2) {
        if (mode == 'c' || mode == 't' || !readThreads(text, space + 2, modeEnd, &request.threads))
            return std::nullopt;
    }
    errno = 0;
    request.serial = std::strtoull(text.substr(0, space).c_str(), nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    request.picture = mode == 'p' || mode == 'P';
    request.ends = mode == 'P';
    request.file = text.substr(modeEnd + 1);
    return request;
}

} // namespace kestrova::decoder
