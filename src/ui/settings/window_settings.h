#pragma once

// The general settings window of an item: its general and muxer options
// (page 1), its chapters (page 2), one soft subtitle (page 3) or the
// burned-in subtitle (page 4). One instance, created hidden on first use;
// the openers fill a page through its loader, size the window to it and
// show it. Every change is stored at once into the window's target item
// (set by the loaders) and its records; closing the window hides it,
// remembers its position and, on the Chapters page, writes the chapter
// list into the item's chapter metadata file.

#include "batch/item_target.h"
#include "controls/control_layer.h"
#include "controls/popup_menu_adv.h"
#include "controls/settings_form.h"
#include "controls/settings_window.h"
#include "media/chapter_metadata.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"

namespace kestrova {

class PagePanel;

class WindowSettings : public SettingsWindow<WindowSettings> {
    Q_OBJECT
    friend class SingleWindow<WindowSettings>;

public:
    enum Page { BlankPage = 0, GeneralPage = 1, ChaptersPage = 2, SoftSubtitlePage = 3, HardburnPage = 4 };

    // The item (general options and chapters) and the subtitle record the
    // handlers store into.
    void setTarget(const BatchItemPtr& item);
    void setSubtitleTarget(const BatchItemPtr& item, const std::shared_ptr<SubtitleObject>& subtitle);
    BatchItemPtr targetItem() const { return m_item.item(); }
    // The subtitle record the subtitle pages show; null for none.
    std::shared_ptr<SubtitleObject> targetSubtitle() const { return m_subtitle.record(); }

    // What the video window sets in the general options of `item`: the
    // target type row and the FOURCC. Through the controls when the window
    // shows that item, else straight into its record (nothing while
    // LoadingSettings is raised).
    void setTargetTypeOf(const BatchItemPtr& item, int row);
    void setFourccOf(const BatchItemPtr& item, const QString& fourcc);

    PagePanel* PagePanelSettings = nullptr;

    // General page
    PopupMenuAdv* Convert_XPassEncodig = nullptr;
    Label* ContainerExtensionLabel = nullptr;
    PopupMenuAdv* Convert_FileExtension = nullptr;
    CheckBox* Convert_WriteMoovAtom = nullptr;
    CheckBox* Convert_WriteSeparateMoov = nullptr;
    CheckBox* Convert_ForceQTCompatibility = nullptr;
    CheckBox* Convert_AddRTP = nullptr;
    CheckBox* Convert_ForceKeyFramesChapter = nullptr;
    CheckBox* Convert_AllwayAllStream = nullptr;
    CheckBox* Convert_CopyAllDataStreams = nullptr;
    CheckBox* Convert_FinishShortestStream = nullptr;
    Separator* EncodeDateSeparator = nullptr;
    Label* EncodeDateLabel = nullptr;
    PopupMenu* Convert_SetEncodeandTagedDate = nullptr;
    Label* FourccLabel = nullptr;
    TextField* VideoFOURCC = nullptr;
    PopupMenu* VideofourccSelector = nullptr;
    Label* MajorBrandLabel = nullptr;
    TextField* VideoBrand = nullptr;
    PopupMenu* VideobrandSelector = nullptr;
    Label* FileSizeText = nullptr;
    TextField* VideoFileSize = nullptr;
    PopupMenu* VideoFileSizePresets = nullptr;
    Label* TargetTypeLabel = nullptr;
    PopupMenuAdv* VideoTargetsType = nullptr;
    Label* MaxMuxingQueueSizeLabel = nullptr;
    TextField* VideoMaxMuxingQueueSize = nullptr;
    Separator* CustomOptionsSeparator = nullptr;
    Label* CustomDecodeOptionsLabel = nullptr;
    TextField* VideoUserDecodeOptions = nullptr;
    Label* CustomEncodeOptionsLabel = nullptr;
    TextField* VideoUserencodeOptions = nullptr;

