#pragma once

// The steps of the video filter kinds, one group a file. Each appends its
// ffmpeg expression to the chain of the context (or writes the context's
// complex graph, or the pieces the kind takes over) for one filter record.

#include "cmdline/video_filters/video_filters.h"

namespace kestrova::videokinds {

// The node of a filter that makes each picture of several it gets.
inline const NodeEffect kMixesPictures{.mixesPictures = true};

// Scale, magnification, aspect, pixel format and rotation.
void scale(VideoFilterContext& c, const FilterObject& f);
void hqx(VideoFilterContext& c, const FilterObject& f);
void setSar(VideoFilterContext& c, const FilterObject& f);
void setDar(VideoFilterContext& c, const FilterObject& f);
void pixelFormat(VideoFilterContext& c, const FilterObject& f);
void rotate(VideoFilterContext& c, const FilterObject& f);

// Zscale and tone mapping.
void zscale(VideoFilterContext& c, const FilterObject& f);
void tonemap(VideoFilterContext& c, const FilterObject& f);

// Colour matrix, 3D LUT and colour space.
void colorMatrix(VideoFilterContext& c, const FilterObject& f);
void lut3d(VideoFilterContext& c, const FilterObject& f);
void colorSpace(VideoFilterContext& c, const FilterObject& f);

// Colour adjustments.
void normalize(VideoFilterContext& c, const FilterObject& f);
void vibrance(VideoFilterContext& c, const FilterObject& f);
void colorBalance(VideoFilterContext& c, const FilterObject& f);
void colorCurves(VideoFilterContext& c, const FilterObject& f);
void histogramEq(VideoFilterContext& c, const FilterObject& f);
void colorEq(VideoFilterContext& c, const FilterObject& f);
void vignette(VideoFilterContext& c, const FilterObject& f);

// Blur, sharpen and detail.
void boxblur(VideoFilterContext& c, const FilterObject& f);
void unsharp(VideoFilterContext& c, const FilterObject& f);
void smartBlur(VideoFilterContext& c, const FilterObject& f);
void backgroundBlur(VideoFilterContext& c, const FilterObject& f);
void edgeDetect(VideoFilterContext& c, const FilterObject& f);
void elbg(VideoFilterContext& c, const FilterObject& f);
void gradfun(VideoFilterContext& c, const FilterObject& f);
void deblock(VideoFilterContext& c, const FilterObject& f);
void deflicker(VideoFilterContext& c, const FilterObject& f);

// Timecode and text.
void renderTimecode(VideoFilterContext& c, const FilterObject& f);
void drawText(VideoFilterContext& c, const FilterObject& f);

// Overlay, logo removal and fades.
void overlay(VideoFilterContext& c, const FilterObject& f);
void delogo(VideoFilterContext& c, const FilterObject& f);
void fade(VideoFilterContext& c, const FilterObject& f);

// 360-degree video, stereo 3D and frame packing.
void v360(VideoFilterContext& c, const FilterObject& f);
void stereo3d(VideoFilterContext& c, const FilterObject& f);
void framePack(VideoFilterContext& c, const FilterObject& f);

// Deinterlacing.
void yadif(VideoFilterContext& c, const FilterObject& f);
void kerndeint(VideoFilterContext& c, const FilterObject& f);
void mcdeint(VideoFilterContext& c, const FilterObject& f);
void w3fdif(VideoFilterContext& c, const FilterObject& f);
void bwdif(VideoFilterContext& c, const FilterObject& f);
void nnedi(VideoFilterContext& c, const FilterObject& f);

// Fields, telecine and judder.
void telecine(VideoFilterContext& c, const FilterObject& f);
void detelecine(VideoFilterContext& c, const FilterObject& f);
void tinterlace(VideoFilterContext& c, const FilterObject& f);
void interleaveFields(VideoFilterContext& c, const FilterObject& f);
void fieldOrder(VideoFilterContext& c, const FilterObject& f);
void extractField(VideoFilterContext& c, const FilterObject& f);
void dejudder(VideoFilterContext& c, const FilterObject& f);

// Time and frame rate.
void setPts(VideoFilterContext& c, const FilterObject& f);
void timeCutter(VideoFilterContext& c, const FilterObject& f);
void framerate(VideoFilterContext& c, const FilterObject& f);
void minterpolate(VideoFilterContext& c, const FilterObject& f);
void framestep(VideoFilterContext& c, const FilterObject& f);
void reverse(VideoFilterContext& c, const FilterObject& f);
void mpdecimate(VideoFilterContext& c, const FilterObject& f);
void decimate(VideoFilterContext& c, const FilterObject& f);

// Stabilisation.
void vidStab(VideoFilterContext& c, const FilterObject& f);
void deshake(VideoFilterContext& c, const FilterObject& f);

// Denoising.
void dctdnoiz(VideoFilterContext& c, const FilterObject& f);
void hqdn3d(VideoFilterContext& c, const FilterObject& f);
void owdenoise(VideoFilterContext& c, const FilterObject& f);
void atadenoise(VideoFilterContext& c, const FilterObject& f);
void nlmeans(VideoFilterContext& c, const FilterObject& f);
void vaguedenoiser(VideoFilterContext& c, const FilterObject& f);
void bm3d(VideoFilterContext& c, const FilterObject& f);
void removegrain(VideoFilterContext& c, const FilterObject& f);

} // namespace kestrova::videokinds
