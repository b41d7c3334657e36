// The soft subtitle and hard-burn pages: what each control stores into the
// subtitle record, the radio button pairs, the file choosers and the
// colour swatches.

#include "batch/flag_scope.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QMouseEvent>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Drives the soft subtitle and hard-burn pages through their controls and checks what lands in the
// subtitle record behind them. Each test adds an item, attaches a record, loads the page for
// record 0, then changes controls and reads the record through a reference, so the record must be
// attached before the load. The fixture's chosenFiles and chosenColor supply the dialog answers
// and have to be set before the click that asks for them; chooserTitle, colorPrompt and messages
// hold what the user would have seen.
class SubtitlePagesTest : public SettingsFixture {
protected:
    // The item must exist already. Its list shares ownership of the record, so the returned
    // reference stays good only while the record remains in that list.
    SubtitleObject& addSubtitle(const QString& type)
    {
        auto record = std::make_shared<SubtitleObject>();
        record->Type = type;
        item()->EncodeSubtitleObjects.push_back(record);
        return *record;
    }
};

const QString kThreeStreams =
    QStringLiteral("    Stream #0:2(eng): Subtitle: subrip\r\n    Stream #0:3(fra): Subtitle: ass\r\n"
                   "    Stream #0:4(deu): Subtitle: dvd_subtitle\r\n");

} // namespace

