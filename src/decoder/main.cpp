// kestrova-decode: the decoder of the program's output check, started once
// and kept while a batch runs (and while an import reads its sources'
// packets, media/packet_readers.h). It reads one request after another on its
// standard input (decoder/request.h), each ended by a NUL byte (a file's
// name may hold any other character).
// Each answer is one line of JSON on its standard output, in the order of
// the requests (check/output_decode.h reads it). It ends at the end of its
// input. Nothing else is written: the libraries' own messages go nowhere.
//
// Started as
//
//   kestrova-decode --key-frame-before <microseconds> [--copy-end <microseconds>] <file>
//
// it answers one question and ends: the key frame a trim of the file from
// that time is decoded from, and where a copy that ends at the second time
// ends (decoder/key_frames.h), as one line of JSON.

#include "decoder/file_decode.h"
#include "decoder/key_frames.h"
#include "decoder/packet_times.h"
#include "decoder/picture_fingerprints.h"
#include "decoder/request.h"
#include "decoder/subtitle_showings.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The libraries' messages are not the answer.
void quietLog(void*, int, const char*, va_list) {}

bool allDigits(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return from < to;
}

// The answer of a start with arguments: 0 once it is written, 2 for
// arguments it does not take.
int answerArguments(int argc, char** argv)
{
    const std::string option = argv[1];
    if ((argc != 4 && argc != 6) || option != "--key-frame-before")
        return 2;
    const auto microseconds = [](const std::string& text) {
        return text.size() <= 15 && allDigits(text, 0, text.size());
    };
    const std::string at = argv[2];
    if (!microseconds(at))
        return 2;
    std::optional<int64_t> copyEnd;
    if (argc == 6) {
        const std::string end = argv[4];
        if (std::string(argv[3]) != "--copy-end" || !microseconds(end))
            return 2;
        copyEnd = std::stoll(end);
    }
    const std::string answer = kestrova::decoder::keyFrameAnswerLine(
                                   kestrova::decoder::keyFrameBefore(argv[argc - 1], std::stoll(at), copyEnd))
        + '\n';
    return std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

// The fingerprints a request asks for, and the showings of the subtitle
// stream it names out to the window and the reach past its last time (to
// the file's end where its last picture is asked for): as far as any
// picture the check holds an end to.
kestrova::decoder::FingerprintFindings fingerprintsAsked(const kestrova::decoder::Request& request)
{
    kestrova::decoder::FingerprintFindings findings = kestrova::decoder::fingerprintFile(
        request.file, request.times, request.window, request.threads, request.lastPicture,
        request.chain ? &*request.chain : nullptr, request.reach);
    if (request.subtitleStream && findings.opened) {
        std::optional<int64_t> until;
        if (!request.lastPicture && !request.times.empty())
            until = *std::max_element(request.times.begin(), request.times.end()) + request.window + request.reach;
        findings.subtitles = kestrova::decoder::readSubtitleShowings(request.file, *request.subtitleStream, until);
    }
    return findings;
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
        std::string answer;
        const std::optional<kestrova::decoder::Request> request = kestrova::decoder::parseRequest(text);
        if (!request)
            answer = R"({"serial":0,"badRequest":true})";
        else if (request->packetTimes)
            answer = kestrova::decoder::packetTimesAnswerLine(request->serial,
                                                              kestrova::decoder::readPacketTimes(request->file));
        else if (request->fingerprints)
            answer = kestrova::decoder::fingerprintAnswerLine(request->serial, fingerprintsAsked(*request));
        else
            answer = kestrova::decoder::answerLine(
                request->serial,
                kestrova::decoder::decodeFile(request->file, request->picture, request->threads, request->ends));
        answer += '\n';
        if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0)
            return 1;
    }
    return 0;
}
