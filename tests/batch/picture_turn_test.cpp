#include "batch/picture_turn.h"

#include "records/batch_item.h"
#include "records/general_record.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// The angle texts the probe leaves (" 90" from a display matrix, "90" from
// an older "rotate" tag) and the turns ffmpeg gives them as it decodes.
TEST(PictureTurn, QuarterTurnsOfTheRotationTexts)
{
    const std::pair<const char*, int> cases[] = {
        {"", 0},       {" 90", 90},  {"90", 90}, {" 180", 180}, {" 270", 270}, {"-90", 270},
        {" 89.5", 90}, {" 450", 90}, {" 45", 0}, {" 0", 0},     {"x", 0},      {" 359.5", 0},
    };
    for (const auto& [text, turn] : cases) {
        BatchItem item;
        item.VideoRotateMetadata = QLatin1String(text);
        EXPECT_EQ(sourceQuarterTurn(item), turn) << text;
    }
}

TEST(PictureTurn, SidesAndAspectsOfATurnedPicture)
{
    BatchItem item;
    item.VideoResolution = QStringLiteral("1920X1080");
    item.VideoSARDAR = QStringLiteral("SAR 64:45 DAR 16:9");
    item.VideoRotateMetadata = QStringLiteral(" 90");
    item.EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    EXPECT_EQ(displayedVideoResolution(item), QStringLiteral("1080X1920"));
    EXPECT_EQ(outputPictureResolution(item), QStringLiteral("1080X1920"));
    EXPECT_EQ(outputPictureSarDar(item), QStringLiteral("SAR 45:64 DAR 9:16"));

    // "Disable Metadata Rotating": the output keeps the stored picture.
    item.general()->EncodeOption_MetadataRotate = true;
    EXPECT_EQ(displayedVideoResolution(item), QStringLiteral("1080X1920"));
    EXPECT_EQ(outputPictureResolution(item), QStringLiteral("1920X1080"));
    EXPECT_EQ(outputPictureSarDar(item), QStringLiteral("SAR 64:45 DAR 16:9"));

    // Half a turn keeps the sides; texts without two sides stay as they are.
    EXPECT_EQ(turnedResolution(QStringLiteral("1920x1080"), 180), QStringLiteral("1920x1080"));
    EXPECT_EQ(turnedResolution(QStringLiteral("1920"), 90), QStringLiteral("1920"));
    EXPECT_EQ(turnedResolution(QStringLiteral("x1080"), 270), QStringLiteral("x1080"));
    EXPECT_EQ(turnedSarDar(QStringLiteral("N/A"), 90), QStringLiteral("N/A"));
}

} // namespace
} // namespace kestrova