TEST_F(SubtitlePagesTest, SoftSubtitleStoresItsChoices)
{
    addItem();
    item()->SubtitlesStreams = kThreeStreams;
    SubtitleObject& s = addSubtitle(QStringLiteral("Soft"));
    s.StreamCopy = 2;
    s.SoftUseExternalFile = true;
    WindowSettings& w = WindowSettings::instance();
    ASSERT_TRUE(LoadSoftSubtitleSettings(BatchItems.at(0), 0));
    // The stream row selects the embedded stream's button while loading;
    // the record's own flags have the last word.
    EXPECT_TRUE(w.Convert_SubtitleAddExternalSubtitleFile->value());
    EXPECT_FALSE(w.Convert_SubtitleCopyEmbendedSubtitleFile->value());
    // Three streams give four rows here, so the streams start at row 1. StreamCopy holds that row,
    // not ffmpeg's stream number: 2 shows the second stream, #0:3.
    EXPECT_EQ(w.Convert_SubtitleStreams->rowCount(), 4);
    EXPECT_EQ(w.Convert_SubtitleStreams->selectedText(), QStringLiteral("Stream #0:3(fra): Subtitle: ass"));

    // Picking a row also flips the radio pair, here from the external file back to the embedded
    // stream. Row 0 below is stored the same way and leaves the embedded flag on.
    w.Convert_SubtitleStreams->setSelectedRowIndex(3);
    EXPECT_EQ(s.StreamCopy, 3);
    EXPECT_FALSE(s.SoftUseExternalFile);
    EXPECT_TRUE(s.SoftCopyEmbededSubtitleStream);
    w.Convert_SubtitleStreams->setSelectedRowIndex(0);
    EXPECT_EQ(s.StreamCopy, 0);
    EXPECT_TRUE(s.SoftCopyEmbededSubtitleStream);

    // An external file: chosen in the Documents folder, shown, and the
    // file's button selected; the stream row stays.
    w.Convert_SubtitleStreams->setSelectedRowIndex(1);
    const QString file = dir.filePath(QStringLiteral("film.srt"));
    chosenFiles = {file};
    w.SetSoftSubtitleButton->click();
    EXPECT_EQ(chooserTitle, QStringLiteral("Select an .ass, .srt, .sub, .idx or .mks file."));
    // Fatal on null, because the next line dereferences the pointer.
    ASSERT_NE(s.ExternalSoftSubtitleFile, nullptr);
    EXPECT_EQ(s.ExternalSoftSubtitleFile->path(), file);
    // The record keeps the path with Qt's forward slashes; only the field shows the platform's
    // separators.
    EXPECT_EQ(w.Convert_SubtitleExternalFile->text(), QDir::toNativeSeparators(file));
    EXPECT_TRUE(s.SoftUseExternalFile);
    EXPECT_FALSE(s.SoftCopyEmbededSubtitleStream);
    EXPECT_EQ(s.StreamCopy, 1);
    // Cancelling changes nothing.
    chosenFiles = {};
    w.SetSoftSubtitleButton->click();
    EXPECT_EQ(s.ExternalSoftSubtitleFile->path(), file);

    // A VOB output takes ".sub" files only.
    item()->EncodeContainer = QStringLiteral("VOB");
    // The order matters: the two refused names come first, so film.srt must still be in the record
    // after each. The accepted x.SUB comes last and replaces it, its capitals showing that the
    // extension is matched without regard to case.
    for (const char* name : {"other.srt", "other.idx", "x.SUB"}) {
        SCOPED_TRACE(name);
        messages.clear();
        chosenFiles = {dir.filePath(QString::fromLatin1(name))};
        w.SetSoftSubtitleButton->click();
        // This comparison is case-sensitive, so a lower-case ".sub" added to the list would
        // wrongly be expected to be refused.
        const bool sub = QString::fromLatin1(name).endsWith(QLatin1String(".SUB"));
        EXPECT_EQ(messages,
                  sub ? QStringList()
                      : QStringList{QStringLiteral("FFmpeg does not support adding text based soft subtitles "
                                                   "for VOB containers.\n\nPlease use hardburn subtitles "
                                                   "instead.")});
        EXPECT_EQ(s.ExternalSoftSubtitleFile->name(), QString::fromLatin1(sub ? name : "film.srt"));
    }

    w.Convert_Subtitleitoffset->setText(QStringLiteral("1.5"));
    // The surrounding spaces must survive: the name is stored untrimmed.
    w.Convert_SubtitleMetaDataName->setText(QStringLiteral(" Director's cut "));
    w.Convert_SubtitleLanguage->setString(QStringLiteral("English [eng]"));
    w.Convert_SubtitleExternalCharsetEncoding->setString(QStringLiteral("CP1252"));
    w.Convert_SubtitleSetAsForced->click();
    EXPECT_EQ(s.SubtitleOffset, QStringLiteral("1.5"));
    EXPECT_EQ(s.StreamName, QStringLiteral(" Director's cut "));
    EXPECT_EQ(s.StreamLangauge, QStringLiteral("English [eng]"));
    EXPECT_EQ(s.ExternalSubtitleCharEncoding, QStringLiteral("CP1252"));
    EXPECT_TRUE(s.setasforced);
    EXPECT_FALSE(s.setasdefault);
}

