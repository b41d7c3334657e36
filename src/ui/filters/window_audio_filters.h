#pragma once

// The audio filter window: one page of PagePanelAudioFilters per audio filter (16
// pages, 0 "Audio Tempo" to 15 "Dynamic Normalizer"). It edits, in place,
// the filter entry filterSelection().CurrentFilterIndex of the selected item, looked up anew
// at every change; a change is stored only while that entry exists and its
// filter opens the page shown. One instance, created hidden on first use;
// Escape and the close button hide it, the program's quitting closes it.
//
// The controls come from the page tables (ui/filters/pages/audio_*.inc,
// see audio_form.h); the members below are made from the same tables.

#include "controls/single_window.h"
#include "ui/filters/audio_form.h"

#include <QStringList>

#include <array>
#include <memory>

namespace kestrova {

class PagePanel;

class WindowAudioFilters : public SingleWindow<WindowAudioFilters> {
    Q_OBJECT
    friend class SingleWindow<WindowAudioFilters>;

public:
    static constexpr int PageCount = 16;
    static constexpr int ChannelMapPage = 4;
    static constexpr int MergePage = 5;

    PagePanel* PagePanelAudioFilters = nullptr;
    PagePanel* PagePanelAMerge = nullptr;

#define AC(page, sub, Kind, Name, ...) Kind* Name = nullptr;
#include "ui/filters/pages/all_audio_pages.inc"
#undef AC

    // The entry a change stores into: element filterSelection().CurrentFilterIndex of the
    // selected item's chain, when its filter opens the page shown; else null.
    std::shared_ptr<FilterObject> currentEntry() const;

    // The eight position popups of the channel-map page (FL, FC, FR, ML, MC,
    // MR, BL, BR) and their labels; the eight merge stream popups, file
    // buttons and file fields, by input.
    std::array<PopupMenuAdv*, 8> positionPopups() const;
    std::array<Label*, 8> positionLabels() const;
    std::array<PopupMenuAdv*, 8> mergePopups() const;
    std::array<Label*, 8> mergeLabels() const;
    std::array<PushButton*, 8> mergeButtons() const;
    std::array<TextField*, 8> mergeFields() const;

    // Refills the eight position popups with the source channels of the
    // stream chosen in the audio settings window: row 0 selected, row 1 in
    // the front-right one. True.
    bool setChannelMappingDropDownMenus();

    // The handler of every hooked event, "<control>_<event>", in the order
    // the events were connected.
    const QStringList& hookedHandlers() const
    {
        return m_hooks;
    }

    // The window's own events.
    bool Event_KeyDown(int key);
    void Event_Open();

    // Steps of the pages' handlers (the page tables name them).
    void Convert_FilterChannelMapLayout_Show(const AudioControlRow& row);
    void Convert_FilterAMergeMode_Switch(const AudioControlRow& row);
    void Convert_FilterAMergeLayout_Relabel(const AudioControlRow& row);
    void Convert_FilterAMergeLayout2_Enable(const AudioControlRow& row);
    void Convert_Filterbs2bProfile_Fill(const AudioControlRow& row);
    void Convert_FilterAMergeExtAudio_Choose(const AudioControlRow& row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowAudioFilters();

    void createControls();
    void connectControls();
    void controlChanged(const AudioControlRow& row);
    void storeValue(const AudioControlRow& row, const FilterTarget& target, FilterObject& entry);
    QWidget* control(const AudioControlRow& row) const;

    QStringList m_hooks;
};

// Selects a stored row in a popup: a row beyond its rows selects its last
// row (none when it has none), a negative one none.
void selectStoredRow(PopupMenu& popup, qint64 row);

} // namespace kestrova