    // Chapters page
    CheckBox* Convert_NotCopyChapters = nullptr;
    CheckBox* Convert_ChaptersEncodeSelectedChapter = nullptr;
    Label* EncodeChapterLabel = nullptr;
    PopupMenu* Convert_ChapterSelector = nullptr;
    Separator* ChapterMarkersSeparator = nullptr;
    CheckBox* Convert_CreateChapterMarkers = nullptr;
    ListBox* Convert_ChapterListbox = nullptr; // number, title, start, end, time base
    PushButton* AddChapterButton = nullptr;
    PushButton* RemoveChapterButton = nullptr;
    Label* AddChapterLabel = nullptr;
    PopupMenu* ChapterIntervalSelector = nullptr;

    // Soft subtitle page
    RadioButton* Convert_SubtitleCopyEmbendedSubtitleFile = nullptr;
    Label* CopySubtitleLabel = nullptr;
    PopupMenu* Convert_SubtitleStreams = nullptr;
    Separator* ExternalSubtitleSeparator = nullptr;
    RadioButton* Convert_SubtitleAddExternalSubtitleFile = nullptr;
    PushButton* SetSoftSubtitleButton = nullptr;
    TextField* Convert_SubtitleExternalFile = nullptr;
    Label* TimeOffsetLabel = nullptr;
    TextField* Convert_Subtitleitoffset = nullptr;
    CheckBox* Convert_SubtitleFixDuration = nullptr;
    Label* SoftCharsetLabel = nullptr;
    PopupMenuAdv* Convert_SubtitleExternalCharsetEncoding = nullptr;
    Separator* SubtitleMetadataSeparator = nullptr;
    Label* SubtitleNameLabel = nullptr;
    TextField* Convert_SubtitleMetaDataName = nullptr;
    Label* SubtitleLanguageLabel = nullptr;
    PopupMenuAdv* Convert_SubtitleLanguage = nullptr;
    CheckBox* Convert_SubtitleSetAsDefault = nullptr;
    CheckBox* Convert_SubtitleSetAsForced = nullptr;
    CheckBox* Convert_SubtitleForcedOnly = nullptr;

    // Hard-burn page
    RadioButton* Convert_HardburningUseExternalFile = nullptr;
    PushButton* SetHardburnSubtitleButton = nullptr;
    TextField* Convert_HardburningSubtitleExternalFile = nullptr;
    Label* HardburnCharsetLabel = nullptr;
    PopupMenuAdv* Convert_SubtitleCharsetEncoding = nullptr;
    Separator* HardburnStreamSeparator = nullptr;
    RadioButton* Convert_HardburningUseEmbedded = nullptr;
    Label* HardburnStreamLabel = nullptr;
    PopupMenu* Convert_HardburningSubtitleStream = nullptr;
    CheckBox* Convert_HardburningScaler = nullptr;
    Separator* HardburnStyleSeparator = nullptr;
    CheckBox* Convert_HardburningForceStyle = nullptr;
    Label* FontLabel = nullptr;
    PopupMenuAdv* Convert_HardburningFont = nullptr;
    Label* FontSizeLabel = nullptr;
    PopupMenuAdv* Convert_HardburningFontSize = nullptr;
    Label* FontColorLabel = nullptr;
    ColorSwatch* Convert_HardburningFontColor = nullptr;
    CheckBox* Convert_HardburningForceBackground = nullptr;
    Label* BackgroundColorLabel = nullptr;
    ColorSwatch* Convert_HardburningOutlineColor = nullptr;
    Label* BackgroundTransparencyLabel = nullptr;
    Label* transpLabel = nullptr;
    SliderHUD* Convert_HardburningTransparency = nullptr;
    Label* PositionLabel = nullptr;
    PopupMenuAdv* Convert_HardburningAlignment = nullptr;