TEST_F(SubtitlePagesTest, HardburnStoresItsChoices)
{
    addItem();
    item()->SubtitlesStreams = kThreeStreams;
    SubtitleObject& s = addSubtitle(QStringLiteral("Hard"));
    WindowSettings& w = WindowSettings::instance();
    ASSERT_TRUE(LoadHardburnSubtitleSettings(BatchItems.at(0), 0));
    // Unlike the soft page there is no extra row, so rows count from 0 and row 2, picked below, is
    // the third stream, #0:4.
    EXPECT_EQ(w.Convert_HardburningSubtitleStream->rowCount(), 3);

    w.Convert_HardburningUseEmbedded->click();
    EXPECT_TRUE(s.HardburningUseEmbededStream);
    EXPECT_FALSE(s.HardburningUseExternalFile);
    // A chosen file keeps the embedded stream the one burned.
    chosenFiles = {dir.filePath(QStringLiteral("signs.ass"))};
    w.SetHardburnSubtitleButton->click();
    EXPECT_EQ(chooserTitle, QStringLiteral("Select an .ass or .srt file."));
    EXPECT_EQ(s.ExternalHardburningSubtitleFile->name(), QStringLiteral("signs.ass"));
    EXPECT_TRUE(s.HardburningUseEmbededStream);
    w.Convert_HardburningUseExternalFile->click();
    EXPECT_FALSE(s.HardburningUseEmbededStream);
    EXPECT_TRUE(s.HardburningUseExternalFile);

    w.Convert_HardburningSubtitleStream->setSelectedRowIndex(2);
    w.Convert_HardburningFont->setString(QStringLiteral("Comic Sans MS"));
    w.Convert_HardburningFontSize->setString(QStringLiteral("20"));
    // Alignment is stored as the row's number, whereas the character set below is stored as the
    // row's text.
    w.Convert_HardburningAlignment->setSelectedRowIndex(9);
    w.Convert_SubtitleCharsetEncoding->setSelectedRowIndex(2);
    // A value beyond the range ends at the limit: 300 is stored as 255.
    w.Convert_HardburningTransparency->setValue(300);
    EXPECT_EQ(s.StreamHardBurnStreamID, 2);
    EXPECT_EQ(s.HardburnForceFont, QStringLiteral("Comic Sans MS"));
    EXPECT_EQ(s.HardburnForceSize, QStringLiteral("20"));
    EXPECT_EQ(s.HardburnForceAlignment, 9);
    EXPECT_EQ(s.CharsetEncoding, QStringLiteral("UTF-16"));
    EXPECT_EQ(s.HardburnForceTransparency, 255);
    EXPECT_TRUE(w.transpLabel->text().isEmpty());

    // The swatches: a colour picked is shown and stored; a cancelled picker
    // stores the colour the swatch shows.
    const auto release = [](ColorSwatch* swatch) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack
        // and the picker has been answered when the lambda returns.
        QApplication::sendEvent(swatch, &press);
        // For a release, the buttons argument is the state after the event, hence NoButton
        // although the left button caused it.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(swatch, &up);
    };
    chosenColor = QColor(0x12, 0x34, 0x56);
    release(w.Convert_HardburningFontColor);
    EXPECT_EQ(colorPrompt, QStringLiteral("Choose a Font color"));
    EXPECT_EQ(s.HardburnForceColor, Color(0x123456));
    EXPECT_EQ(w.Convert_HardburningFontColor->fillColor(), chosenColor);
    // An invalid colour stands for a cancelled picker.
    chosenColor = QColor();
    // Changed behind the page's back, so record and swatch differ. The cancel then overwrites
    // 0xABCDEF with the 0x000000 the swatch still shows.
    s.HardburnForceOutlineColor = Color(0xABCDEF);
    release(w.Convert_HardburningOutlineColor);
    EXPECT_EQ(colorPrompt, QStringLiteral("Choose Outline color"));
    EXPECT_EQ(s.HardburnForceOutlineColor, Color(0x000000));

    // While a loader fills the page nothing is stored.
    const SubtitleObject before = s;
    // Set and cleared by hand, so no ASSERT may stand in between: a failing one returns from the
    // test and leaves the flag on.
    LoadingSettings = true;
    w.Convert_HardburningForceStyle->click();
    w.Convert_HardburningFont->setSelectedRowIndex(3);
    // The new values differ from the stored ones, 7 against 255 and embedded against external
    // file, so a store that slipped through would show.
    w.Convert_HardburningTransparency->setValue(7);
    w.Convert_HardburningUseEmbedded->setValue(true);
    LoadingSettings = false;
    EXPECT_EQ(s.HardburnForceStyle, before.HardburnForceStyle);
    EXPECT_EQ(s.HardburnForceFont, before.HardburnForceFont);
    EXPECT_EQ(s.HardburnForceTransparency, before.HardburnForceTransparency);
    EXPECT_EQ(s.HardburningUseEmbededStream, before.HardburningUseEmbededStream);
}
