/*
 * Maps a filter caption to one of the two filter windows and opens it at the right page, and
 * decides whether an item can take a video filter. A constant table pairs each filter name with a
 * window, page and height; filterRouteFor searches it by substring, and ShowFilterSettingsPage
 * applies the row it finds to the window singleton. The video check is separate from the routing:
 * it reads the item's first video record and shows a message box when it refuses.
 */
#include "ui/filters/filter_pages.h"

#include "app/messages.h"
#include "app/shown_title.h"
#include "batch/text_compare.h"
#include "controls/page_panel.h"
#include "controls/screen_keeper.h"
#include "records/video_record.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"

namespace kestrova {

namespace {

// Row order is part of the lookup, because the last matching row wins; the position number is not
// read here. A name contained in another must therefore come first or be excluded in routeApplies:
// "Telecine" (11) stands before "Detelecine" (24), and "Scale" (8) before "Zscale" (59).
const std::vector<FilterRoute> kFilterRoutes = {
    {1, "Cropping", false, 1, 660},
    {2, "Deblock", false, 66, 250},
    {3, "Deinterlace Neural Network", false, 70, 300},
    {4, "Blackframe Detection", false, 67, 60},
    {5, "Time Cutter", false, 45, 100},
    {6, "HQ magnification/scaling", false, 44, 60},
    {7, "Padding", false, 2, 330},
    {8, "Scale", false, 9, 400},
    {9, "Rotate", false, 20, 200},
    {10, "Set PTS", false, 35, 70},
    {11, "Telecine", false, 3, 260},
    {12, "Yadif", false, 4, 155},
    {13, "Kernel Deinterlacing", false, 5, 190},
    {14, "Temporal Field Interlacing", false, 6, 100},
    {15, "Motion-compensation Deinterlacing", false, 22, 140},
    {16, "(De)interleave Fields", false, 7, 250},
    {17, "W3F Deinterlacing Filter", false, 29, 110},
    {18, "Denoise Frames (2D DCT)", false, 8, 120},
    {19, "Denoise NL Means", false, 68, 120},
    {20, "Block-Matching Denoiser", false, 84, 380},
    {21, "Normalize", false, 69, 120},
    {22, "Bob Weaver Deinterlacing", false, 73, 180},
    {23, "Deshake", false, 47, 290},
    {24, "Detelecine", false, 57, 130},
    {25, "Render Timecode", false, 10, 320},
    {26, "Color Balance", false, 11, 370},
    {27, "Extract Field", false, 65, 70},
    {28, "Color Curves", false, 27, 100},
    {29, "Convert Color Matrix", false, 12, 110},
    {30, "Color Histogram EQ", false, 28, 150},
    {31, "Dejudder", false, 13, 70},
    {32, "Color EQ Adjustment", false, 40, 170},
    {33, "Boxblur", false, 19, 250},
    {34, "Background Blur", false, 56, 90},
    {35, "(Un)Sharpen", false, 32, 245},
    {36, "3D Denoise", false, 33, 180},
    {37, "Overcompl.Wavelet Denoiser", false, 34, 140},
    {38, "Overlay", false, 16, 310},
    {39, "Video Fade-In/Out", false, 17, 140},
    {40, "Enhanced LBG", false, 24, 150},
    {41, "Edge Detect", false, 25, 140},
    {42, "Vignette", false, 30, 220},
    {43, "Smart Blur", false, 41, 250},
    {44, "Draw Text", false, 26, 590},
    {45, "Fieldorder", false, 36, 70},
    {46, "FramePack (3D)", false, 37, 110},
    {47, "Frame Rate (by Interpolating)", false, 48, 200},
    {48, "Frame Rate Motion Interpolation", false, 58, 360},
    {49, "Framestep", false, 49, 60},
    {50, "LUT 3D", false, 50, 95},
    {51, "MPDecimate", false, 83, 200},
    {52, "Decimate", false, 87, 160},
    {53, "Convert Stereo 3D", false, 38, 110},
    {54, "Convert 360 Video", false, 85, 500},
    {55, "Delogo", false, 39, 210},
    {56, "Set SAR", false, 53, 60},
    {57, "Set DAR", false, 54, 60},
    {58, "Tonemap", false, 78, 170},
    {59, "Zscale", false, 86, 480},
    {60, "Video Stabilization", false, 43, 580},
    {61, "Adjust Volume", true, 3, 110},
    {62, "Audio Fade-In Fade-Out", true, 2, 110},
    {63, "Audio Tempo", true, 0, 200},
    {64, "Earwax", true, 1, 70},
    {65, "EBU R128", true, 8, 50},
    {66, "Loudness Normalization", true, 9, 230},
    {67, "Declick", true, 11, 205},
    {68, "Exciter", true, 10, 275},
    {69, "Audio Delay", true, 7, 370},
    {70, "Resample", true, 12, 370},
    {71, "Channel Mapping", true, 4, 270},
    {72, "Set Audio PTS", true, 13, 90},
    {73, "Bauer stereo to binaural", true, 14, 170},
    {74, "Dynamic Normalizer", true, 15, 300},
    {75, "Color Space", false, 60, 540},
    {76, "Pixel Format", false, 64, 70},
    {77, "Remove Grain", false, 72, 170},
    {78, "Video Reverse", false, 61, 55},
    {79, "Audio Reverse", true, 6, 55},
    {80, "Audio Merge", true, 5, 400},
    {81, "Gradfun", false, 52, 100},
    {82, "Ad.Temp.Averaging Denoiser", false, 51, 300},
    {83, "Vaguedenoiser", false, 74, 205},
    {84, "Pad Frames", false, 75, 160},
    {85, "Vibrance", false, 76, 190},
    {86, "Deflicker", false, 77, 100},
};

bool holds(const QString& text, const char* word)
{
    // Ignoring case widens the matches: "Zscale" holds "Scale" although its s is small.
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// Whether an entry of the routing chain applies to a caption: it holds the
// name, and the two names that a longer one contains give way to it.
bool routeApplies(const FilterRoute& route, const QString& label)
{
    if (!holds(label, route.name))
        return false;
    const QString name = QString::fromLatin1(route.name);
    // The caption " Dynamic Normalizer" holds "Normalize" too; this drops row 21, so only row 74
    // applies.
    if (name == QLatin1String("Normalize") && holds(label, "Dynamic Normalizer"))
        return false;
    // Table order cannot settle this pair, since "Decimate" (52) comes after "MPDecimate" (51).
    // Without this test the caption " MPDecimate" would end at page 87 instead of 83.
    if (name == QLatin1String("Decimate") && holds(label, "MPDecimate"))
        return false;
    // Turns away only a caption that holds both the fade name and "Tempo"; " Audio Fade-In
    // Fade-Out" alone still gets audio page 2.
    if (name == QLatin1String("Audio Fade-In Fade-Out") && holds(label, "Tempo"))
        return false;
    return true;
}

} // namespace

const std::vector<FilterRoute>& filterRoutes()
{
    return kFilterRoutes;
}

// The result points into the constant table, so callers neither free it nor need to copy it. An
// empty caption holds none of the names and gives null.
const FilterRoute* filterRouteFor(const QString& caption)
{
    // Every entry the caption holds turns the window to its page: the last
    // one, a longer name placed after the shorter one it holds, decides.
    const FilterRoute* found = nullptr;
    // No early exit: for " Detelecine" row 11 is found first (page 3), then row 24 replaces it
    // (page 57, height 130).
    for (const FilterRoute& route : kFilterRoutes) {
        if (routeApplies(route, caption))
            found = &route;
    }
    return found;
}

bool ShowFilterSettingsPage(const QString& caption)
{
    const FilterRoute* found = filterRouteFor(caption);
    if (!found) {
        // A name of no filter: the video filter window as it stands.
        if (!WindowFilters::instance().isVisible())
            WindowFilters::instance().show();
        return true;
    }
    // The casts give both branches one type, as the conditional needs; the other filter window is
    // left untouched.
    QWidget& target = found->audio ? static_cast<QWidget&>(WindowAudioFilters::instance())
                                   : static_cast<QWidget&>(WindowFilters::instance());
    resizeWindow(target, 480, found->height);
    setShownTitle(target, caption);
    // Page numbers count within one window's panel, so they mean nothing without the audio flag:
    // page 3 is "Adjust Volume" in the audio window but "Telecine" in the video window.
    if (found->audio)
        WindowAudioFilters::instance().PagePanelAudioFilters->setSelectedPanelIndex(found->page);
    else
        WindowFilters::instance().PagePanelFilters->setSelectedPanelIndex(found->page);
    // Showing comes last, so a hidden window appears with its size, title and page already set; a
    // visible one just changes in place.
    if (!target.isVisible())
        target.show();
    return true;
}

QString noVideoStreamMessage()
{
    return QStringLiteral("There is no Video stream.\n\nVideo filters can only be applied to Video streams.");
}

QString videoPassthruMessage()
{
    return QStringLiteral("Video Passthru is enabled.\n\nVideo filters do not work when video passthru is enabled.");
}

// Not shown by IsVideoFilterBlocked, which looks at video records only.
QString audioPassthruMessage()
{
    return QStringLiteral("Audio Passthru is enabled.\n\nAudio filters do not work when audio passthru is enabled.");
}

bool IsVideoFilterBlocked(const BatchItem& item)
{
    // Must come before the codec test, because front() needs at least one element.
    if (item.EncodeVideoStreamsObjects.empty()) {
        showMessageBox(noVideoStreamMessage());
        return true;
    }
    // Only the first video record decides; passthru on a second stream does not block the filter.
    if (isPassThru(requireObject(item.EncodeVideoStreamsObjects.front(), "null video record").codec)) {
        showMessageBox(videoPassthruMessage());
        return true;
    }
    return false;
}

} // namespace kestrova
