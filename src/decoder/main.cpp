// kestrova-decode: the decoder of the program's output check, started once
// and kept while a batch runs. It reads one request after another on its
// standard input (decoder/request.h), each ended by a NUL byte (a file's
// name may hold any other character).
// Each answer is one line of JSON on its standard output, in the order of
// the requests (check/output_decode.h reads it). It ends at the end of its
// input. Nothing else is written: the libraries' own messages go nowhere.

#include "decoder/file_decode.h"
#include "decoder/request.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The libraries' messages are not the answer.
void quietLog(void*, int, const char*, va_list) {}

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
        std::string answer;
        const std::optional<kestrova::decoder::Request> request = kestrova::decoder::parseRequest(text);
        if (!request)
            answer = R"({"serial":0,"badRequest":true})";
        else
            answer = kestrova::decoder::answerLine(
                request->serial, kestrova::decoder::decodeFile(request->file, request->picture, request->threads));
        answer += '\n';
        if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0)
            return 1;
    }
    return 0;
}
