// The add-file wizard for a phone's clip (rotation metadata): it offers to
// copy the video only where the copy keeps the picture upright.

#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "media/wizard_answers.h"
#include "ui/tools/window_passthru_wizard.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Runs the wizard once for each pairing of container and stored-picture setting, and checks which
// choices it enables and which codecs it leaves in the item. The wizard is modal, so its answer is
// prepared with answerNextModal before InitialiseWizard opens it.
class RotatedSourceWizardTest : public MainWindowToolsTest {
protected:
    void TearDown() override
    {
        delete WindowWizard::existing();
        MainWindowToolsTest::TearDown();
    }
};

TEST_F(RotatedSourceWizardTest, VideoIsCopiedOnlyWhereTheFormatKeepsTheRotation)
{
    struct Case {
        const char* container;
        bool keepStoredPicture; // "Disable Metadata Rotating"
        bool videoOffered;
    };
    // With a rotation of 90, MKV is refused but MP4 and MOV are offered. The last case differs
    // from the first only in the flag, which is enough to have MKV offered.
    const Case cases[] = {{"MKV", false, false}, {"MP4", false, true}, {"MOV", false, true}, {"MKV", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + (c.keepStoredPicture ? " kept as stored" : ""));
        BatchItems.clear();
        auto item = addMediaItem(dir.filePath(QStringLiteral("phone.mp4")), QLatin1String(c.container));
        item->EncodePresetLoadMethode = 1;
        item->VideoCodec = QStringLiteral("H264 (HIGH)");
        item->AudioCodec = QStringLiteral("AAC (LC)");
        item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac\r\n");
        item->VideoRotateMetadata = QStringLiteral(" 90");
        item->general()->EncodeOption_MetadataRotate = c.keepStoredPicture;
        // Without this flag a wizard that never opened would skip the checks in the lambda
        // unnoticed.
        bool shown = false;
        answerNextModal<WindowWizard>([&](WindowWizard& wizard) {
            shown = true;
            EXPECT_EQ(wizard.RadioButtonVideoPassthru->isEnabled(), c.videoOffered);
            EXPECT_EQ(wizard.RadioButtonAudioVideoPassthru->isEnabled(), c.videoOffered);
            EXPECT_TRUE(wizard.RadioButtonAudioPassthru->isEnabled());
            wizard.ContinueButton->click(); // Continue with the choice shown
        });
        WindowWizard::InitialiseWizard(true);
        ASSERT_TRUE(shown);
        // Checked in both directions: addMediaItem set H264, which must become PassThru exactly
        // where the video was offered, while the audio is copied in every case.
        EXPECT_EQ(item->video()->codec == QLatin1String("PassThru"), c.videoOffered)
            << item->video()->codec.toStdString();
        EXPECT_EQ(item->EncodeAudioStreamsObjects.at(0)->codec, QStringLiteral("PassThru"));
    }
}

} // namespace
