#pragma once

// The row lists that the format rules put into the settings windows'
// lists. Their texts are what the controls' handlers store into an item,
// exactly as written, irregular ones included ("9128" among the bitrates,
// "24fps" after "59.94fps", the channel row "7", "23.97fps NTSC" in the
// short broadcast list beside "23.976fps NTSC" everywhere else). Lists that
// only one container uses stand with that container's rules.

#include <array>
#include <string_view>

namespace kestrova::rows {

using T = std::string_view;

// Output sizes.
inline constexpr T Resolutions[] = {
    "Ignore",
    "Original",
    "Custom",
    "128x96 (SQCIF)",
    "160x120 (QQVGA)",
    "176x144 (QCIF)",
    "320x200 (CGA)",
    "320x240 (QVGA)",
    "352x240 (QNTSC)",
    "352x288 (QPAL)",
    "640x350 (EGA)",
    "640x480 (VGA)",
    "720x480 (NTSC)",
    "720x576 (PAL)",
    "768x576 (SPAL)",
    "800x600 (SVGA)",
    "852x480 (HD480)",
    "1024x768 (XGA)",
    "1280x720 (HD720)",
    "1280x1024 (SXGA)",
    "1366x768 (WXGA)",
    "1600x1024 (WSXGA)",
    "1600x1200 (UXGA)",
    "1920x1080 (HD1080)",
    "1920x1200 (WUXGA)",
    "2048x858 (2kSCOPE)",
    "1998x1080 (2kFLAT)",
    "2048x1080 (2k)",
    "2048x1536 (QXGA)",
    "2560x2048 (QSXGA)",
    "3840x2160 (UHDTV)",
    "3996x2160 (4KFLAT)",
    "4096x1716 (4KSCOPE)",
    "4096x2160 (4K)",
    "5120x2160 (5K UW)",
    "5120x2880 (5K UHD)",
    "5120x4096 (HSXGA)",
    "7680x3200 (8K UW)",
    "7680x4320 (8K UHD)",
    "8192x4320 (True 8K)",
};
// The sizes up to "4096x2160 (4K)", then "5120x4096 (HSXGA)": no 5K UW,
// 5K UHD or 8K rows.
inline constexpr auto ResolutionsNo8K = [] {
    std::array<T, 35> sizes{};
    for (std::size_t i = 0; i < 34; ++i)
        sizes[i] = Resolutions[i];
    sizes[34] = Resolutions[36];
    return sizes;
}();
inline constexpr T ResolutionsSD[] = {
    "Ignore",         "Original",       "Custom",        "352x240 (QNTSC)",
    "352x288 (QPAL)", "720x480 (NTSC)", "720x576 (PAL)", "768x576 (SPAL)",
};
inline constexpr T DNxHDResolutions[] = {"1280x720 (HD720)", "1920x1080 (HD1080)", "1440x1080"};
inline constexpr T DVResolutions[] = {"720x480 (NTSC)", "720x576 (PAL)"};

// Manual video bitrates in kbit/s.
inline constexpr T VideoBitrates[] = {"256", "512", "1024", "2048", "4096", "9128", "15000", "24000", "29400", "40000"};
inline constexpr T VideoBitrates7500[] = {"256",  "512",   "1024",  "2048",  "4096",
                                          "7500", "15000", "24000", "29400", "40000"};
inline constexpr T DNxHDBitrates[] = {"36000", "60000", "90000", "120000", "185000"};

// Frame rates.
inline constexpr T FrameRates[] = {
    "Original", "12fps", "15fps", "20fps", "23.976fps NTSC", "25fps PAL", "29.97fps NTSC", "50fps",
    "59.94fps", "24fps", "60fps", "72fps", "75fps",          "90fps",     "100fps",        "120fps",
};
// The rates GIF times: a picture's delay is written in hundredths of a
// second, and one under two is played as ten.
inline constexpr T GIFFrameRates[] = {"Original",  "12fps",         "15fps", "20fps", "23.976fps NTSC",
                                      "25fps PAL", "29.97fps NTSC", "50fps", "24fps"};
inline constexpr T BroadcastFrameRates[] = {"Original",      "23.976fps NTSC", "25fps PAL",
                                            "29.97fps NTSC", "50fps",          "59.94fps"};
// The program stream's and AVCHD's, with "24fps" last.
inline constexpr T BroadcastFrameRates24[] = {"Original", "23.976fps NTSC", "25fps PAL", "29.97fps NTSC",
                                              "50fps",    "59.94fps",       "24fps"};
// The DVD rates, "23.97fps NTSC" as written.
inline constexpr T DVDFrameRates[] = {"Original", "23.97fps NTSC", "25fps PAL", "29.97fps NTSC"};
inline constexpr T MPEG1FrameRates[] = {"Original",      "20fps", "23.976fps NTSC", "25fps PAL",
                                        "29.97fps NTSC", "50fps", "59.94fps"};
inline constexpr T DNxHDFrameRates[] = {"23.976fps NTSC", "24fps", "25fps PAL", "29.97fps NTSC", "50fps", "59.94fps"};
inline constexpr T PALFrameRate[] = {"25fps PAL"};

// Sample rates.
inline constexpr T SampleRates[] = {"Original", "22050Hz", "32000Hz", "44100Hz", "48000Hz", "96000Hz"};
inline constexpr T SampleRatesHigh[] = {"Original", "22050Hz", "32000Hz", "44100Hz", "48000Hz", "96000Hz", "192000Hz"};
inline constexpr T SampleRatesTo48k[] = {"Original", "22050Hz", "32000Hz", "44100Hz", "48000Hz"};

// Audio bitrates.
inline constexpr T AudioBitrates[] = {"Original",  "64kbit/s",  "96kbit/s",  "128kbit/s", "160kbit/s",
                                      "192kbit/s", "256kbit/s", "320kbit/s", "384kbit/s", "448kbit/s",
                                      "512kbit/s", "640kbit/s", "768kbit/s"};
inline constexpr T AudioBitratesTo512k[] = {"Original",  "64kbit/s",  "96kbit/s",  "128kbit/s",
                                            "160kbit/s", "192kbit/s", "256kbit/s", "320kbit/s",
                                            "384kbit/s", "448kbit/s", "512kbit/s"};

// Channel layouts.
inline constexpr T Channels[] = {"Original", "Mono", "Stereo", "Dolby Surround", "Dolby Pro Logic II", "4.0", "5.0",
                                 "5.1",      "7",    "7.1"};
inline constexpr T ChannelsToStereo[] = {"Original", "Mono", "Stereo"};

} // namespace kestrova::rows
