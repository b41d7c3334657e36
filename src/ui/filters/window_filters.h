#pragma once

// The video filter window: one page of PagePanelFilters per video filter
// (88 pages; page 31 is the metadata page). It edits the filter record
// CurrentFilterIndex of the selected item. One instance, created hidden on
// first use; closing it hides it and remembers its position.
//
// So far it has its pages and the controls of the Metadata page; the filter
// controls come with the window's own work.

#include "controls/single_window.h"
#include "ui/settings/settings_target.h"

namespace kestrova {

class CheckBox;
class PagePanel;
class TextField;

class WindowFilters : public SingleWindow<WindowFilters> {
    Q_OBJECT
    friend class SingleWindow<WindowFilters>;

public:
    static constexpr int MetadataPage = 31;

    PagePanel* PagePanelFilters = nullptr;

    // The Metadata page (page 31): one control per field of the item's
    // metadata record, each storing its value at once (not while
    // LoadingSettings is raised) into the target item's record.
    TextField* Convert_MetadataTitle = nullptr;
    TextField* Convert_MetadataAlbum = nullptr;
    TextField* Convert_MetadataAuthor = nullptr;
    TextField* Convert_MetadataComment = nullptr;
    TextField* Convert_MetadataComposer = nullptr;
    TextField* Convert_MetadataCopyright = nullptr;
    TextField* Convert_MetadataDate = nullptr;
    TextField* Convert_MetadataDescription = nullptr;
    TextField* Convert_MetadataEpisodeID = nullptr;
    TextField* Convert_MetadataGenre = nullptr;
    TextField* Convert_MetadataLanguage = nullptr;
    TextField* Convert_MetadataServiceName = nullptr;
    TextField* Convert_MetadataServiceProvider = nullptr;
    TextField* Convert_MetadataShow = nullptr;
    TextField* Convert_MetadataTracknumber = nullptr;
    CheckBox* Convert_MetadataCopy = nullptr;
    CheckBox* Convert_MetadataMOVTags = nullptr;
    CheckBox* Convert_MetadataRemove = nullptr;

    void Convert_MetadataTitle_TextChange();
    void Convert_MetadataAlbum_TextChange();
    void Convert_MetadataAuthor_TextChange();
    void Convert_MetadataComment_TextChange();
    void Convert_MetadataComposer_TextChange();
    void Convert_MetadataCopyright_TextChange();
    void Convert_MetadataDate_TextChange();
    void Convert_MetadataDescription_TextChange();
    void Convert_MetadataEpisodeID_TextChange();
    void Convert_MetadataGenre_TextChange();
    void Convert_MetadataLanguage_TextChange();
    void Convert_MetadataServiceName_TextChange();
    void Convert_MetadataServiceProvider_TextChange();
    void Convert_MetadataShow_TextChange();
    void Convert_MetadataTracknumber_TextChange();
    void Convert_MetadataCopy_Action();
    void Convert_MetadataMOVTags_Action();
    void Convert_MetadataRemove_Action();

    // The item whose metadata record the page stores into (set by the
    // metadata loader or a format rule).
    void setMetadataTarget(const BatchItemPtr& item) { m_metadata.set(item); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowFilters();


    std::shared_ptr<MetadataObject> metadataRecord() const
    {
        const BatchItemPtr item = m_metadata.item();
        return item ? item->metadata() : nullptr;
    }

    ItemTarget m_metadata;
};

} // namespace kestrova
