// kestrova-decode: the decoder of the program's output check, started once
// and kept while a batch runs. It reads one request after another on its
// standard input, each ended by a NUL byte (a file's name may hold any
// other character):
//
//   <serial> <p|c> <file>
//
// "p" decodes the file's picture too, "c" counts its picture's packets.
// Each answer is one line of JSON on its standard output, in the order of
// the requests (check/output_decode.h reads it). It ends at the end of its
// input. Nothing else is written: the libraries' own messages go nowhere.

#include "decoder/file_decode.h"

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
    std::string file;
};

bool parseRequest(const std::string& text, Request* request)
{
    const size_t space = text.find(' ');
    if (space == std::string::npos || space == 0 || text.size() < space + 4 || text[space + 2] != ' ')
        return false;
    for (size_t i = 0; i < space; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    const char mode = text[space + 1];
    if (mode != 'p' && mode != 'c')
        return false;
    request->serial = std::strtoull(text.substr(0, space).c_str(), nullptr, 10);
    request->picture = mode == 'p';
    request->file = text.substr(space + 3);
    return true;
}

} // namespace

int main()
{
    av_log_set_callback(quietLog);
    if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    std::ios::sync_with_stdio(false);
    std::string text;
    while (std::getline(std::cin, text, '\0')) {
        Request request;
        std::string answer;
        if (!parseRequest(text, &request))
            answer = R"({"serial":0,"badRequest":true})";
        else
            answer = kestrova::decoder::answerLine(request.serial,
                                                   kestrova::decoder::decodeFile(request.file, request.picture));
        answer += '\n';
        if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0)
            return 1;
    }
    return 0;
}
