// kestrova-decode: the decoder of the program's output check, started once
// and kept while a batch runs. It reads one request after another on its
// standard input, each ended by a NUL byte (a file's name may hold any
// other character):
//
//   <serial> <p|c>[threads] <file>
//
// "p" decodes the file's picture too, "c" counts its picture's packets;
// digits after "p" give the picture's decoder that many threads (one
// without them).
// Each answer is one line of JSON on its standard output, in the order of
// the requests (check/output_decode.h reads it). It ends at the end of its
// input. Nothing else is written: the libraries' own messages go nowhere.
//
// Started as
//
//   kestrova-decode --key-frame-before <microseconds> <file>
//
// it answers one question and ends: the key frame a trim of the file from
// that time is decoded from (decoder/key_frames.h), as one line of JSON.

#include "decoder/file_decode.h"
#include "decoder/key_frames.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The libraries' messages are not the answer.
void quietLog(void*, int, const char*, va_list) {}

struct Request {
    uint64_t serial = 0;
    bool picture = false;
    int threads = 1;
    std::string file;
};

bool allDigits(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return from < to;
}

bool parseRequest(const std::string& text, Request* request)
{
    const size_t space = text.find(' ');
    if (space == std::string::npos || !allDigits(text, 0, space))
        return false;
    const size_t modeEnd = text.find(' ', space + 1);
    if (modeEnd == std::string::npos || modeEnd + 1 >= text.size() || modeEnd == space + 1)
        return false;
    const char mode = text[space + 1];
    if (mode != 'p' && mode != 'c')
        return false;
    int threads = 1;
    if (modeEnd > space + 2) {
        // Up to two digits, 1 to 64.
        if (mode != 'p' || modeEnd - space - 2 > 2 || !allDigits(text, space + 2, modeEnd))
            return false;
        threads = std::stoi(text.substr(space + 2, modeEnd - space - 2));
        if (threads < 1 || threads > 64)
            return false;
    }
    request->serial = std::strtoull(text.substr(0, space).c_str(), nullptr, 10);
    request->picture = mode == 'p';
    request->threads = threads;
    request->file = text.substr(modeEnd + 1);
    return true;
}

// The answer of a start with arguments: 0 once it is written, 2 for
// arguments it does not take.
int answerArguments(int argc, char** argv)
{
    const std::string option = argv[1];
    if (argc != 4 || option != "--key-frame-before")
        return 2;
    const std::string at = argv[2];
    if (at.size() > 15 || !allDigits(at, 0, at.size()))
        return 2;
    const std::string answer =
        kestrova::decoder::keyFrameAnswerLine(kestrova::decoder::keyFrameBefore(argv[3], std::stoll(at))) + '\n';
    return std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    av_log_set_callback(quietLog);
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    if (argc > 1)
        return answerArguments(argc, argv);
    std::ios::sync_with_stdio(false);
    std::string text;
    while (std::getline(std::cin, text, '\0')) {
        Request request;
        std::string answer;
        if (!parseRequest(text, &request))
            answer = R"({"serial":0,"badRequest":true})";
        else
            answer = kestrova::decoder::answerLine(
                request.serial, kestrova::decoder::decodeFile(request.file, request.picture, request.threads));
        answer += '\n';
        if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0)
            return 1;
    }
    return 0;
}
