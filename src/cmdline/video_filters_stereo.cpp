// 360-degree projections, stereo 3D layouts and frame packing.

#include "cmdline/command_line_pieces.h"
#include "cmdline/filter_values.h"
#include "cmdline/text_rules.h"
#include "cmdline/video_filter_kinds.h"

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::row;

namespace {

// An angle of the window's 0-360 slider in v360's -180-180 range.
QString angle(qint64 degrees)
{
    // Example: a slider at 270 gives -90, 360 gives 0, and 180 stays 180, since the test is
    // strictly greater.
    return intText(degrees > 180 ? degrees - 360 : degrees);
}

} // namespace

// Builds one v360 filter string and appends it to the chain. Input, output, interpolation, both
// stereo layouts and the rotation order are written each time; angles and flags appear only when
// set. Each optional part brings its own leading colon, so any of them can drop out without
// leaving a gap.
void v360(VideoFilterContext& c, const FilterObject& f)
{
    // The stored value picks a name by its position, so reordering or inserting a name changes
    // what saved settings mean. Input and output share this table. In the interpolation table
    // below, "line" stands twice because two rows of the list give the same method; dropping one
    // would shift all the names after it.
    static const char* const projections[] = {
        "equirect", "c3x2",       "c6x1",   "c1x6",     "eac",         "flat",        "gnomonic",
        "rectilinear", "fisheye", "dfisheye", "barrel", "barrelsplit", "sg",          "mercator",
        "ball",     "hammer",     "sinusoidal", "pannini", "cylindrical", "perspective", "tetrahedron",
        "tsp",      "hequirect",  "equisolid", "og",    "octahedron"};
    // The rows of the window's interpolation list.
    static const char* const interpolations[] = {"near", "line", "line",  "lagrange9", "cube",
                                                 "lanc", "sp16", "gauss", "mitchell"};
    static const char* const stereo[] = {"2d", "sbs", "tb"};
    static const char* const orders[] = {"ypr", "yrp", "ryp", "rpy", "pyr", "pry"};
    QString text = QLatin1String("v360=input=") + row(projections, f.v360Input) + QLatin1String(":output=")
        + row(projections, f.v360Output) + QLatin1String(":interp=") + row(interpolations, f.v360Interp)
        + QLatin1String(":in_stereo=") + row(stereo, f.v360Instereo) + QLatin1String(":out_stereo=")
        + row(stereo, f.v360Outstereo);
    // Zero means no rotation and is left out. The test is on the slider value before angle() folds
    // it, so 270 passes and is written as -90.
    if (f.v360Yaw >= 1)
        text += QLatin1String(":yaw=") + angle(f.v360Yaw);
    if (f.v360Pitch >= 1)
        text += QLatin1String(":pitch=") + angle(f.v360Pitch);
    if (f.v360Roll >= 1)
        text += QLatin1String(":roll=") + angle(f.v360Roll);
    text += QLatin1String(":rorder=") + row(orders, f.v360RoOrder);
    const std::pair<bool, const char*> flags[] = {{f.v360FlipH, ":h_flip=1"},    {f.v360FlipV, ":v_flip=1"},
                                                  {f.v360FlipD, ":d_flip=1"},    {f.v360Intrans, ":in_trans=1"},
                                                  {f.v360Outtrans, ":out_trans=1"}, {f.v360Alphamask, ":alpha_mask=1"}};
    for (const auto& [on, option] : flags)
        if (on)
            text += QLatin1String(option);
    c.append(text);
}

void stereo3d(VideoFilterContext& c, const FilterObject& f)
{
    // Inputs and outputs need separate tables: the first twelve names agree, then they part.
    // Counting from 0, "icl" is 12 among the inputs but 30 among the outputs.
    static const char* const inputs[] = {"sbsl", "sbsr", "sbs2l", "sbs2r", "abl", "abr", "ab2l",
                                         "ab2r", "al",   "ar",    "irl",   "irr", "icl", "icr"};
    static const char* const outputs[] = {"sbsl", "sbsr", "sbs2l", "sbs2r", "abl",  "abr",  "ab2l", "ab2r", "al",
                                          "ar",   "irl",  "irr",   "arbg",  "argg", "arcg", "arch", "arcc", "arcd",
                                          "agmg", "agmh", "agmc",  "agmd",  "aybg", "aybh", "aybc", "aybd", "ml",
                                          "mr",   "chl",  "chr",   "icl",   "icr",  "hdmi"};
    c.append(QLatin1String("stereo3d=") + row(inputs, f.Stereo3dInputFormat) + QLatin1Char(':')
             + row(outputs, f.Stereo3dOutputFormat));
}

void framePack(VideoFilterContext& c, const FilterObject& f)
{
    // The first two graphs halve each picture before packing, so two 1920x1080 inputs become
    // 960x1080 each and the packed frame is 1920x1080 again. The other three pass both inputs to
    // framepack unscaled.
    static const char* const graphs[] = {
        "[0:v]scale=iw/2:ih[left],[1:v]scale=iw/2:ih[right],[left][right]framepack=sbs",
        "[0:v]scale=iw:ih/2[left],[1:v]scale=iw:ih/2[right],[left][right]framepack=tab",
        "framepack=lines",
        "framepack=columns",
        "framepack=frameseq"};
    // Packing needs two pictures; with no second file there is no [1:v] to read, so neither the
    // input nor the graph is set.
    if (f.FramePackExternalFile.isEmpty())
        return;
    // The second input: the assembler writes it as one argument.
    FramePackSecondInput = f.FramePackExternalFile;
    const QString graph = row(graphs, f.FramePackFormat);
    // The graph goes to complexResult rather than through append(), because a filter with two
    // inputs cannot stand in a simple one-input chain.
    if (!graph.isEmpty())
        c.complexResult = QLatin1String(" -filter_complex ") + graph;
}

} // namespace kestrova::videokinds
