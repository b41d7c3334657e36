#pragma once

// The video filter window: one page of PagePanelFilters per video filter
// (88 pages, some empty; page 31 is the metadata page). It edits one record
// of the selected item's filter chain at a time, the one the filter loader
// showed: every change of a control is stored into that record at once.
// One instance, created hidden on first use; closing it hides it and
// remembers its position.
//
// The controls come from the page tables (ui/filters/pages/*.inc, see
// filter_form.h); the members below are made from the same tables. The
// handlers written out here are those with more to do than storing a value.

#include "batch/item_target.h"
#include "controls/single_window.h"
#include "engine/crop_runs.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "ui/filters/filter_form.h"

#include <QImage>
#include <QStringList>

#include <memory>
#include <string_view>

class QPainter;

namespace kestrova {

class PagePanel;

class WindowFilters : public SingleWindow<WindowFilters> {
    Q_OBJECT
    friend class SingleWindow<WindowFilters>;

public:
    static constexpr int MetadataPage = 31;
    static constexpr int PageCount = 88;

    ~WindowFilters() override;

    PagePanel* PagePanelFilters = nullptr;

#define FC(page, Kind, Name, ...) Kind* Name = nullptr;
#include "ui/filters/pages/all_pages.inc"
#undef FC

    // The last rendered crop preview (null until one was rendered).
    QImage PreviewCropbeeld;

    // The record the controls store into: set by the filter loader. A
    // change stores nothing once the record has left its item's chain, the
    // item the batch, or while another item is selected.
    void setTarget(const BatchItemPtr& item, const std::shared_ptr<FilterObject>& record);
    std::shared_ptr<FilterObject> currentEntry() const;
    BatchItemPtr currentItem() const;

    // The item whose metadata record the metadata page stores into (set by
    // the metadata loader or a format rule).
    void setMetadataTarget(const BatchItemPtr& item)
    {
        m_metadata.set(item);
    }

    // Sets every control that stores into the record from the record,
    // dependent controls first (the loader raises LoadingSettings).
    void showRecord(const FilterObject& record);
    // Sets the one control named `control` from the record, as showRecord
    // does; false when no page line of that name stores into the record.
    bool loadControl(std::string_view control, const FilterObject& record);

    // The handler of every hooked event, "<control>_<event>", in the order
    // the events were connected.
    const QStringList& hookedHandlers() const
    {
        return m_hooks;
    }

    // The window's own events.
    bool Event_KeyDown(int key);
    void Event_Opening();

    // Crop tools: the preview of the Cropping page's current choices,
    // rendered by ffmpeg into PreviewCropbeeld (asynchronous, one run at a
    // time), and the measured crop edges written into the edge fields.
    void UpdateCropPreview();
    void UpdateCustomCropsizeFields(const QString& sourcePath, qint64 mode);
    // The running crop preview, null when none runs; the arguments of every
    // crop size detection started.
    const crop::PreviewJob* cropPreviewJob() const
    {
        return m_cropJob.get();
    }
    const QList<QStringList>& cropSizeRuns() const
    {
        return m_sizeRuns;
    }
    bool cropSizeRunning() const
    {
        return m_sizeRun != nullptr;
    }
    // The arguments of the runs of the last preview that ended.
    const QList<QStringList>& lastCropPreviewRuns() const
    {
        return m_lastPreviewRuns;
    }

    // Handlers with work of their own.
    void CanvasCropPreview_Paint(QPainter& painter);
    void Convert_FilterAutoCropTypes_Edges();
    void cropChoiceStored();
    void Convert_FilterCropEdge_KeyUp();
    void Convert_FilterAutoPad169_Exclude();
    void Convert_FilterAutoPad43_Exclude();
    void Convert_FilterCustomPadding_Exclude();
    void Convert_FiltertpaddingColor_Pick();
    void Convert_FilterScalePreset_Fill();
    void Convert_FilterScaleKeepAspectRatio_Fill();
    void Convert_FilterRenderTimecodeType_Fill();
    void Convert_FilterDrawTextColor_Pick();
    void Convert_FilterDrawTextShadowColor_Pick();
    void Convert_FilterDrawTextBoxColor_Pick();
    void Convert_FilterDrawTextSetText_Enable();
    void Convert_FilterMInterpolateMiMode_Enable();
    void Convert_FilterColorSpaceInAll_Enable();
    void Convert_FilterColorSpaceOutAll_Enable();
    void Convert_FilterUnsharpenlumamsizex_Fit();
    void Convert_FilterUnsharpenlumamsizey_Fit();
    void Convert_FilterUnsharpenChromamsizex_Fit();
    void Convert_FilterUnsharpenChromamsizey_Fit();
    void Convert_FilterDetelecinePattern_Fields();
    // The file buttons: each asks for a file and stores it, also while a
    // load runs; a cancelled dialog changes nothing.
    void OverlayFileButton_Action();
    void CurvesFileButton_Action();
    void FramePackFileButton_Action();
    void FramePackClearButton_Action();
    void Lut3dFileButton_Action();
    void NnediWeightsFileButton_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFilters();

    void createControls();
    void connectControls();
    void controlChanged(const FilterControlRow& row);
    void storeValue(const FilterControlRow& row, FilterObject& record);
    void loadValue(const FilterControlRow& row, const FilterObject& record);
    QWidget* control(const FilterControlRow& row) const;
    void hideRemembering();
    void fillScaleFields();
    void setPadExclusion(CheckBox* box);
    static void fitUnsharpenSide(const HudSliderBase* changed, HudSliderBase* other);
    void pickSwatchColour(Rectangle* swatch, const QString& prompt);
    // A file chosen in an open-file dialog parented to this window; empty
    // when cancelled.
    QString chooseFile(const QString& startFolder, const QString& title, const QString& filterText);
    // A chosen file (none when `path` is empty) into the record, its name
    // beside it and into the field that shows it.
    void storeChosenFile(const QString& path, File FilterObject::*file, QString FilterObject::*name, TextField* shown);

    RecordTarget<FilterObject> m_target{&BatchItem::EncodeFilterObjects};
    ItemTarget m_metadata;
    QStringList m_hooks;
    std::unique_ptr<crop::PreviewJob> m_cropJob;
    std::unique_ptr<crop::DetectionRun> m_sizeRun;
    QList<QStringList> m_sizeRuns;
    QList<QStringList> m_lastPreviewRuns;
};

} // namespace kestrova
