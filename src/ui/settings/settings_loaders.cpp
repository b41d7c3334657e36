/*
 * Copies the stored options of a batch item into the controls of the settings windows. Each loader
 * refuses an item that is not in the list, and most also refuse one without the needed record,
 * before a window is touched. The rest runs inside fillRaised: the window is aimed at the item,
 * popups that depend on the source are emptied and refilled, and the stored values are set. Rows
 * must exist before one is selected, and a control whose handler changes others must be set before
 * them. The audio and subtitle loaders also update the shared editing selection.
 */
#include "ui/settings/settings_loaders.h"

#include "batch/batch_list.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "controls/page_panel.h"
#include "media/chapter_metadata.h"
#include "media/new_item.h"
#include "platform/line_reader.h"
#include "records/chapters_record.h"
#include "records/general_record.h"
#include "records/metadata_record.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/channel_mapping.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"

#include <QDir>

namespace kestrova {

namespace {

// Fills a window with LoadingSettings raised, lowered at the end.
template <class Fill>
void fillRaised(Fill fill)
{
    // The guard's destructor lowers the flag, so this also happens when fill is left by an
    // exception. It has to exist before fill runs, or the first control set would fire its handler
    // with the flag still down.
    const LoadingSettingsUntilEnd loading;
    fill();
}

// Whether the loaders show `item`: a null item, or one no longer in the
// batch list, is shown by none.
bool listed(const BatchItemPtr& item)
{
    // The null test comes first and ends the check. Without the second test, a late call for a
    // removed item would aim the windows at something no longer in the batch list.
    return item && BatchItems.contains(item);
}

// The rows of a probe text kept in an item (CR LF line ends; ffmpeg's own
// LF is read alike): one per line that is ended, trimmed. Text after the
// last line end ("No Chapters") gives none.
QStringList endedLines(const QString& text)
{
    // The assembler is local, so an unended rest of the text stays in it and is dropped on return.
    // For example, "A \r\nB\r\nrest" gives the two rows "A" and "B".
    platform::LineAssembler lines;
    QStringList rows = lines.feed(text);
    // Trimming never removes a row: a line of blanks becomes an empty row, and the rows after it
    // keep their numbers. That matters because the records store stream choices as row numbers.
    for (QString& row : rows)
        row = row.trimmed();
    return rows;
}

// Only red, green and blue are passed on, and QColor then uses full alpha, so the swatch is
// opaque.
QColor swatchColor(Color c)
{
    return QColor(c.red(), c.green(), c.blue());
}

// A null file gives an empty string, which clears the path left by the record shown before. On
// Windows, C:/subs/a.srt is shown as C:\subs\a.srt.
QString shownPath(const File& file)
{
    return file ? QDir::toNativeSeparators(file->path()) : QString();
}

} // namespace

// Unlike the other loaders, this one refuses on the list check alone. The general record is looked
// up later, inside the fill.
bool LoadGeneralOptions(const BatchItemPtr& item)
{
    if (!listed(item))
        return false;
    fillRaised([&] {
        WindowSettings& settings = WindowSettings::instance();
        // This loader writes to controls of three windows, so each of them gets the item first. A
        // window left at its earlier target would show this item's values while still pointing at
        // another item.
        settings.setTarget(item);
        WindowVideoSettings& video = WindowVideoSettings::instance();
        video.setTarget(item);
        WindowAdvancedSettings& advanced = WindowAdvancedSettings::instance();
        advanced.setTarget(item);

        settings.Convert_FileExtension->setString(item->EncodeFileExtension);
        // The general options are element 0 of their list. The lookup runs with the flag raised,
        // and an exception from it still lowers the flag through the guard.
        const GeneralObject& g =
            requireObject(elementAt(item->EncodeGeneralObject, 0, "no general options"), "null general options");
        // The stored number is used directly as the popup row, so 2 selects the third row.
        // Reordering the popup's rows would change the meaning of values already stored in items.
        settings.Convert_XPassEncodig->setSelectedRowIndex(int(g.EncodeOption_XPassEncoding));
        settings.Convert_WriteMoovAtom->setValue(g.EncodeOption_WriteMoovAtom);
        settings.Convert_WriteSeparateMoov->setValue(g.EncodeOption_WriteSeparateMoov);
        settings.Convert_ForceQTCompatibility->setValue(g.EncodeOption_ForceQTCompatible);
        settings.Convert_AddRTP->setValue(g.EncodeOption_AddRTP);
        video.Convert_DisableMetadataRotating->setValue(g.EncodeOption_MetadataRotate);
        // LoadChapterMetadataFile sets this same checkbox from the chapters record, so it shows
        // the value of whichever loader ran last.
        settings.Convert_NotCopyChapters->setValue(g.EncodeOption_NotCopyChapters);
        settings.Convert_ForceKeyFramesChapter->setValue(g.EncodeOption_ForceKeyFramesChapter);
        settings.Convert_AllwayAllStream->setValue(g.EncodeOption_AllwayAllStream);
        settings.Convert_CopyAllDataStreams->setValue(g.EncodeOption_CopyAllDataStreams);
        settings.Convert_FinishShortestStream->setValue(g.EncodeOption_FinishShortestStream);
        settings.VideoFOURCC->setText(g.EncodeOption_FOURCC);
        settings.VideoMaxMuxingQueueSize->setText(g.EncodeOptionMaxMuxingQueueSize);
        settings.VideoBrand->setText(g.EncodeOption_Brand);
        settings.VideoFileSize->setText(g.EncodeOption_TargetFileSize);
        settings.VideoTargetsType->setString(g.EncodeOption_TargetType);
        settings.VideoUserDecodeOptions->setText(g.EncodeOption_Customdecodeoptions);
        settings.VideoUserencodeOptions->setText(g.EncodeOption_CustomEncodeoptions);
        advanced.Convert_H264Bitstream->setValue(g.EncodeOption_H264Bitstream);
        settings.Convert_SetEncodeandTagedDate->setSelectedRowIndex(int(g.EncodeOption_AlwaysSetEncodeandTagDate));
    });
    return true;
}

// Shows the first metadata record. The emptiness test must stay ahead of front(), which is
// undefined on an empty container.
bool LoadMetadataSettings(const BatchItemPtr& item)
{
    if (!listed(item) || item->EncodeMetadataObjects.empty())
        return false;
    fillRaised([&] {
        WindowFilters& filters = WindowFilters::instance();
        filters.setMetadataTarget(item);
        const MetadataObject& m = requireObject(item->EncodeMetadataObjects.front(), "null metadata record");
        // Texts are set even when the record's field is empty, because that is what clears the
        // text of the item shown before.
        filters.Convert_MetadataTitle->setText(m.Title);
        filters.Convert_MetadataAlbum->setText(m.Album);
        filters.Convert_MetadataAuthor->setText(m.Author);
        filters.Convert_MetadataComment->setText(m.Comment);
        filters.Convert_MetadataComposer->setText(m.Composer);
        filters.Convert_MetadataCopyright->setText(m.Copyright);
        filters.Convert_MetadataDate->setText(m.Date);
        filters.Convert_MetadataDescription->setText(m.Description);
        filters.Convert_MetadataEpisodeID->setText(m.EpisodeID);
        filters.Convert_MetadataGenre->setText(m.Genre);
        filters.Convert_MetadataLanguage->setText(m.Language);
        filters.Convert_MetadataServiceName->setText(m.ServiceName);
        filters.Convert_MetadataServiceProvider->setText(m.ServiceProvider);
        filters.Convert_MetadataShow->setText(m.Show);
        filters.Convert_MetadataTracknumber->setText(m.Tracknumber);
        filters.Convert_MetadataCopy->setValue(m.Copy);
        filters.Convert_MetadataMOVTags->setValue(m.CopyMOVtags);
        filters.Convert_MetadataRemove->setValue(m.Remove);
    });
    return true;
}

// The last record is the one shown: with three video records, it is the third. The metadata and
// chapters loaders take the first of theirs.
bool LoadVideoSettings(const BatchItemPtr& item)
{
    if (!listed(item) || item->EncodeVideoStreamsObjects.empty())
        return false;
    fillRaised([&] {
        WindowVideoSettings& w = WindowVideoSettings::instance();
        w.setTarget(item);
        // The order matters: a control set later shows its stored value
        // whatever the handlers of the earlier ones did to it.
        const VideoObject& v = requireObject(item->EncodeVideoStreamsObjects.back(), "null video record");
        w.Convert_VideoCodec->setString(v.codec);
        // The preset goes before the two size fields, so a stored 1280 by 720 stays visible even
        // if choosing the preset rewrites them. The bitrate preset and the manual bitrate below
        // follow the same order.
        w.VideoResolution->setString(v.resolution);
        w.VideoResolutionX->setText(v.resolutionX);
        w.VideoResolutionY->setText(v.resolutionY);
        w.VideoFPS->setText(v.fps);
        w.Convert_ASpectratio->setSelectedRowIndex(int(v.aspectratio));
        w.Convert_VideoPixFormat->setString(v.PixelFormat);
        w.VideoBitRatePreset->setSelectedRowIndex(int(v.bitratePreset));
        w.VideoBitrateManual->setText(v.bitrateManual);
        w.VideoQVideo->setValue(v.QVideo);
        w.VideoCRF->setValue(v.CRF);
        w.VideoVSync->setSelectedRowIndex(int(v.VSync));
        w.Convert_VideoForceCBR->setValue(v.CBRMode);
        w.Convert_VideoForceFrameRate->setValue(v.ForceFrameRate);
        w.Convert_VideoDoNotScale->setValue(v.DoNotScaleUpResolution);
        w.VideoBufsize->setText(v.bufsize);
        w.VideoMaxrate->setText(v.Maxrate);
        w.VideoRotation->setSelectedRowIndex(int(v.VideoRotation));
        w.VideoFPSMode->setSelectedRowIndex(int(v.FPSMode));
        // Stream copy: the handlers that ran after the codec enabled some of
        // the re-encode controls again.
        if (w.Convert_VideoCodec->selectedRowIndex() == 0)
            w.setReencodeControlsEnabled(false);
    });
    return true;
}

// The index counts the item's audio records, not the source's streams. Record 0 may well use
// stream row 2, which is what its streamID says.
bool LoadAudioSettings(const BatchItemPtr& item, qint64 streamIndex)
{
    if (!listed(item) || item->EncodeAudioStreamsObjects.empty())
        return false;
    // Set only after the checks above, so a refused call leaves the earlier selection in place.
    editingSelection().SelectedAudioStreamIndex = streamIndex;
    fillRaised([&] {
        WindowAudioSettings& w = WindowAudioSettings::instance();
        w.setTarget(item, streamIndex);
        const AudioObject& a = requireObject(
            elementAt(item->EncodeAudioStreamsObjects, streamIndex, "no such audio stream"), "null audio record");
        w.Convert_AudioCodec->setString(a.codec);
        w.Convert_AudioChannels->setString(a.channels);
        w.Convert_AudioSampleRate->setString(a.sampelrate);
        w.Convert_AudioBitrate->setText(a.bitrate);
        // Both popups are emptied before anything is added; otherwise the rows of the stream shown
        // before would remain in front of the new ones and shift the row numbers.
        w.Convert_AudioStream->deleteAllRows();
        w.Convert_AudioMapChannelMapping->deleteAllRows();
        // The rows come from the probe output of the external file when the record uses one, and
        // from the item's own source otherwise. The streamID selected next is a row of that same
        // list.
        w.Convert_AudioStream->addRows(a.ExternalFile ? audioStreamRows(a.AudioExternalFileFFmpegOutput)
                                                      : endedLines(item->AudioStreams));
        w.Convert_AudioStream->setSelectedRowIndex(int(a.streamID));
        // The mapping choices depend on the text of the selected stream, so this has to follow the
        // stream selection and precede the selection of the mapping row. With streamID 1, the
        // popup is filled for the second stream, and only then does the stored mapping row have
        // something to refer to.
        FillChannelMappingPopup(w.Convert_AudioStream->selectedText());
        w.Convert_AudioMapChannelMapping->setSelectedRowIndex(int(a.ChannelMapping));
        w.Convert_AudioLanguage->setString(a.language);
        // For a stream of the source the field is blanked, even if the record still holds the
        // display text of an external file.
        w.Convert_AudioExternalFileDisplay->setText(a.ExternalFile ? a.AudioExternalFileDisplay : QString());
        w.Convert_Audioitoffset->setText(a.AudioItOffset);
        // Normalisation, its threshold, the sync type and channel splitting are read from the
        // item, not from the record. They show the same values whichever audio stream is loaded.
        w.Convert_AudioNormalisation->setValue(item->EncodeAudioNormalisation);
        w.Convert_AudioNormalisationTreshold->setSelectedRowIndex(int(item->EncodeAudioNormalisationTreshold));
        w.Convert_AudioSync->setSelectedRowIndex(int(item->EncodeAudioSyncType));
        w.Convert_AudioSplitChannels->setValue(item->EncodeAudioSplitChannels);
        w.Convert_AudioSaveSeperate->setValue(a.EncodeAudioSaveSeperate);
        w.Convert_AudioMetaDataName->setText(a.MetadataName);
        w.Convert_AudioSetAsDefault->setValue(a.EncodeAudioSetAsDefault);
    });
    return true;
}

namespace {

// What the two subtitle pages' loaders share: the record at subtitleIndex
// becomes editingSelection().SelectedSubtitleIndex and the page's target, the page's stream
// popup takes the source's subtitle streams (after "None" for the soft
// page), then `fill` shows the record.
template <class Fill>
bool loadSubtitlePage(const BatchItemPtr& item, qint64 subtitleIndex, PopupMenu* WindowSettings::*streams,
                      const QString& firstRow, Fill fill)
{
    // Only an empty subtitle list is refused here. Whether subtitleIndex fits the list is left to
    // elementAt inside the fill.
    if (!listed(item) || item->EncodeSubtitleObjects.empty())
        return false;
    editingSelection().SelectedSubtitleIndex = subtitleIndex;
    fillRaised([&] {
        WindowSettings& w = WindowSettings::instance();
        // The pointer to member picks the popup of the calling page, so both pages can share this
        // code although their popups are different members of one window.
        PopupMenu& popup = *(w.*streams);
        popup.deleteAllRows();
        // The test is for a null string, not an empty one. The hard-burn page passes QString() and
        // gets no extra row, while the soft page passes "None".
        if (!firstRow.isNull())
            popup.addRow(firstRow);
        // The extra row shifts the numbering: the first source stream is row 1 on the soft page
        // and row 0 on the hard-burn page. A stored row of one page therefore cannot be used on
        // the other.
        popup.addRows(endedLines(item->SubtitlesStreams));
        const auto& record = elementAt(item->EncodeSubtitleObjects, subtitleIndex, "no such subtitle");
        // The window is aimed at the record before its values are shown, so the controls and the
        // record they belong to change together.
        w.setSubtitleTarget(item, record);
        fill(w, requireObject(record, "null subtitle record"));
    });
    return true;
}

} // namespace

bool LoadSoftSubtitleSettings(const BatchItemPtr& item, qint64 subtitleIndex)
{
    return loadSubtitlePage(item, subtitleIndex, &WindowSettings::Convert_SubtitleStreams, QStringLiteral("None"),
                            [](WindowSettings& w, const SubtitleObject& s) {
                                // StreamCopy is a row of the popup filled by loadSubtitlePage, so
                                // 0 selects "None" and 1 the first subtitle stream.
                                w.Convert_SubtitleStreams->setSelectedRowIndex(int(s.StreamCopy));
                                w.Convert_SubtitleFixDuration->setValue(s.FixDuration);
                                w.Convert_SubtitleSetAsDefault->setValue(s.setasdefault);
                                w.Convert_SubtitleSetAsForced->setValue(s.setasforced);
                                w.Convert_SubtitleForcedOnly->setValue(s.ForcedSubsOnly);
                                w.Convert_SubtitleLanguage->setString(s.StreamLangauge);
                                w.Convert_SubtitleMetaDataName->setText(s.StreamName);
                                w.Convert_SubtitleExternalFile->setText(shownPath(s.ExternalSoftSubtitleFile));
                                // After the stream popup, whose handler selects the embedded stream's
                                // button for a stream row: the record's own flags have the last word.
                                w.Convert_SubtitleAddExternalSubtitleFile->setValue(s.SoftUseExternalFile);
                                w.Convert_SubtitleCopyEmbendedSubtitleFile->setValue(s.SoftCopyEmbededSubtitleStream);
                                w.Convert_SubtitleExternalCharsetEncoding->setString(s.ExternalSubtitleCharEncoding);
                                w.Convert_Subtitleitoffset->setText(s.SubtitleOffset);
                            });
}

bool LoadHardburnSubtitleSettings(const BatchItemPtr& item, qint64 subtitleIndex)
{
    // The null first row leaves the source streams starting at row 0, which is what
    // StreamHardBurnStreamID counts from.
    return loadSubtitlePage(
        item, subtitleIndex, &WindowSettings::Convert_HardburningSubtitleStream, QString(),
        [](WindowSettings& w, const SubtitleObject& s) {
            w.Convert_HardburningSubtitleStream->setSelectedRowIndex(int(s.StreamHardBurnStreamID));
            w.Convert_HardburningSubtitleExternalFile->setText(shownPath(s.ExternalHardburningSubtitleFile));
            w.Convert_SubtitleCharsetEncoding->setString(s.CharsetEncoding);
            w.Convert_HardburningUseExternalFile->setValue(s.HardburningUseExternalFile);
            w.Convert_HardburningUseEmbedded->setValue(s.HardburningUseEmbededStream);
            w.Convert_HardburningScaler->setValue(s.HardburningScaler);
            w.Convert_HardburningForceStyle->setValue(s.HardburnForceStyle);
            w.Convert_HardburningFont->setString(s.HardburnForceFont);
            w.Convert_HardburningFontSize->setString(s.HardburnForceSize);
            // The swatches carry no transparency; it has its own field in the record and its own
            // control, set below.
            w.Convert_HardburningFontColor->setFillColor(swatchColor(s.HardburnForceColor));
            w.Convert_HardburningOutlineColor->setFillColor(swatchColor(s.HardburnForceOutlineColor));
            w.Convert_HardburningTransparency->setValue(s.HardburnForceTransparency);
            w.Convert_HardburningForceBackground->setValue(s.HardburningForceBackground);
            w.Convert_HardburningAlignment->setSelectedRowIndex(int(s.HardburnForceAlignment));
        });
}

// Combines three sources: the probe text for the selector, the item's metadata file for the
// chapter list, and the chapters record for the options.
bool LoadChapterMetadataFile(const BatchItemPtr& item)
{
    if (!listed(item) || item->EncodeChaptersObjects.empty())
        return false;
    fillRaised([&] {
        WindowSettings& w = WindowSettings::instance();
        w.setTarget(item);
        w.Convert_ChapterSelector->deleteAllRows();
        w.Convert_ChapterSelector->addRows(endedLines(item->ChaptersStreams));
        // Encoding a selected chapter needs a chapter to choose. A probe text of "No Chapters"
        // without a line end gives no rows, so the box is disabled, though its stored value is
        // still set below.
        w.Convert_ChaptersEncodeSelectedChapter->setEnabled(w.Convert_ChapterSelector->rowCount() > 0);
        // The interval another item's list was made at is not this item's.
        w.ChapterIntervalSelector->setSelectedRowIndex(0);
        w.showChapterRows(readChapterMetadataFile(chapterMetadataFilePath(*item)));
        const ChaptersObject& c = requireObject(item->EncodeChaptersObjects.front(), "null chapters record");
        // The stored row can be selected only now that the selector has been refilled from this
        // item's chapters.
        w.Convert_ChapterSelector->setSelectedRowIndex(int(c.ChaptersSelected));
        w.Convert_ChaptersEncodeSelectedChapter->setValue(c.ChaptersEncodeSelectedChapter);
        w.Convert_NotCopyChapters->setValue(c.ChaptersNotCopyChapters);
        w.Convert_CreateChapterMarkers->setValue(c.ChaptersCreateChapterMarkers);
    });
    return true;
}

void DeleteChapterMetadataFile(const BatchItemPtr& item)
{
    // Passing *item selects the overload that takes the item itself, so this is not a recursive
    // call. The list check also keeps a null handle from being dereferenced.
    if (listed(item))
        DeleteChapterMetadataFile(*item);
}

} // namespace kestrova
