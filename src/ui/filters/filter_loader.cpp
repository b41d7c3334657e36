#include "ui/filters/filter_loader.h"

#include "batch/module_state.h"
#include "media/probe_parsers.h"
#include "platform/line_reader.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "controls/page_panel.h"

namespace kestrova {

namespace {

#define LR(Control, Property, Kind, ...)                                                                        \
    {#Control, &WindowAudioFilters::Control, FilterField(&FilterObject::Property), nullptr, LoadKind::Kind,      \
     __VA_ARGS__},
#define LF(Control, Property)                                                                                   \
    {#Control, &WindowAudioFilters::Control, {}, &FilterObject::Property, LoadKind::FileName, 0},

// The audio rows of the loader in the order they are loaded; the video
// filter window loads its own pages from its page tables. Some orders
// matter: the bs2b profile moves both sliders before they get their own
// numbers, the channel-map layout rebuilds the position popups before
// their rows are selected, and the merge stream popups get their rows
// built before theirs.
const FilterLoaderRow kAudioRows[] = {
    LR(Convert_FilterATempo, Atempo, Slider, 0)
    LR(Convert_FilterEarwax, Earwax, Check, 0)
    LR(Convert_FilterAudioFadeIn, AudioFadeIn, ComboNumber, 0)
    LR(Convert_FilterAudioFadeOut, AudioFadeOut, ComboNumber, 0)
    LR(Convert_FilterVolume, Volume, Slider, 100)
    LR(Convert_FilterVolumeClipping, VolumeClipping, Check, 0)
    LR(Convert_Filterbs2bProfile, bs2bProfile, Row, 0)
    LR(Convert_Filterbs2bFcut, bs2bFcut, Slider, 0)
    LR(Convert_Filterbs2bFeed, bs2bFeed, Slider, 0)
    LR(Convert_FilterAResampleDitherMethod, AResampleDitherMethod, Row, 0)
    LR(Convert_FilterAResampleAsync, AResampleAsync, ComboText, 0)
    LR(Convert_FilterAResampleCutoff, AResampleCutoff, Slider, 0)
    LR(Convert_FilterAResampleDitherSamples, AResampleDitherSamples, Row, 0)
    LR(Convert_FilterAResampleDitherScale, AResampleDitherScale, Slider, 0)
    LR(Convert_FilterAResampleFilterScale, AResampleFilterScale, Slider, 0)
    LR(Convert_FilterAResampleFilterType, AResampleFilterType, Row, 0)
    LR(Convert_FilterAResamplePhaseShift, AResamplePhaseShift, Slider, 0)
    LR(Convert_FilterAResampleLinInterpolation, AResampleLinInterpolation, Check, 0)
    LR(Convert_FilterAResampleRematrixMaxval, AResamplerRematrixMaxval, Check, 0)
    LR(Convert_FilterdynaudnormF, DynaudnormF, Slider, 0)
    LR(Convert_FilterdynaudnormG, DynaudnormG, Slider, 0)
    LR(Convert_FilterdynaudnormP, DynaudnormP, Slider, 0)
    LR(Convert_FilterdynaudnormM, DynaudnormM, Slider, 0)
    LR(Convert_FilterdynaudnormR, DynaudnormR, Slider, 0)
    LR(Convert_FilterdynaudnormN, DynaudnormN, Check, 0)
    LR(Convert_FilterdynaudnormB, DynaudnormB, Check, 0)
    LR(Convert_FilterdynaudnormS, DynaudnormS, Slider, 0)
    LR(Convert_FilterAudioReverse, AudioReverse, Check, 0)
    LR(Convert_FilterASetPTSValue, aSetPTSValue, ComboText, 0)
    LR(Convert_FilterChannelMapLayout, ChannelMappingLayout, Row, 0)
    LR(ChannelMapFrontLeft, ChannelMappingFL, Row, 0)
    LR(ChannelMapFrontCenter, ChannelMappingFC, Row, 0)
    LR(ChannelMapFrontRight, ChannelMappingFR, Row, 0)
    LR(ChannelMapMidLeft, ChannelMappingML, Row, 0)
    LR(ChannelMapMidCenter, ChannelMappingMC, Row, 0)
    LR(ChannelMapMidRight, ChannelMappingMR, Row, 0)
    LR(ChannelMapBackLeft, ChannelMappingBL, Row, 0)
    LR(ChannelMapBackRight, ChannelMappingBR, Row, 0)
    LR(Convert_FilterAdelayCh1, ADelayCh1, Text, 0)
    LR(Convert_FilterAdelayCh2, ADelayCh2, Text, 0)
    LR(Convert_FilterAdelayCh3, ADelayCh3, Text, 0)
    LR(Convert_FilterAdelayCh4, ADelayCh4, Text, 0)
    LR(Convert_FilterAdelayCh5, ADelayCh5, Text, 0)
    LR(Convert_FilterAdelayCh6, ADelayCh6, Text, 0)
    LR(Convert_FilterAdelayCh7, ADelayCh7, Text, 0)
    LR(Convert_FilterAdelayAll, ADelayAll, Check, 0)
    LR(Convert_FilterEBUR128, EBUR128, Row, 0)
    LR(Convert_FilterLoudNormI, LoudNormI, Slider, 0)
    LR(Convert_FilterLoudNormLRA, LoudNormLRA, Slider, 0)
    LR(Convert_FilterLoudNormTP, LoudNormTP, Slider, 0)
    LR(Convert_FilterLoudNormMode, LoudNormMode, Row, 0)
    LR(Convert_FilterLoudnormLinear, LoudNormLinear, Check, 0)
    LR(Convert_FilterLoudnormDualMono, LoudNormDualMono, Check, 0)
    LR(Convert_FilteradeclickWindow, ADeclickWindow, Slider, 0)
    LR(Convert_FilteradeclickArorder, ADeclickArorder, Slider, 0)
    LR(Convert_FilteradeclickBurst, ADeclickBurst, Slider, 0)
    LR(Convert_FilteradeclickOverlap, ADeclickOverlap, Slider, 0)
    LR(Convert_FilteradeclickThreshold, ADeclickThreshold, Slider, 0)
    LR(Convert_FilteraexciterLevelin, aExciterLevelin, Slider, 0)
    LR(Convert_FilteraexciterLevelOut, aExciterLevelOut, Slider, 0)
    LR(Convert_FilteraexciterAmount, aExciterAmount, Slider, 0)
    LR(Convert_FilteraexciterDrive, aExciterDrive, Slider, 0)
    LR(Convert_FilteraexciterBlend, aExciterBlend, Slider, 10)
    LR(Convert_FilteraexciterFreq, aExciterFreq, Slider, 0)
    LR(Convert_FilteraexciterCeil, aExciterCeil, Slider, 0)
    LR(Convert_FilterAMergeMode, AmergeMode, Row, 0)
    LR(Convert_FilterAMergeLayout, AmergeLayOut, Row, 0)
    LR(Convert_FilterAMergeLayout2, AmergeLayOut2, Row, 0)
    LF(Convert_FilterAMergeExtAudioDisplay0, AMergeExtFile0)
    LF(Convert_FilterAMergeExtAudioDisplay1, AMergeExtFile1)
    LF(Convert_FilterAMergeExtAudioDisplay2, AMergeExtFile2)
    LF(Convert_FilterAMergeExtAudioDisplay3, AMergeExtFile3)
    LF(Convert_FilterAMergeExtAudioDisplay4, AMergeExtFile4)
    LF(Convert_FilterAMergeExtAudioDisplay5, AMergeExtFile5)
    LF(Convert_FilterAMergeExtAudioDisplay6, AMergeExtFile6)
    LF(Convert_FilterAMergeExtAudioDisplay7, AMergeExtFile7)
    LR(Convert_FilterAMerge0, AMerge0, MergeStream, 0)
    LR(Convert_FilterAMerge1, AMerge1, MergeStream, 0)
    LR(Convert_FilterAMerge2, AMerge2, MergeStream, 0)
    LR(Convert_FilterAMerge3, Amerge3, MergeStream, 0)
    LR(Convert_FilterAMerge4, Amerge4, MergeStream, 0)
    LR(Convert_FilterAMerge5, Amerge5, MergeStream, 0)
    LR(Convert_FilterAMerge6, Amerge6, MergeStream, 0)
    LR(Convert_FilterAMerge7, Amerge7, MergeStream, 0)
};

#undef LR
#undef LF

// LoadingSettings raised for a load and lowered at its end, not put back,
// also when a control throws: a load ends the loading that the format
// rules raise before their chain of loaders.
struct LoadingUntilEnd {
    LoadingUntilEnd() { LoadingSettings = true; }
    ~LoadingUntilEnd() { LoadingSettings = false; }
    LoadingUntilEnd(const LoadingUntilEnd&) = delete;
    LoadingUntilEnd& operator=(const LoadingUntilEnd&) = delete;
};

template <class T>
T* widgetOf(const WindowAudioFilters& window, const AudioMember& member)
{
    return memberWidget<T>(window, member);
}

void loadRow(WindowAudioFilters& window, const FilterLoaderRow& row, const FilterObject& entry)
{
    const auto integer = [&]() -> Integer {
        auto f = std::get_if<Integer FilterObject::*>(&row.property);
        return f ? entry.**f : 0;
    };
    const auto string = [&]() -> QString {
        auto f = std::get_if<String FilterObject::*>(&row.property);
        return f ? entry.**f : QString();
    };
    switch (row.kind) {
    case LoadKind::Row:
    case LoadKind::MergeStream:
        selectStoredRow(*widgetOf<PopupMenu>(window, row.member), integer());
        break;
    case LoadKind::Slider:
        widgetOf<HudSliderBase>(window, row.member)->setValue(clampedAdd(integer(), row.offset));
        break;
    case LoadKind::Check:
        if (auto f = std::get_if<Boolean FilterObject::*>(&row.property))
            widgetOf<CheckBox>(window, row.member)->setValue(entry.**f);
        break;
    case LoadKind::Text:
        widgetOf<TextField>(window, row.member)->setText(string());
        break;
    case LoadKind::ComboText:
        widgetOf<ComboBox>(window, row.member)->setText(string());
        break;
    case LoadKind::ComboNumber:
        if (auto f = std::get_if<Double FilterObject::*>(&row.property))
            widgetOf<ComboBox>(window, row.member)
                ->setText(QString::number(entry.**f, 'g', QLocale::FloatingPointShortest));
        break;
    case LoadKind::FileName: {
        // A file-less entry shows no file, not the name the last entry had.
        const File& file = entry.*row.file;
        widgetOf<TextField>(window, row.member)->setText(file ? file->name() : QString());
        break;
    }
    }
}

// The rows that name the item's audio streams in the merge stream popups:
// for each audio stream record, the source's streams, or the audio streams
// of its external file.
QStringList mergeStreamRows(const batchObject& item, size_t record)
{
    QStringList rows;
    const std::shared_ptr<AudioObject>& audio = item.EncodeAudioStreamsObjects[record];
    if (!audio || !audio->ExternalFile) {
        for (const QString& line : platform::splitLines(item.AudioStreams))
            rows << line.trimmed();
        return rows;
    }
    for (const QString& line : platform::splitLines(audio->AudioExternalFileFFmpegOutput)) {
        if (line.contains(QLatin1String("audio:"), Qt::CaseInsensitive))
            rows << GetStreamText(line);
    }
    return rows;
}

void loadMergeStreams(WindowAudioFilters& window, const batchObject& item, const FilterObject& entry)
{
    const auto popups = window.mergePopups();
    for (size_t record = 0; record < item.EncodeAudioStreamsObjects.size(); ++record) {
        const QStringList rows = mergeStreamRows(item, record);
        for (PopupMenuAdv* popup : popups)
            popup->addRows(rows);
        for (const FilterLoaderRow& row : kAudioRows) {
            if (row.kind == LoadKind::MergeStream)
                loadRow(window, row, entry);
        }
    }
}

} // namespace

std::span<const FilterLoaderRow> AudioFilterLoaderRows()
{
    return kAudioRows;
}

bool LoadFilterSettings(Integer itemIndex, Integer filterIndex)
{
    const BatchItemPtr& item = BatchItems.at(itemIndex);
    requireObject(item, "null batch item");
    // An index past the chain changes nothing, as an empty chain does.
    if (filterIndex < 0 || filterIndex >= Integer(item->EncodeFilterObjects.size()))
        return false;
    CurrentFilterIndex = filterIndex;
    const LoadingUntilEnd loading;
    const std::shared_ptr<FilterObject>& record = item->EncodeFilterObjects[size_t(filterIndex)];
    const FilterObject& entry = requireObject(record, "null filter record");

    WindowFilters& filters = WindowFilters::instance();
    filters.setTarget(item, record);
    filters.showRecord(entry);

    WindowAudioFilters& audio = WindowAudioFilters::instance();
    // The merge stream popups start again from their "Disable" row.
    for (PopupMenuAdv* popup : audio.mergePopups()) {
        popup->deleteAllRows();
        popup->addRow(QStringLiteral("Disable"));
    }
    for (const FilterLoaderRow& row : kAudioRows) {
        if (row.kind != LoadKind::MergeStream)
            loadRow(audio, row, entry);
    }
    loadMergeStreams(audio, *item, entry);

    // A shown audio filter window now showing another entry's page would
    // store its next change into this entry: it hides.
    if (audio.isVisible()) {
        const FilterRoute* route = FilterRouteFor(entry.filterType);
        if (!route || !route->audio || route->page != audio.PagePanel1->selectedPanelIndex())
            audio.hide();
    }
    return true;
}

} // namespace kestrova
