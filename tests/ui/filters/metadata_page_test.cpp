// The Metadata page of the video filter window: the loader shows the
// item's metadata record, each control stores its own field.

#include "ui/settings/settings_fixture.h"

#include "records/general_record.h"
#include "records/metadata_record.h"

using namespace kestrova;
using namespace kestrova::test;

// Loads a metadata record into the window, then works the widgets and reads that record back, so
// the checks after the load test the handlers and not the loader. The test keeps its own shared
// pointer to the record the item holds, which is why stored values can be read directly. The last
// part does the same for one box of the advanced window and the general record.
TEST_F(SettingsFixture, MetadataPageShowsAndStoresTheRecord)
{
    BatchItemPtr it = addItem();
    auto record = std::make_shared<MetadataObject>();
    // The spaces at both ends and the quotes must come through unchanged: a loader that trimmed or
    // escaped the title would fail the first check.
    record->Title = QStringLiteral(" \"Holiday\" 2024 ");
    record->CopyMOVtags = true;
    it->EncodeMetadataObjects.push_back(record);
    ASSERT_TRUE(LoadMetadataSettings(BatchItems.at(0)));
    WindowFilters& w = WindowFilters::instance();
    EXPECT_EQ(w.Convert_MetadataTitle->text(), QStringLiteral(" \"Holiday\" 2024 "));
    EXPECT_TRUE(w.Convert_MetadataMOVTags->value());
    EXPECT_FALSE(w.Convert_MetadataCopy->value());
    EXPECT_EQ(w.Convert_MetadataTitle->parentWidget(), w.PagePanelFilters->page(WindowFilters::MetadataPage));

    struct Field {
        TextField* field;
        QString MetadataObject::*stored;
    };
    const Field fields[] = {
        {w.Convert_MetadataAlbum, &MetadataObject::Album},
        {w.Convert_MetadataAuthor, &MetadataObject::Author},
        {w.Convert_MetadataComment, &MetadataObject::Comment},
        {w.Convert_MetadataComposer, &MetadataObject::Composer},
        {w.Convert_MetadataCopyright, &MetadataObject::Copyright},
        {w.Convert_MetadataDate, &MetadataObject::Date},
        {w.Convert_MetadataDescription, &MetadataObject::Description},
        {w.Convert_MetadataEpisodeID, &MetadataObject::EpisodeID},
        {w.Convert_MetadataGenre, &MetadataObject::Genre},
        {w.Convert_MetadataLanguage, &MetadataObject::Language},
        {w.Convert_MetadataServiceName, &MetadataObject::ServiceName},
        {w.Convert_MetadataServiceProvider, &MetadataObject::ServiceProvider},
        {w.Convert_MetadataShow, &MetadataObject::Show},
        {w.Convert_MetadataTracknumber, &MetadataObject::Tracknumber},
        {w.Convert_MetadataTitle, &MetadataObject::Title},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.field->objectName().toStdString());
        // Each field gets its own object name as text, so no two hold the same value, and a
        // handler that stored into a neighbour's member would leave this one without it.
        f.field->setText(f.field->objectName());
        EXPECT_EQ((*record).*f.stored, f.field->objectName());
    }
    // A click turns a box over from what the load showed: the first goes from true to false, the
    // second from false to true.
    w.Convert_MetadataMOVTags->click();
    w.Convert_MetadataRemove->click();
    EXPECT_FALSE(record->CopyMOVtags);
    EXPECT_TRUE(record->Remove);

    // The H.264 bitstream box of the advanced window belongs to the general
    // options, which the general loader shows.
    it->general()->EncodeOption_H264Bitstream = true;
    LoadGeneralOptions(BatchItems.at(0));
    WindowAdvancedSettings& advanced = WindowAdvancedSettings::instance();
    EXPECT_TRUE(advanced.Convert_H264Bitstream->value());
    advanced.Convert_H264Bitstream->click();
    EXPECT_FALSE(it->general()->EncodeOption_H264Bitstream);
}
