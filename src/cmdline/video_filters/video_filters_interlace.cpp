// Deinterlacers, and the field, telecine and judder filters.

#include "batch/text_compare.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include <algorithm>
#include <optional>

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::row;

namespace {

QString flag(const char* option, bool on)
{
    return QLatin1String(option) + (on ? QLatin1Char('1') : QLatin1Char('0'));
}

// Whether the pictures the record at work gets are marked interlaced:
// the source's marks, unless a field or telecine filter before it in the
// chain marks them itself (fieldmatch marks the pictures it left combed,
// tinterlace and il those they weave); nullopt where one does.
std::optional<bool> picturesMarkedInterlaced(const VideoFilterContext& c)
{
    static const char* const marking[] = {"Telecine", "Detelecine", "Temporal Field Interlacing",
                                          "(De)interleave Fields"};
    const auto& filters = c.item.EncodeFilterObjects;
    for (qint64 i = 0; i < c.position && i < qint64(filters.size()); ++i) {
        const auto& filter = filters[size_t(i)];
        if (filter && std::any_of(std::begin(marking), std::end(marking), [&](const char* name) {
                return sameText(filter->filterType, QLatin1String(name));
            }))
            return std::nullopt;
    }
    return sourceIsInterlaced(c.item);
}

// A deinterlacer that gives a frame for each field (`fieldFrames`): set
// to deinterlace only the pictures marked interlaced (`markedOnly`), it
// passes the others on as they are, one frame each, and the line keeps
// the source's rate where none is marked.
void framesOfFields(VideoFilterContext& c, bool fieldFrames, bool markedOnly)
{
    if (!fieldFrames)
        return;
    if (!markedOnly) {
        c.rateTakeOver(1, 2);
        return;
    }
    const std::optional<bool> marked = picturesMarkedInterlaced(c);
    if (!marked)
        c.rateTakeOver();
    else if (*marked)
        c.rateTakeOver(1, 2);
}

} // namespace

void yadif(VideoFilterContext& c, const FilterObject& f)
{
    // The subtitle burn-in looks for "yadif=": nothing stands before it.
    static const char* const parity[] = {":parity=-1", ":parity=0", ":parity=1"};
    c.append(QLatin1String("yadif=mode=") + intText(f.YadifMode) + row(parity, f.Yadifparity) + QLatin1String(":deint=")
                 + intText(f.YadifAuto),
             kMixesPictures);
    // Modes 1 and 3 give a frame for each field; deint 1 only of the
    // pictures marked interlaced.
    framesOfFields(c, f.YadifMode == 1 || f.YadifMode == 3, f.YadifAuto == 1);
}

void kerndeint(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("kerndeint=thresh=") + intText(f.Kerndeintthres) + flag(":map=", f.Kerndeintmap)
             + flag(":order=", f.Kerndeintorder) + flag(":sharp=", f.Kerndeintsharp)
             + flag(":twoway=", f.Kerndeinttwosharp));
}

void mcdeint(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const modes[] = {
        "mcdeint=mode=fast:", "mcdeint=mode=medium:", "mcdeint=mode=slow:", "mcdeint=mode=extra_slow:"};
    static const char* const parity[] = {"parity=tff:", "parity=bff:"};
    c.append(row(modes, f.MCDeintMode) + row(parity, f.MCDeintParity) + QLatin1String("qp=") + intText(f.MCDeintQP),
             kMixesPictures);
}

void w3fdif(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const filters[] = {"w3fdif=filter=complex", "w3fdif=filter=simple"};
    static const char* const deint[] = {":deint=all", ":deint=interlaced"};
    c.append(row(filters, f.w3fdifFilter) + row(deint, f.w3fdifDeint), kMixesPictures);
    // A frame for each field (ffmpeg's default mode), of the pictures
    // marked interlaced only where row 1 says so.
    framesOfFields(c, true, f.w3fdifDeint == 1);
}

void bwdif(VideoFilterContext& c, const FilterObject& f)
{
    // Parity row 2 is automatic detection: ffmpeg's default.
    c.append(QLatin1String("bwdif=mode=") + intText(f.bwdifMode)
                 + (f.bwdifParity > 1 ? QString() : QLatin1String(":parity=") + intText(f.bwdifParity))
                 + QLatin1String(":deint=") + intText(f.bwdifdeint),
             kMixesPictures);
    framesOfFields(c, f.bwdifMode == 1, f.bwdifdeint == 1);
}

void nnedi(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const fields[] = {":field=af", ":field=a", ":field=t", ":field=b", ":field=tf", ":field=bf"};
    static const char* const sizes[] = {":nsize=s8x6", ":nsize=s16x6", ":nsize=s32x6", ":nsize=s48x6",
                                        ":nsize=s8x4", ":nsize=s16x4", ":nsize=s32x4"};
    static const char* const neurons[] = {":nns=n16", ":nns=n32", ":nns=n64", ":nns=n128", ":nns=n256"};
    static const char* const etypes[] = {":etype=a", ":etype=s"};
    static const char* const prescreens[] = {":pscrn=none", ":pscrn=original", ":pscrn=new"};
    if (!f.NnediWeightsFile)
        return;
    c.append(QLatin1String("nnedi=weights=") + filtertext::pathValue(f.NnediWeightsFile)
             + (f.NnediDeint == 1 ? QStringLiteral(":deint=interlaced") : QString()) + row(fields, f.NnediField)
             + row(sizes, f.NnediNsize) + row(neurons, f.NnediNNS)
             + (f.NnediQual == 1 ? QStringLiteral(":qual=slow") : QString()) + row(etypes, f.NnediEtype)
             + row(prescreens, f.NnediPscrn));
    // The field rows that keep both fields give a frame for each.
    framesOfFields(c, f.NnediField == 0 || f.NnediField == 4 || f.NnediField == 5, f.NnediDeint == 1);
}

