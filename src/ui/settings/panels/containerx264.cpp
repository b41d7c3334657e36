/*
 * Supplies the row table of the x264 panel, its popup texts and tooltips, and the one handler that
 * reaches beyond the panel. The table comes from containerx264_controls.inc, expanded with macros
 * that live only around the include. Choosing a profile can also change the pixel format through
 * the host, before the profile itself is stored.
 */
#include "ui/settings/panels/containerx264.h"

#include "records/advanced_record.h"

namespace kestrova {

namespace {

// clang-format off
const char* const kProfiles[] = {"Disable", "Baseline", "Main", "High", "High10", "High422", "High444"};
const char* const kPresets[] = {"Disable", "Utra Fast", "Super Fast", "Very Fast", "Faster", "Fast", "Medium", "Slow",
                                "Slower", "Very Slow", "Placebo"};
const char* const kTunes[] = {"Disable", "Film", "Animation", "Grain", "PSNR", "SSIM", "Fast decode", "Zero Latency"};
const char* const kLevels[] = {"Disable", "1.0", "1.1", "1.2", "1.3", "2.0", "2.1", "2.2", "3.0", "3.1", "3.2", "4.0",
                               "4.1", "4.2", "5.0", "5.1"};
const char* const kWeightedP[] = {"Default", "None", "Simple", "Smart"};
const char* const kPartitions[] = {"Default", "partp4x4", "partp8x8", "partp8x8+partp4x4", "partp4x4+partp8x8+partb8x8",
                                   "parti4x4+partp8x8+partb8x8", "partb8x8+partp4x4+partp8x8+parti8x8",
                                   "parti4x4+parti8x8+partp8x8+partb8x8",
                                   "parti8x8+partb8x8+partp4x4+partp8x8+parti4x4", "All", "None"};
const char* const kAQModes[] = {"None", "Variance", "Auto Variance", "Auto-variance with bias"};
// An entry's index is its offset plus 6: "-6" is at 0, "0" at 6 and "6" at 12.
const char* const kDeblockOffsets[] = {"-6", "-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5", "6"};
const char* const kNalHrd[] = {"None", "VBR", "CBR"};
const char* const kDirectPredictions[] = {"None", "Spatial", "Temporal", "Auto"};
const char* const kPyramids[] = {"None", "Strictly hierarchical pyramid", "Non-strict"};

const char* const kTipProfile = "FFmpeg command: -profile\n\nA profile limits the output stream to the features it "
    "allows and overrides the other settings, so that the stream is guaranteed to be compatible with it.";
const char* const kTipPreset = "FFmpeg command: -preset\n\nTrades encoding speed against compression. The preset is "
    "applied before all other parameters.";
const char* const kTipTune = "FFmpeg command: -tune\n\nAdapts the settings to the kind of content. It is applied after "
    "the preset and before the other parameters.";
const char* const kTipLevel = "FFmpeg command: -level\n\nSets the level flag of the stream (H.264 Annex A).\n\n"
    "4.1 is the highest level that desktop consumer hardware handles reliably.\n\nBlu-ray discs take level 4.1 only.";
const char* const kTipWeightedP = "FFmpeg command: -wpredp\n\nExplicit weighted prediction in P-frames: better "
    "compression and better fades; the higher modes are slower.\n\nSimple: analyses fades only.\n\nSmart: analyses "
    "fades and duplicates of reference frames.";
const char* const kTipPartitions = "FFmpeg command: -partitions\n\nThe macroblock partitions of P, B and I macroblocks "
    "that are analysed. Analysing more of them costs speed and gains compression; all but p4x4 is a good choice.";
const char* const kTipAQMode = "FFmpeg command: -aq_mode\n\nAdaptive quantisation moves bits between the macroblocks "
    "of a frame.\n\nNone: no adaptive quantisation.\n\nVariance: across the whole video.\n\nAuto Variance: adapts "
    "its strength to each frame.";
const char* const kTipDeblockAlpha = "FFmpeg command: -deblockalpha\n\nThe in-loop deblocking filter and its "
    "strength: alpha sets the strength and beta the threshold. The loop filter must be enabled.";
const char* const kTipDeblockBeta = "FFmpeg command: -deblockbeta\n\nThe in-loop deblocking filter and its "
    "strength: alpha sets the strength and beta the threshold. The loop filter must be enabled.";
const char* const kTipNalhrd = "FFmpeg command: -nal-hrd\n\nSignals HRD information; needs a VBV buffer size. CBR is "
    "not allowed in MP4.";
const char* const kTipDirectPrediction = "FFmpeg command: -directpred\n\nB-frames pick spatial or temporal direct "
    "prediction, whichever gives more skipped macroblocks. Auto is advised.";
const char* const kTipPyramid = "x264 option:\u2014b-pyramid\n\nLets B-frames serve as references for other frames, "
    "with a quantiser between those of P-frames and plain B-frames.";
const char* const kTipNoDctDecimate = "x264 option: \u2014no-dct-decimate\nNearly empty P-blocks are decimated (left "
    "out); this costs little to the eye but works against keeping grain. Best left on.";
// clang-format on

#define F(f) .field = &AdvancedObject::f
// Lets an entry of the list name a member function of this class as its handler, next to the
// record field that F names.
#define H(h) .handler = &Containerx264::h
// The first argument, the control's type, is not used in this expansion. Whatever follows the id
// is pasted in as further designated initialisers, and C++ requires those in the order in which
// Row declares its fields, so an entry that puts them in another order does not compile.
#define X(kind, id, ...) {.name = #id, .member = &Containerx264::id, __VA_ARGS__},
const Containerx264::Row kTable[] = {
#include "ui/settings/panels/containerx264_controls.inc"
};
#undef X
#undef H
#undef F

} // namespace

std::span<const Containerx264::Row> Containerx264::controlTable()
{
    // The span refers to kTable itself, which has static storage, so it stays valid for the whole
    // run and no panel has to exist.
    return kTable;
}

Containerx264::Containerx264(QWidget* parent) : TablePanel(parent, "Containerx264", {482, 1062})
{
    buildPanel();
}

// Two profiles bring their own pixel format. Counting kProfiles from "Disable" at 0, High422 is
// row 5 and High444 row 6, so adding or moving an entry there means changing the numbers here. The
// other profiles leave the pixel format alone: going from High444 back to High keeps the format
// that High444 selected.
void Containerx264::Videox264Profile_Change()
{
    const int profile = Videox264Profile->selectedRowIndex();
    // The row passed on counts in the host's pixel format list, not in kProfiles; that both are 5
    // here is a coincidence, as 6 and 8 below show. Without a host this step is skipped.
    if (m_host && profile == 5)
        m_host->selectPixelFormatRow(5); // "YUV422p"
    if (m_host && profile == 6)
        m_host->selectPixelFormatRow(8); // "YUV444p"
    // Runs for every profile, with or without a host, so the choice is kept even when no pixel
    // format was selected.
    store(Videox264Profile);
}

} // namespace kestrova
