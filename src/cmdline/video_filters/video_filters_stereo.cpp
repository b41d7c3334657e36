// 360-degree projections, stereo 3D layouts and frame packing.

#include "cmdline/common/command_line_build.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "engine/markers.h"
#include "records/filter_record.h"

#include <cmath>

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::row;

namespace {

// An angle of the window's 0-360 slider in v360's -180-180 range.
QString angle(qint64 degrees)
{
    return intText(degrees > 180 ? degrees - 360 : degrees);
}

} // namespace

void v360(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const projections[] = {
        "equirect",    "c3x2",      "c6x1",       "c1x6",    "eac",         "flat",        "gnomonic",
        "rectilinear", "fisheye",   "dfisheye",   "barrel",  "barrelsplit", "sg",          "mercator",
        "ball",        "hammer",    "sinusoidal", "pannini", "cylindrical", "perspective", "tetrahedron",
        "tsp",         "hequirect", "equisolid",  "og",      "octahedron"};
    // The rows of the window's interpolation list.
    static const char* const interpolations[] = {"near", "line", "line",  "lagrange9", "cube",
                                                 "lanc", "sp16", "gauss", "mitchell"};
    static const char* const stereo[] = {"2d", "sbs", "tb"};
    static const char* const orders[] = {"ypr", "yrp", "ryp", "rpy", "pyr", "pry"};
    // The perspective projection is one v360 writes, never reads.
    if (f.v360Input == 19)
        filtertext::refuse("Convert 360 Video",
                           QStringLiteral("its v360Input row \"Perspective\" can only be an output projection."));
    QString text = QLatin1String("v360=input=") + row(projections, f.v360Input) + QLatin1String(":output=")
        + row(projections, f.v360Output) + QLatin1String(":interp=") + row(interpolations, f.v360Interp)
        + QLatin1String(":in_stereo=") + row(stereo, f.v360Instereo) + QLatin1String(":out_stereo=")
        + row(stereo, f.v360Outstereo);
    if (f.v360Yaw >= 1)
        text += QLatin1String(":yaw=") + angle(f.v360Yaw);
    if (f.v360Pitch >= 1)
        text += QLatin1String(":pitch=") + angle(f.v360Pitch);
    if (f.v360Roll >= 1)
        text += QLatin1String(":roll=") + angle(f.v360Roll);
    text += QLatin1String(":rorder=") + row(orders, f.v360RoOrder);
    const std::pair<bool, const char*> flags[] = {{f.v360FlipH, ":h_flip=1"},       {f.v360FlipV, ":v_flip=1"},
                                                  {f.v360FlipD, ":d_flip=1"},       {f.v360Intrans, ":in_trans=1"},
                                                  {f.v360Outtrans, ":out_trans=1"}, {f.v360Alphamask, ":alpha_mask=1"}};
    for (const auto& [on, option] : flags)
        if (on)
            text += QLatin1String(option);
    // The projection's own size may be odd: 4:2:0 pictures take it even.
    if (c.evenSizes())
        text += QLatin1String(",scale=trunc(iw/2)*2:trunc(ih/2)*2");
    c.append(text);
    c.geometryTakeOver();
}

