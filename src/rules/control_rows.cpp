/*
 * Keeps three constant tables of list texts and hands each out as a read-only span that takes its
 * length from the array. The arrays last as long as the program, so a caller may keep a span.
 * Rules select rows by number, so inserting or moving a text would make an existing number mean
 * another one.
 */
#include "rules/control_rows.h"

namespace kestrova::control_rows {

namespace {

// clang-format off
const char* const kPixelFormats[] = {
    "Default", "YUV410p", "YUV411p", "YUV420p", "YUV420p10le", "YUV422p", "YUV422p10le", "YUV440p", "YUV444p",
    "YUV444p10le", "RGB24", "BGR24", "RGB48le", "BGR48le", "Gray", "Monow", "Monob", "YUVJ420p", "YUVJ422p",
    "YUVJ444p", "UYVY422", "YUYV422", "ARGB", "RGBA", "ABGR", "BGRA", "YUV420p9be", "YUV420p9le",
    "YUV422p9be", "YUV422p9le", "YUV444p9be", "YUV444p9le", "YUV420p12be", "YUV420p12le", "YUV422p12be",
    "YUV422p12le", "YUV444p12be", "YUV444p12le", "YUV440p12le", "YUV440p12be", "YUV420p14be", "YUV420p14le",
    "YUV422p14be", "YUV422p14le", "YUV444p14be", "YUV444p14le", "YUV420p16le", "YUV420p16be", "YUV422p16le",
    "YUV422p16be", "YUV444p16le", "YUV444p16be", "YUVA420p", "YUVA420p9be", "YUVA420p9le", "YUVA422p9be",
    "YUVA422p9le", "YUVA444p9be", "YUVA444p9le", "YUVA420p10be", "YUVA420p10le", "YUVA422p10be",
    "YUVA422p10le", "YUVA444p10be", "YUVA444p10le", "YUVA420p16be", "YUVA420p16le", "YUVA422p16be",
    "YUVA422p16le", "YUVA444p16be", "YUVA444p16le", "RGB565be", "RGB565le", "RGB555be", "RGB555le",
    "BGR565be", "BGR565le", "BGR555be", "BGR555le", "RGB444le", "RGB444be", "BGR444le", "BGR444be",
    "RGBA64be", "RGBA64le", "BGRA64be", "BGRA64le", "XYZ12le", "XYZ12be", "NV12", "NV21",
};

// From row 1 on, PAL types stand at the odd rows and NTSC types at the even ones: row 1 is
// "PAL-DVD", row 2 "NTSC-DVD".
const char* const kTargetTypes[] = {"Disable", "PAL-DVD", "NTSC-DVD", "PAL-VCD", "NTSC-VCD", "PAL-SVCD",
                                    "NTSC-SVCD", "PAL-DV", "NTSC-DV", "PAL-DV50", "NTSC-DV50"};

// From row 2 on, a row's number equals its text: row 2 is "2" and the last, row 20, is "20".
const char* const kGIFLoops[] = {"Indefinitely", "No loop", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                 "13", "14", "15", "16", "17", "18", "19", "20"};
// clang-format on

} // namespace

std::span<const char* const> pixelFormatRows()
{
    return kPixelFormats;
}
std::span<const char* const> targetTypeRows()
{
    return kTargetTypes;
}
std::span<const char* const> gifLoopRows()
{
    return kGIFLoops;
}

} // namespace kestrova::control_rows
