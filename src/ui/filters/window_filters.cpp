#include "ui/filters/window_filters.h"

#include "batch/module_state.h"
#include "controls/control_layer.h"
#include "ui/main/page_panel.h"

namespace kestrova {

WindowFilters::WindowFilters()
{
    setObjectName(QStringLiteral("WindowFilters"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(480, 400);
    PagePanelFilters = new PagePanel(88, this);
    PagePanelFilters->setObjectName(QStringLiteral("PagePanelFilters"));
    PagePanelFilters->setGeometry(0, 0, 480, 660);

    // The Metadata page: a caption and a field per tag, then the three boxes.
    QWidget* page = PagePanelFilters->page(MetadataPage);
    struct Tag {
        TextField* WindowFilters::*field;
        const char* name;
        const char* caption;
    };
    const Tag tags[] = {
        {&WindowFilters::Convert_MetadataTitle, "Convert_MetadataTitle", "Title"},
        {&WindowFilters::Convert_MetadataAlbum, "Convert_MetadataAlbum", "Album"},
        {&WindowFilters::Convert_MetadataAuthor, "Convert_MetadataAuthor", "Author"},
        {&WindowFilters::Convert_MetadataComment, "Convert_MetadataComment", "Comment"},
        {&WindowFilters::Convert_MetadataComposer, "Convert_MetadataComposer", "Composer"},
        {&WindowFilters::Convert_MetadataCopyright, "Convert_MetadataCopyright", "Copyright"},
        {&WindowFilters::Convert_MetadataDate, "Convert_MetadataDate", "Date"},
        {&WindowFilters::Convert_MetadataDescription, "Convert_MetadataDescription", "Description"},
        {&WindowFilters::Convert_MetadataEpisodeID, "Convert_MetadataEpisodeID", "EpisodeID"},
        {&WindowFilters::Convert_MetadataGenre, "Convert_MetadataGenre", "Genre"},
        {&WindowFilters::Convert_MetadataLanguage, "Convert_MetadataLanguage", "Language"},
        {&WindowFilters::Convert_MetadataServiceName, "Convert_MetadataServiceName", "ServiceName"},
        {&WindowFilters::Convert_MetadataServiceProvider, "Convert_MetadataServiceProvider", "ServiceProvider"},
        {&WindowFilters::Convert_MetadataShow, "Convert_MetadataShow", "Show"},
        {&WindowFilters::Convert_MetadataTracknumber, "Convert_MetadataTracknumber", "Tracknumber"},
    };
    int top = 12;
    for (const Tag& tag : tags) {
        auto* caption = new Label(QString::fromLatin1(tag.caption), page);
        caption->setGeometry(10, top + 3, 120, 20);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* field = new TextField(page);
        field->setObjectName(QString::fromLatin1(tag.name));
        field->setGeometry(140, top, 320, 24);
        this->*tag.field = field;
        top += 30;
    }
    Convert_MetadataCopy = new CheckBox(QStringLiteral("Copy Metadata from Source"), page);
    Convert_MetadataMOVTags = new CheckBox(QStringLiteral("Keep MOV and MP4 tags"), page);
    Convert_MetadataRemove = new CheckBox(QStringLiteral("Remove Metadata from Source"), page);
    for (CheckBox* box : {Convert_MetadataCopy, Convert_MetadataMOVTags, Convert_MetadataRemove}) {
        box->setGeometry(140, top, 320, 20);
        top += 26;
    }
    Convert_MetadataCopy->setObjectName(QStringLiteral("Convert_MetadataCopy"));
    Convert_MetadataMOVTags->setObjectName(QStringLiteral("Convert_MetadataMOVTags"));
    Convert_MetadataRemove->setObjectName(QStringLiteral("Convert_MetadataRemove"));

    connect(Convert_MetadataTitle, &TextField::changed, this, &WindowFilters::Convert_MetadataTitle_TextChange);
    connect(Convert_MetadataAlbum, &TextField::changed, this, &WindowFilters::Convert_MetadataAlbum_TextChange);
    connect(Convert_MetadataAuthor, &TextField::changed, this, &WindowFilters::Convert_MetadataAuthor_TextChange);
    connect(Convert_MetadataComment, &TextField::changed, this, &WindowFilters::Convert_MetadataComment_TextChange);
    connect(Convert_MetadataComposer, &TextField::changed, this, &WindowFilters::Convert_MetadataComposer_TextChange);
    connect(Convert_MetadataCopyright, &TextField::changed, this, &WindowFilters::Convert_MetadataCopyright_TextChange);
    connect(Convert_MetadataDate, &TextField::changed, this, &WindowFilters::Convert_MetadataDate_TextChange);
    connect(Convert_MetadataDescription, &TextField::changed, this, &WindowFilters::Convert_MetadataDescription_TextChange);
    connect(Convert_MetadataEpisodeID, &TextField::changed, this, &WindowFilters::Convert_MetadataEpisodeID_TextChange);
    connect(Convert_MetadataGenre, &TextField::changed, this, &WindowFilters::Convert_MetadataGenre_TextChange);
    connect(Convert_MetadataLanguage, &TextField::changed, this, &WindowFilters::Convert_MetadataLanguage_TextChange);
    connect(Convert_MetadataServiceName, &TextField::changed, this, &WindowFilters::Convert_MetadataServiceName_TextChange);
    connect(Convert_MetadataServiceProvider, &TextField::changed, this, &WindowFilters::Convert_MetadataServiceProvider_TextChange);
    connect(Convert_MetadataShow, &TextField::changed, this, &WindowFilters::Convert_MetadataShow_TextChange);
    connect(Convert_MetadataTracknumber, &TextField::changed, this, &WindowFilters::Convert_MetadataTracknumber_TextChange);
    connect(Convert_MetadataCopy, &CheckBox::changed, this, &WindowFilters::Convert_MetadataCopy_Action);
    connect(Convert_MetadataMOVTags, &CheckBox::changed, this, &WindowFilters::Convert_MetadataMOVTags_Action);
    connect(Convert_MetadataRemove, &CheckBox::changed, this, &WindowFilters::Convert_MetadataRemove_Action);
}

void WindowFilters::Convert_MetadataTitle_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Title, Convert_MetadataTitle->text());
}

void WindowFilters::Convert_MetadataAlbum_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Album, Convert_MetadataAlbum->text());
}