void stereo3d(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const inputs[] = {"sbsl", "sbsr", "sbs2l", "sbs2r", "abl", "abr", "ab2l",
                                         "ab2r", "al",   "ar",    "irl",   "irr", "icl", "icr"};
    static const char* const outputs[] = {"sbsl", "sbsr", "sbs2l", "sbs2r", "abl",  "abr",  "ab2l", "ab2r", "al",
                                          "ar",   "irl",  "irr",   "arbg",  "argg", "arcg", "arch", "arcc", "arcd",
                                          "agmg", "agmh", "agmc",  "agmd",  "aybg", "aybh", "aybc", "aybd", "ml",
                                          "mr",   "chl",  "chr",   "icl",   "icr",  "hdmi"};
    // HDMI frame packing is defined for 720 and 1080 lines only.
    if (f.Stereo3dOutputFormat == 32 && c.sourceHeight() != 0 && c.sourceHeight() != 720 && c.sourceHeight() != 1080)
        filtertext::refuse("Convert Stereo 3D",
                           QStringLiteral("its Stereo3dOutputFormat row \"HDMI frame pack\" needs a source of 720 or "
                                          "1080 lines; this one has %1.")
                               .arg(c.sourceHeight()));
    // Alternating frames ("al", "ar") hold the two views one after the
    // other: a layout of both in one picture makes one of each pair, and the
    // views of each picture laid out one after the other make pictures of
    // their own times.
    const auto alternating = [](const char* const* layouts, qsizetype count, qint64 at) {
        const QString layout = at >= 0 && at < count ? QLatin1String(layouts[at]) : QString();
        return layout == QLatin1String("al") || layout == QLatin1String("ar");
    };
    const bool fromAlternating = alternating(inputs, qsizetype(std::size(inputs)), f.Stereo3dInputFormat);
    const bool toAlternating = alternating(outputs, qsizetype(std::size(outputs)), f.Stereo3dOutputFormat);
    NodeEffect effect;
    if (fromAlternating && !toAlternating)
        effect.keptOneIn = 2;
    else if (toAlternating && !fromAlternating)
        effect.countUntold = true;
    c.append(QLatin1String("stereo3d=") + row(inputs, f.Stereo3dInputFormat) + QLatin1Char(':')
                 + row(outputs, f.Stereo3dOutputFormat),
             effect);
    c.geometryTakeOver();
}

void framePack(VideoFilterContext& c, const FilterObject& f)
{
    // Each view's own step before the packing, and the packing.
    static const char* const views[] = {"scale=iw/2:ih", "scale=iw:ih/2", "", "", ""};
    static const char* const packings[] = {"framepack=sbs", "framepack=tab", "framepack=lines", "framepack=columns",
                                           "framepack=frameseq"};
    if (f.FramePackExternalFile.isEmpty())
        return;
    const QString packing = row(packings, f.FramePackFormat);
    if (packing.isEmpty())
        return;
    // The filters before work on both views; a graph of their own (a
    // second picture) cannot be written twice.
    // The detected crop is put in once, for one view.
    if (c.graphKind.isEmpty() && c.chainText().contains(QString::fromUtf16(engine::MarkerDetectedCropSize)))
        c.graphKind = QStringLiteral("Cropping");
    if (c.graph.isGraph(false) || !c.graphKind.isEmpty())
        throw CommandLineBuildError(
            QStringLiteral("The \"%1\" filter cannot follow the \"%2\" filter: each view would need the other "
                           "filter's second picture. Move \"%1\" before \"%2\" or remove one of them.")
                .arg(c.kind, c.graphKind));
    // The second input: the assembler writes it as one argument.
    c.build.FramePackSecondInput = f.FramePackExternalFile;
    // framepack takes two views of one time base only: each file's
    // pictures come in their container's (MP4's 1/12800, Matroska's 1/1000,
    // a transport stream's 1/90000), so both are given ffmpeg's own first
    // (filter_graph.h renders the views).
    GraphNode node;
    node.role = GraphNode::Role::Pack;
    node.viewStep = row(views, f.FramePackFormat);
    node.packing = packing;
    c.graph.add(std::move(node));
    c.graphKind = c.kind;
    // Each view halved where two of them share the frame's side (ffmpeg's
    // scale truncates the half), then packed: side by side and by columns
    // twice as wide, top and bottom and by lines twice as high, a sequence
    // of frames as they are. The second file's views must be of the size.
    if (c.picture) {
        PictureSize view = *c.picture;
        if (f.FramePackFormat == 0)
            view.width = std::trunc(view.width / 2);
        else if (f.FramePackFormat == 1)
            view.height = std::trunc(view.height / 2);
        c.scaleTo(view);
        if (f.FramePackFormat == 0 || f.FramePackFormat == 3)
            view.width *= 2;
        else if (f.FramePackFormat == 1 || f.FramePackFormat == 2)
            view.height *= 2;
        c.setPicture(view);
    }
    c.geometryTakeOver();
    // A sequence of frames shows each view's picture in turn.
    if (f.FramePackFormat == 4)
        c.rateTakeOver(1, 2);
}

} // namespace kestrova::videokinds