void telecine(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const orders[] = {"order=auto", "order=bff", "order=tff"};
    static const char* const modes[] = {":mode=pc", "", ":mode=pc_u", ":mode=pc_n_ub", ":mode=pcn", ":mode=pcn_ub"};
    static const char* const fields[] = {"", ":field=bottom", ":field=top"};
    static const char* const combMatch[] = {"", ":combmatch=sc", ":combmatch=full"};
    static const char* const combDebug[] = {"", ":combdbg=pcn", ":combdbg=pcnub"};
    c.append(QLatin1String("fieldmatch=") + row(orders, f.TelecineOrder) + row(modes, f.TelecineMode)
                 + row(fields, f.TelecineField) + row(combMatch, f.TelecineCombMatch)
                 + row(combDebug, f.TelecineCombdbg) + (f.TelecineDecimate ? QStringLiteral(",decimate") : QString()),
             kMixesPictures);
    // decimate drops one picture of every five.
    if (f.TelecineDecimate)
        c.rateTakeOver(5, 4);
}

void detelecine(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const firstField[] = {"detelecine=first_field=0", "detelecine=first_field=1"};
    // The start frame lies within one cycle of the pattern (its fields).
    const QString pattern = filtertext::checkedDigits(f.DeTelecinePatern, "Detelecine", "DeTelecinePatern");
    qint64 fields = 0;
    for (const QChar digit : pattern)
        fields += digit.digitValue();
    if (f.DeTelecineStartFrame >= fields)
        filtertext::refuse("Detelecine",
                           QStringLiteral("its DeTelecineStartFrame value %1 lies beyond the %2 fields of "
                                          "the pattern %3 (DeTelecinePatern).")
                               .arg(f.DeTelecineStartFrame)
                               .arg(fields)
                               .arg(pattern));
    c.append(row(firstField, f.DeTelecineFirstField) + QLatin1String(":pattern=") + pattern
                 + QLatin1String(":start_frame=")
                 + filtertext::checkedRange(f.DeTelecineStartFrame, 0, 13, "Detelecine", "DeTelecineStartFrame"),
             kMixesPictures);
    // A picture for each digit of the pattern, of the fields it names: of
    // the pattern's fields, two a picture came in.
    if (fields > 0 && !pattern.isEmpty())
        c.rateTakeOver(int(fields), int(2 * pattern.size()));
    else
        c.rateTakeOver();
}

void tinterlace(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("tinterlace=") + intText(f.TInterlacedMode)
                 + (f.TInterlacedLowPass ? QStringLiteral(":low_pass_filter") : QString()),
             kMixesPictures);
    // Its modes double the height or the rate, or halve the rate: merge,
    // drop_even, drop_odd and the two interleaves make one picture of each
    // pair, pad and mergex2 one of each, interlacex2 two of each.
    c.geometryTakeOver();
    static const int keptOneIn[] = {2, 2, 2, 1, 2, 2, 1, 1};
    static const int each[] = {1, 1, 1, 1, 1, 1, 2, 1};
    if (f.TInterlacedMode >= 0 && f.TInterlacedMode < qint64(std::size(keptOneIn)))
        c.rateTakeOver(keptOneIn[f.TInterlacedMode], each[f.TInterlacedMode]);
    else
        c.rateTakeOver();
}

void interleaveFields(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const luma[] = {"il=luma_mode=none", "il=luma_mode=deinterleave", "il=luma_mode=interleave"};
    static const char* const chroma[] = {":chroma_mode=none", ":chroma_mode=deinterleave", ":chroma_mode=interleave"};
    static const char* const alpha[] = {":alpha_mode=none", ":alpha_mode=deinterleave", ":alpha_mode=interleave"};
    c.append(row(luma, f.ILluma_mode) + row(chroma, f.ILChroma_mode) + row(alpha, f.ILAlpha_mode)
             + (f.ILluma_swap ? QStringLiteral(":luma_swap=1") : QString())
             + (f.ILChroma_swap ? QStringLiteral(":chroma_swap=1") : QString())
             + (f.ILAlpha_swap ? QStringLiteral(":alpha_swap=1") : QString()));
}

void fieldOrder(VideoFilterContext& c, const FilterObject& f)
{
    c.append(f.FieldOrder == 0 ? QStringLiteral("fieldorder=tff") : QStringLiteral("fieldorder=bff"));
}

void extractField(VideoFilterContext& c, const FilterObject& f)
{
    c.append(QLatin1String("field=type=") + intText(f.Field));
    c.geometryTakeOver();
}

void dejudder(VideoFilterContext& c, const FilterObject& f)
{
    static const char* const cycles[] = {"dejudder=4", "dejudder=5", "dejudder=20"};
    c.append(row(cycles, f.Dejudder), kMixesPictures);
}

} // namespace kestrova::videokinds