    // General page handlers
    void Convert_AllwayAllStream_Action();
    void Convert_CopyAllDataStreams_Action();
    void Convert_FinishShortestStream_Action();
    void Convert_ForceKeyFramesChapter_Action();
    void Convert_WriteMoovAtom_Action();
    void Convert_WriteSeparateMoov_Action();
    void Convert_AddRTP_Action();
    void Convert_ForceQTCompatibility_Action();
    void VideoFOURCC_TextChange();
    void VideoBrand_TextChange();
    void VideoFileSize_TextChange();
    void VideoMaxMuxingQueueSize_TextChange();
    void VideoUserDecodeOptions_TextChange();
    void VideoUserencodeOptions_TextChange();
    void VideoTargetsType_Change();
    void Convert_SetEncodeandTagedDate_Change();
    void Convert_FileExtension_Change();
    void Convert_XPassEncodig_Change();
    void VideofourccSelector_Change();
    void VideobrandSelector_Change();
    void VideoFileSizePresets_Change();
    // Key handlers run before the key is applied; true swallows it.
    bool VideoFileSize_KeyDown(const QString& key);
    void VideoFileSize_LostFocus();
    bool VideoMaxMuxingQueueSize_KeyDown(const QString& key);
    void VideoMaxMuxingQueueSize_LostFocus();

    // Chapters page handlers
    void Convert_NotCopyChapters_Action();
    void Convert_ChaptersEncodeSelectedChapter_Action();
    void Convert_ChapterSelector_Change();
    void Convert_CreateChapterMarkers_Action();
    void ChapterIntervalSelector_Change();
    void AddChapterButton_Action();
    void RemoveChapterButton_Action();

    // Soft subtitle page handlers
    void Convert_SubtitleStreams_Change();
    void SetSoftSubtitleButton_Action();
    void Convert_SubtitleExternalFile_TextChange();
    void Convert_SubtitleCopyEmbendedSubtitleFile_Action();
    void Convert_SubtitleAddExternalSubtitleFile_Action();
    void Convert_SubtitleFixDuration_Action();
    void Convert_SubtitleExternalCharsetEncoding_Change();
    void Convert_Subtitleitoffset_TextChange();
    void Convert_SubtitleMetaDataName_TextChange();
    void Convert_SubtitleLanguage_Change();
    void Convert_SubtitleSetAsDefault_Action();
    void Convert_SubtitleSetAsForced_Action();
    void Convert_SubtitleForcedOnly_Action();

    // Hard-burn page handlers
    void Convert_HardburningUseExternalFile_Action();
    void Convert_HardburningUseEmbedded_Action();
    void SetHardburnSubtitleButton_Action();
    void Convert_SubtitleCharsetEncoding_Change();
    void Convert_HardburningSubtitleStream_Change();
    void Convert_HardburningScaler_Action();
    void Convert_HardburningForceStyle_Action();
    void Convert_HardburningFont_Change();
    void Convert_HardburningFontSize_Change();
    // The swatches take the press themselves; their release opens the
    // colour picker.
    void Convert_HardburningFontColor_MouseUp();
    void Convert_HardburningForceBackground_Action();
    void Convert_HardburningOutlineColor_MouseUp();
    void Convert_HardburningTransparency_valueChanged();
    void Convert_HardburningAlignment_Change();

    // Remembers the position; while the program runs, writes the chapter
    // list when the Chapters page shows and hides the window (true).
    bool Event_CancelClose(bool appQuitting) override;

    // The chapter list as rows (an open cell editor's text committed
    // first), and the list filled from rows (title, start and end cells
    // editable).
    std::vector<ChapterRow> chapterRows();
    void showChapterRows(const std::vector<ChapterRow>& rows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void aimAtSelectedItemIfNone() override;

private:
    WindowSettings();

    // The stores of the handlers: nothing while LoadingSettings is raised
    // or once the target is gone.
    std::shared_ptr<GeneralObject> general() const;
    std::shared_ptr<ChaptersObject> chapters() const;
    std::shared_ptr<SubtitleObject> subtitle() const;

    // The chapter list's rows.
    void appendChapterRow(const ChapterRow& row, bool timesEditable);
    void paintChapterCell(QPainter& g, int row, int column);
    QString endText() const;
    void tickChapterMarkers(bool on);
    void pickColor(ColorSwatch* swatch, const QString& prompt, Color SubtitleObject::*field);

    ItemTarget m_item;
    RecordTarget<SubtitleObject> m_subtitle{&BatchItem::EncodeSubtitleObjects};
};

} // namespace kestrova
