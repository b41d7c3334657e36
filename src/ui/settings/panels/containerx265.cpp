/*
 * Builds the x265 panel from its control table and answers the changes that need more than a plain
 * store. A change arrives through controlChanged(), which leaves everything to the control's
 * handler when its row has one, so a handler that should change the record must store by itself.
 * Those stores go through store(), which drops them while a loader runs, whereas enabled states,
 * label colours and the pixel format are still brought up to date then. The HDR number fields also
 * pass through eventFilter(), and the presets fill ten of them by position, in the order of
 * masteringFields().
 */
#include "ui/settings/panels/containerx265.h"

#include "app/theme.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"
#include "records/advanced_record.h"
#include "records/video_record.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QStandardPaths>

namespace kestrova {

namespace {

// clang-format off
const char* const kProfiles[] = {"Disable", "Main", "Main-Intra", "Mainstillpicture", "Main444-8", "Main444-Intra",
                                 "Main444-Stillpicture", "Main10", "Main10-Intra", "Main422-10", "Main422-10-Intra",
                                 "Main444-10", "Main444-10-Intra", "Main12", "Main12-Intra", "Main422-12",
                                 "Main422-12-Intra", "Main444-12", "Main444-12-Intra"};
// "Disable" takes row 0, so a preset's row is one more than its number in the encoder's own list:
// "Medium" is row 6 here and preset 5 there.
const char* const kPresets[] = {"Disable", "Utra Fast", "Super Fast", "Very Fast", "Faster", "Fast", "Medium", "Slow",
                                "Slower", "Very Slow", "Placebo"};
const char* const kTunes[] = {"Disable", "PSNR", "SSIM", "Grain", "Fast decode", "Zero latency"};
// Rows and levels do not run in step, so a row cannot be read as a level: "2.1" is row 3 and "8.5"
// is row 14.
const char* const kLevels[] = {"Disable", "1", "2", "2.1", "3", "3.1", "4", "4.1", "5", "5.1", "5.2", "6", "6.1",
                               "6.2", "8.5"};
// From row 1 on, the size is 128 shifted right by the row: row 1 is 64 and row 3 is 16.
const char* const kMaxCUSizes[] = {"Disable", "64", "32", "16"};
// Rows 0 to 3 agree with kMaxCUSizes, and row 4 adds 8.
const char* const kMinCUSizes[] = {"Disable", "64", "32", "16", "8"};
// With "Default" in row 0, the row number from 1 on is the depth itself.
const char* const kDepths[] = {"Default", "1", "2", "3", "4"};
const char* const kRDOQLevels[] = {"Default", "Disable", "Rate-Distortion cost is not considered in quant",
                                   "Rate-Distortion cost is used to find optimal rounding values for each level",
                                   "Rate-distortion cost is used to make decimate decisions on each 4x4 coding group"};
const char* const kBAdapt[] = {"None", "Fast", "Full (Trellis)"};
const char* const kMotionMethods[] = {"DIA", "HEX", "UMH", "STAR", "FULL"};
const char* const kSubpelLevels[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
// The row is one less than the count shown: "3" is row 2. The same holds for kReferences.
const char* const kMergeCandidates[] = {"1", "2", "3", "4", "5"};
const char* const kReferences[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15",
                                   "16"};
const char* const kAQModes[] = {"Disabled", "Enabled", "Enabled with auto-variance",
                                "Enabled with auto-variance and bias to dark scenes",
                                "Enabled with auto-variance and edge"};
const char* const kInterlacing[] = {"Progressive Pictures (default)", "Top Field First", "Bottom Field First"};
const char* const kRDOLevels[] = {"SA8D mode and split decisions, intra w/ source pixels",
                                  "Recon generated (better intra), RDO merge/skip selection",
                                  "RDO splits and merge/skip selection",
                                  "RDO mode and split decisions, chroma residual used for SA8D (default)",
                                  "Adds RDO prediction decisions"};
// There is no "Default" or "Disable" row here, so the size is 32 shifted right by the row: row 0
// is 32 and row 3 is 4.
const char* const kMaxTUSizes[] = {"32", "16", "8", "4"};
// The row numbers are the values 1 and 2 that kTipRDPenalty explains, with 0 for no penalty.
const char* const kRDPenalties[] = {"Disabled", "RD-penalty", "Maximum"};
// The rows act as two bits: 1 limits by depth, 2 limits by CU, and row 3 is both (1 | 2). Another
// order would break that match.
const char* const kLimitRefs[] = {"Disabled", "Ref_Limit_Depth", "Ref_Limit_CU", "Ref_Limit_Depth & REF_Limit_CU"};
// The offset is the row less 6: row 0 is "-6", row 6 is "0" and row 12 is "6".
const char* const kDeblockOffsets[] = {"-6", "-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5", "6"};
// The order must stay that of the rows of kPresetTexts, which VideoX265MasterPreset_Change() picks
// by the selected row.
const char* const kPrimariesPresets[] = {"DCI-P3", "Rec.709", "Rec.2020"};
// "Disabled" has to stay in row 0: VideoX265DolbyVisionProfile_Change() stores that row without a
// question and returns to it on Cancel.
const char* const kDolbyVisionProfiles[] = {"Disabled", "5.0", "8.1", "8.2"};
const char* const kTransferCharacteristics[] = {"Disabled", "Undef", "Auto", "BT709", "SMPTE170m", "BT470m",
                                                "BT470bg", "SMPTE240m", "Linear", "Log100", "Log316",
                                                "IEC61966-2-4", "BT1361e", "IEC61966-2-1", "BT2020-10", "BT2020-12",
                                                "SMPTE2084", "SMPTE428", "ARIB-STD-B67"};

// In these tips the option's name stands on the first line and the explanation follows the line
// break. Adjacent literals are joined with nothing between them, so a piece that ends between two
// words needs its own trailing space.
const char* const kTipLevel = "x265 option: \u2014level\nThe minimum decoder requirement level; 0 lets the encoder "
    "detect it. The encoder warns and aborts when it cannot reach the level, and signals the actual level when the "
    "requested one is higher.\n\nA level forces VBV on constant rate factor encodes, which may make them "
    "non-deterministic.";
const char* const kTipCUSize = "x265 option: --ctu\nThe maximum CU size. Larger sizes encode flat areas more "
    "efficiently but leave fewer CU rows and frames to encode in parallel.";
const char* const kTipMinCUSize = "x265 option: --min-cu\nCUs below the minimum are not analysed, which saves "
    "compute for a predictable rise in bitrate; a large effect on the faster presets.";
const char* const kTipIntraDepth = "x265 option: --tu-intra-depth\nThe transform-unit quad-tree may split below the "
    "CU quad-tree; this limits the extra recursion depth for intra-coded units.";
const char* const kTipInterDepth = "x265 option: --tu-inter-depth\nThe same limit for inter-coded units. The default "
    "1 keeps the residual tree at the CU's depth, except after rectangular or asymmetric partitions, which imply one "
    "split.";
const char* const kTipRDOQ = "x265 option: --rdoq-level\nLevel 0: the rate-distortion cost is not considered in "
    "quantisation.\n\nLevel 1: optimal rounding of each level, which lets psy-rdoq act.\n\nLevel 2: decimation of "
    "whole 4x4 coding groups and of the last non-zero coefficient.";
const char* const kTipBAdapt = "x265 option: --b-adapt\nThe effort spent on placing B frames.\n\nNone: the GOP is "
    "fixed by the keyframe interval and the B-frame count.\nFast: a light lookahead.\nFull: a Viterbi B-path "
    "selection.";
const char* const kTipME = "x265 option: --me\nThe search methods, from the simplest (diamond) to the exhaustive one "
    "(full): each costs more time and finds better motion vectors.";
const char* const kTipMaxMerge = "x265 option: --max-merge\nThe maximum number of neighbouring (spatial and temporal) "
    "merge candidates. A candidate that leaves no residual is taken at once as a skip.";
const char* const kTipMaxRef = "x265 option: --ref\nThe maximum number of L0 references. Motion-search work grows "
    "with it; compression generally gains.";
const char* const kTipUhdBd = "x265 option: --uhd-bd\nThe encoder adjusts options that Ultra HD Blu-ray does not "
    "allow, or drops the option when it cannot.";
const char* const kTipPmode = "x265 option : \u2014pmode\nSpreads the analysis of each CU over worker threads; it "
    "pays off at the higher RD levels.";
const char* const kTipAmp = "x265 option: --amp\nAnalysis of asymmetric (75/25) partitions.\n\nThey are tried at "
    "the CU sizes and RD levels where the best inter partition suggests them.";
// The tips of the "--no-" options name the switch that turns a tool off, but their text describes
// the tool itself.
const char* const kTipNoWeightP = "x265 option: --no-weightp\nWeighted prediction in P slices, with weighting "
    "analysis in the lookahead and the main encoder; large gains on lighting changes.";
const char* const kTipTskipFast = "x265 option: --tskip-fast\nTransform skip is evaluated only for 4x4 intra NxN "
    "predictions, and only when transform skip is on.";
const char* const kTipConstrainedIntra = "x265 option: --constrained-intra\nIntra predictions in inter slices use "
    "only intra-coded reference pixels, against the propagation of reference errors.";
const char* const kTipStrongIntraSmoothing = "x265 option: --no-strong-intra-smoothing\nBilinear interpolation of "
    "the corner reference samples of 32x32 intra blocks, against blocking and banding.";
const char* const kTipFastIntra = "x265 option: --fast-intra\nA coarse-to-fine search over the intra angular modes: "
    "10 modes are tried instead of 33.";
const char* const kTipCuLossless = "x265 option: --cu-lossless\nPer CU, a lossless encode of the best mode is tried as "
    "a rate-distortion candidate; global lossless coding overrides it.";
const char* const kTipPsnr = "x265 option: --psnr\nPSNR is reported; the PSNR tuning is advised for comparable "
    "figures.";
const char* const kTipRepeatHeaders = "x265 option: --repeat-headers\nFor streams without a container, so that "
    "keyframes become random-access points.";
const char* const kTipNoSignhide = "x265 option: --no-signhide\nHides the sign bit of one coefficient per TU, with "
    "the analysis that needs.";
const char* const kTipNoCutree = "x265 option: --no-cutree\nThe lookahead's reuse of blocks lowers or raises the QP "
    "of CU blocks.";
const char* const kTipNoTemporalMVP = "x265 option: --no-temporal-mvp\nThe collocated block's motion vector in the "
    "previous frame as a predictor.";
const char* const kTipSaoNonDeblock = "x265 option: --sao-non-deblock\nOn: SAO analysis uses non-deblocked pixels. "
    "Off: it skips the right and bottom boundary areas. Off by default.";
const char* const kTipRDO = "x265 option: \u2014rd\nThe higher the level, the more exhaustive the analysis and the "
    "more rate-distortion optimisation is used. Lower levels encode faster; higher levels give, in general, a "
    "smaller stream.";
const char* const kTipMaxTUSize = "x265 option: --max-tu-size\nA larger maximum transform unit lets the DCT compress "
    "the residual better at more computation.";
const char* const kTipRDPenalty = "x265 option: --rdpenalty\n1: 32x32 transform units in intra-coded CUs of P or B "
    "slices get a 4x bit-cost penalty.\n2: 32x32 transform units are not tried unless the recursion depth requires "
    "them.";
const char* const kTipLimitRefs = "x265 option: --limit-refs\nREF_LIMIT_DEPTH: a CU uses only the references of its "
    "four sub-blocks at the next depth.\n\nREF_LIMIT_CU: rectangular and asymmetric partitions use only the "
    "references chosen by the 2Nx2N search.\n\nWith these limits more references can often be afforded.";
const char* const kTipDeblock = "X265 Option: \u2014deblock\nToggle deblocking loop filter, optionally specify "
    "deblocking strength offsets.";

// The ten texts of each colour standard, in the order of masteringFields().
const char* const kPresetTexts[3][10] = {
    {"0.680", "0.320", "0.265", "0.690", "0.150", "0.060", "0.3127", "0.329", "1000", "0.0000"},
    {"0.640", "0.330", "0.30", "0.60", "0.150", "0.060", "0.3127", "0.329", "1000", "0.0000"},
    {"0.708", "0.292", "0.170", "0.797", "0.131", "0.046", "0.3127", "0.329", "1000", "0.0000"},
};

// The pixel-format row (of the video window's fixed list) of each profile
// row: 4:2:0, 4:4:4 8 bit, then 10 and 12 bit by chroma layout.
int pixelFormatRowOfProfile(int profile)
{
    // The tests rely on their ascending order, since each one takes the rows that the earlier ones
    // left. Row 9, "Main422-10", fails the test for 8, passes the one for 10 and gives 6. Row 0,
    // "Disable", falls in the first group and so gives YUV420p as well. A profile inserted into
    // kProfiles moves every bound after it.
    if (profile <= 3)
        return 3; // YUV420p
    if (profile <= 6)
        return 8; // YUV444p
    if (profile <= 8)
        return 4; // YUV420p10le
    if (profile <= 10)
        return 6; // YUV422p10le
    if (profile <= 12)
        return 9; // YUV444p10le
    if (profile <= 14)
        return 33; // YUV420p12le
    if (profile <= 16)
        return 35; // YUV422p12le
    if (profile <= 18)
        return 37; // YUV444p12le
    // Rows past the end of kProfiles have no format; the caller then leaves the pixel-format popup
    // alone.
    return -1;
}

// The label colour of a group whose switch is off; ThemeTextColor is its counterpart when the
// switch is on.
const QColor kGreyLabel(0xC0, 0xC0, 0xC0);

// Recolours a label's text in both the active and the inactive colour group, so that the colour
// stays the same when the window loses the focus. The other palette entries are kept, because the
// label's own palette is copied, changed and set again.
void setLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(palette);
}
// clang-format on

#define F(f) .field = &AdvancedObject::f
// A row with a handler is answered by that method alone; controlChanged() makes no plain store for
// it.
#define H(h) .handler = &Containerx265::h
// The header expands the same list into the member pointers, so a control's name, its member and
// its row come from one entry. The name is also the key under which loadControl() finds the row,
// so renaming an entry changes that key too.
#define X(kind, id, ...) {.name = #id, .member = &Containerx265::id, __VA_ARGS__},
const Containerx265::Row kTable[] = {
#include "ui/settings/panels/containerx265_controls.inc"
};
#undef X
#undef H
#undef F

} // namespace

// The span points into kTable, which lives as long as the program. That matters because the
// panel's row index keeps pointers to these rows instead of copies.
std::span<const Containerx265::Row> Containerx265::controlTable()
{
    return kTable;
}

// buildPanel() has to come first: until it has made the controls, the members are null and there
// is nothing to install a filter on. The twelve HDR number fields are then watched for the loss of
// focus.
Containerx265::Containerx265(QWidget* parent) : TablePanel(parent, "Containerx265", {482, 2030})
{
    buildPanel();
    for (TextField* field : masteringFields())
        field->installEventFilter(this);
    VideoX265MaxCLLValue->installEventFilter(this);
    VideoX265MaxFALLvalue->installEventFilter(this);
}

// The order is a contract with the columns of kPresetTexts: x and y of red, green, blue and the
// white point, then LMax and LMin. A field added or moved here needs the same change in all three
// preset rows. The pointers are null before buildPanel() has run.
std::vector<TextField*> Containerx265::masteringFields() const
{
    return {VideoX265MasterRX, VideoX265MasterRY,  VideoX265MasterGX,  VideoX265MasterGY,   VideoX265MasterBX,
            VideoX265MasterBY, VideoX265MasterWPX, VideoX265MasterWPY, VideoX265MasterLMax, VideoX265MasterLMin};
}

bool Containerx265::eventFilter(QObject* watched, QEvent* event)
{
    // An emptied number field shows "-" once it loses the focus; its text
    // change stores the 0 that "-" reads as.
    if (event->type() == QEvent::FocusOut) {
        // The popups are watched by this same filter, so the cast sorts out the text fields. The
        // event is not swallowed: it goes on to the base filter below, and the field still handles
        // its loss of focus.
        if (auto* field = qobject_cast<TextField*>(watched); field && field->text().isEmpty())
            field->setText(QStringLiteral("-"));
    }
    // The base filter must still be reached, as it is what keeps wheel turns from changing the
    // popups.
    return OptionPanel::eventFilter(watched, event);
}

void Containerx265::Videox265Profile_Change()
{
    // For example, "Main10" is row 7 and selects pixel-format row 4, YUV420p10le.
    const int row = pixelFormatRowOfProfile(Videox265Profile->selectedRowIndex());
    // Without a host there is no video window to reach; the profile is still handed to store(),
    // which then finds no record.
    if (m_host && row >= 0)
        m_host->selectPixelFormatRow(row);
    store(Videox265Profile);
}

void Containerx265::VideoX265MasterDisplay_Action()
{
    // The look follows the box on every call, including those made while a loader shows a record.
    // Only the store at the end is dropped then, so loading leaves the record as it was.
    const bool on = VideoX265MasterDisplay->value();
    for (TextField* field : masteringFields())
        field->setEnabled(on);
    for (QLabel* label : {X265MasterRedLabel, X265MasterGreenLabel, X265MasterBlueLabel, X265MasterWhitePointLabel,
                          X265MasterLuminanceLabel})
        setLabelColour(label, on ? ThemeTextColor : kGreyLabel);
    store(VideoX265MasterDisplay);
}

void Containerx265::VideoX265MaxCLL_Action()
{
    // Works like the mastering-display switch, with two fields and one label.
    const bool on = VideoX265MaxCLL->value();
    VideoX265MaxFALLvalue->setEnabled(on);
    VideoX265MaxCLLValue->setEnabled(on);
    setLabelColour(X265MaxCLLLabel, on ? ThemeTextColor : kGreyLabel);
    store(VideoX265MaxCLL);
}

void Containerx265::VideoX265MasterPreset_Change()
{
    // The handler does not store the preset row. What reaches the record are the ten texts, each
    // through the text change of its own field.
    const int preset = VideoX265MasterPreset->selectedRowIndex();
    // The row indexes kPresetTexts directly, so a popup without a selection (-1) or with more than
    // three rows must stop here.
    if (preset < 0 || preset > 2)
        return;
    // With row 1, "Rec.709", the first field, VideoX265MasterRX, gets "0.640" and the last,
    // VideoX265MasterLMin, gets "0.0000". The loop runs over the fields, so their number must not
    // exceed the ten columns.
    const std::vector<TextField*> fields = masteringFields();
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->setText(QString::fromLatin1(kPresetTexts[preset][i]));
}

void Containerx265::VideoX265DolbyVisionProfile_Change()
{
    // A loader selects rows too; without this return, showing a record with a profile and a rate
    // factor would open the question.
    if (LoadingSettings)
        return;
    // Without a host the pointer is null and the next test returns, so the code after it can use
    // m_host unchecked.
    const std::shared_ptr<VideoObject> video = m_host ? m_host->panelVideoRecord() : nullptr;
    // A negative CRF means that constant rate factor is off, while 0 still counts as on and leads
    // to the question. Choosing "Disabled" never asks.
    if (VideoX265DolbyVisionProfile->selectedRowIndex() == 0 || !video || video->CRF < 0) {
        store(VideoX265DolbyVisionProfile);
        return;
    }
    // The answer is the index in this list: 0 turns the rate factor off, 1 leaves it as it is.
    const QStringList buttons{QStringLiteral("Disable CRF"), QStringLiteral("Cancel")};
    const int answer = askQuestionBox(m_host->dialogParent(),
                                      QStringLiteral("Dolby Vision encoding does not work when Constant Rate Factor is "
                                                     "enabled."),
                                      QString(), buttons, 0, 1);
    if (answer == 0) {
        // The record is asked for again: the item may have gone while the
        // question was open.
        if (const auto current = m_host->panelVideoRecord()) {
            // Set before the profile is stored, so the record does not hold a profile together
            // with an active rate factor.
            current->CRF = -1;
            current->bitratePreset = 5; // "High Quality"
        }
        store(VideoX265DolbyVisionProfile);
        return;
    }
    // Cancel (or Escape): back to "Disabled", which stores 0.
    VideoX265DolbyVisionProfile->setSelectedRowIndex(0);
}

void Containerx265::ToneMappingFileButton_Action()
{
    const QStringList chosen = chooseFilesToOpen(
        m_host ? m_host->dialogParent() : this, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("Select tone mapping information json file."), QStringLiteral("json (*.json)"), false);
    // An empty list means that the dialog was cancelled; the file chosen earlier stays.
    if (chosen.isEmpty())
        return;
    const File file = makeFile(chosen.front());
    if (!file)
        return;
    const QString name = file->name();
    // The record keeps the file and its display name side by side, so both are set together.
    // Without a record the name is still shown in the field, but nothing is kept.
    if (const auto record = m_host ? m_host->panelRecord() : nullptr) {
        record->EncodeOption_265ToneMappingFile = file;
        record->EncodeOption_265ToneMappingFiledisplay = name;
    }
    VideoX265dhdr10InfoFile->setText(name);
}

} // namespace kestrova