void WindowFilters::Convert_MetadataAuthor_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Author, Convert_MetadataAuthor->text());
}

void WindowFilters::Convert_MetadataComment_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Comment, Convert_MetadataComment->text());
}

void WindowFilters::Convert_MetadataComposer_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Composer, Convert_MetadataComposer->text());
}

void WindowFilters::Convert_MetadataCopyright_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Copyright, Convert_MetadataCopyright->text());
}

void WindowFilters::Convert_MetadataDate_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Date, Convert_MetadataDate->text());
}

void WindowFilters::Convert_MetadataDescription_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Description, Convert_MetadataDescription->text());
}

void WindowFilters::Convert_MetadataEpisodeID_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::EpisodeID, Convert_MetadataEpisodeID->text());
}

void WindowFilters::Convert_MetadataGenre_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Genre, Convert_MetadataGenre->text());
}

void WindowFilters::Convert_MetadataLanguage_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Language, Convert_MetadataLanguage->text());
}

void WindowFilters::Convert_MetadataServiceName_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::ServiceName, Convert_MetadataServiceName->text());
}

void WindowFilters::Convert_MetadataServiceProvider_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::ServiceProvider, Convert_MetadataServiceProvider->text());
}

void WindowFilters::Convert_MetadataShow_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Show, Convert_MetadataShow->text());
}

void WindowFilters::Convert_MetadataTracknumber_TextChange()
{
    storeField(metadataRecord(), &MetadataObject::Tracknumber, Convert_MetadataTracknumber->text());
}

void WindowFilters::Convert_MetadataCopy_Action()
{
    storeField(metadataRecord(), &MetadataObject::Copy, Convert_MetadataCopy->value());
}

void WindowFilters::Convert_MetadataMOVTags_Action()
{
    storeField(metadataRecord(), &MetadataObject::CopyMOVtags, Convert_MetadataMOVTags->value());
}

void WindowFilters::Convert_MetadataRemove_Action()
{
    storeField(metadataRecord(), &MetadataObject::Remove, Convert_MetadataRemove->value());
}

void WindowFilters::closeEvent(QCloseEvent* event)
{
    FiltersWindowLeft = x();
    FiltersWindowTop = y();
    SingleWindow::closeEvent(event);
}

} // namespace kestrova
