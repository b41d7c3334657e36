// LoadAdvancedSettings: what a record shows, what the load leaves in the
// record, the work the handlers do within the load, round trips of every
// slider, and a load that cannot be done.

#include "advanced_fixture.h"

#include "batch/batch_list.h"
#include "batch/flag_scope.h"
#include "controls/page_panel.h"
#include "ui/settings/advanced_loader.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"

#include <cmath>

using namespace kestrova;
using namespace kestrova::test;

namespace {

using P = WindowAdvancedSettings::Place;

// The item's advanced record replaced by a new one.
void giveNewRecord(const BatchItemPtr& item)
{
    item->EncodeAdvancedObject = {std::make_shared<AdvancedObject>()};
}

} // namespace

TEST_F(AdvancedWindowTest, ANewRecordShowsItsDefaultsAndKeepsThemAll)
{
    giveNewRecord(item);
    const auto before = snapshot(advanced());
    EXPECT_TRUE(LoadAdvancedSettings(BatchItems.at(0)));
    EXPECT_FALSE(LoadingSettings);
    WindowAdvancedSettings& w = WindowAdvancedSettings::instance();

    // Sliders that cannot show the record's number show their nearest end.
    EXPECT_EQ(w.Convert_AdvancedQmin->value(), 1);
    EXPECT_EQ(w.Convert_AdvancedQmax->value(), 1);
    EXPECT_EQ(w.VideoVP8CPUUsed->valueText(), QStringLiteral("1"));
    EXPECT_EQ(w.AV1Panel->Convert_AV1Encoder->selectedText(), QStringLiteral("SVT-AV1"));
    EXPECT_EQ(w.AV1Panel->Convert_AVHieLevel->selectedText(), QStringLiteral("4 Level"));
    EXPECT_EQ(w.AV1Panel->Convert_AV1_denoiselevel->valueText(), QStringLiteral("1"));
    EXPECT_EQ(w.X265Panel->VideoX265MasterLMin->text(), QStringLiteral("0.0001"));
    EXPECT_EQ(w.X265Panel->VideoX265MasterRX->text(), QStringLiteral("0.68"));
    EXPECT_EQ(w.X265Panel->VideoX265MaxFALLvalue->text(), QStringLiteral("400"));
    EXPECT_EQ(w.X265Panel->Videox265badapt->selectedText(), QStringLiteral("Full (Trellis)"));
    EXPECT_EQ(w.Convert_AdvancedThreadSlides->selectedText(), QStringLiteral("Disable"));
    EXPECT_EQ(w.Convert_AdvancedGOPAutoMultiplier->selectedText(), QStringLiteral("x2"));
    EXPECT_TRUE(w.Convert_AudioMP3Bitreserovir->value());
    EXPECT_EQ(w.Convert_AudioOpusLib->selectedText(), QStringLiteral("LibOpus encoder"));
    EXPECT_EQ(w.Convert_SegmentTime->text(), QStringLiteral("5"));
    EXPECT_TRUE(w.VideoNoHW->value());
    EXPECT_EQ(w.VideoHWAsyncDepth->selectedText(), QStringLiteral("4 (Default)"));
    EXPECT_EQ(w.Convert_GIFLoops->text(), QStringLiteral("Indefinitely"));
    EXPECT_EQ(w.Convert_GIFLoopDelay->text(), QStringLiteral("No delay"));
    // The switches' handlers ran within the load.
    EXPECT_FALSE(w.X265Panel->VideoX265MasterRX->isEnabled());
    EXPECT_EQ(w.Convert_AdvancedQDiff->SliderName(), QStringLiteral("Off"));

    // Showing the item changed none of its fields: the empty GIF texts
    // show what they write.
    EXPECT_EQ(changedFields(before, snapshot(advanced())), QStringList());
}

TEST_F(AdvancedWindowTest, EveryValueControlIsLoadedOnceAndEverySliderReturnsWhatItStored)
{
    // The steps name every control that shows a field, each once.
    WindowAdvancedSettings& w = loaded();
    QSet<QString> loadedOnce;
    for (const AdvancedLoadStep& step : advancedLoadSteps()) {
        const QString key = QString::number(step.place) + QLatin1Char('.') + step.control;
        EXPECT_FALSE(loadedOnce.contains(key)) << key.toStdString();
        loadedOnce.insert(key);
    }
    const auto bound = [&](auto& owner, P place) {
        int fields = 0;
        for (const auto& row : std::remove_reference_t<decltype(owner)>::controlTable()) {
            if (row.field.index() == 0)
                continue;
            ++fields;
            EXPECT_TRUE(
                loadedOnce.contains(QString::number(int(place)) + QLatin1Char('.') + QString::fromLatin1(row.name)))
                << row.name;
        }
        return fields;
    };
    const int fields = bound(w, P::Window) + bound(*w.X264Panel, P::X264Panel) + bound(*w.X265Panel, P::X265Panel)
        + bound(*w.AV1Panel, P::AV1Panel);
    // ... and "no hardware encoder", which has no field of its own.
    EXPECT_EQ(int(loadedOnce.size()), fields + 1);
    EXPECT_TRUE(loadedOnce.contains(QStringLiteral("0.VideoNoHW")));

    // Each slider: a value set by hand, stored, and loaded again shows the
    // same value (every value of the hundredths sliders and of the centred
    // one, both ends and the middle of the others).
    std::vector<HudSliderBase*> sliders;
    for (QWidget* owner : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.X264Panel),
                           static_cast<QWidget*>(w.X265Panel), static_cast<QWidget*>(w.AV1Panel)})
        for (HudSliderBase* slider : owner->findChildren<HudSliderBase*>(Qt::FindDirectChildrenOnly))
            sliders.push_back(slider);
    for (QWidget* page : w.AdvancedPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        for (HudSliderBase* slider : page->findChildren<HudSliderBase*>(Qt::FindDirectChildrenOnly))
            sliders.push_back(slider);
    EXPECT_EQ(sliders.size(), size_t(25 + 4 + 4 + 9));
    for (HudSliderBase* slider : sliders) {
        SCOPED_TRACE(slider->objectName().toStdString());
        const bool every = slider->Maximum() - slider->Minimum() <= 100;
        std::vector<qint64> values{slider->Minimum(), slider->Maximum(), (slider->Minimum() + slider->Maximum()) / 2};
        if (every)
            for (qint64 v = slider->Minimum(); v <= slider->Maximum(); ++v)
                values.push_back(v);
        for (qint64 v : values) {
            slider->setValue(v);
            slider->setValue(slider->Minimum() == v ? slider->Maximum() : slider->Minimum());
            slider->setValue(v);
            ASSERT_TRUE(LoadAdvancedSettings(BatchItems.at(0)));
            ASSERT_EQ(slider->value(), v);
        }
    }
    // 0.29 (as a preset holds it) shows 29, not 28.
    advanced().EncodeOption_PsyTrellis = 0.29;
    advanced().EncodeOption_QBlur = 0.57;
    ASSERT_TRUE(LoadAdvancedSettings(BatchItems.at(0)));
    EXPECT_EQ(w.Convert_AdvancedPsyTrellis->value(), 29);
    EXPECT_EQ(w.Convert_AdvancedQBlur->value(), 57);
    // A number that is none shows the slider's minimum.
    advanced().EncodeOption_KeepQuantizerBetween = std::nan("");
    advanced().EncodeOption_QDiff = std::nan("");
    ASSERT_TRUE(LoadAdvancedSettings(BatchItems.at(0)));
    EXPECT_EQ(w.Convert_AdvancedKeepQuantizerBetween->value(), 0);
    EXPECT_EQ(w.Convert_AdvancedQDiff->value(), 0);
    EXPECT_TRUE(std::isnan(advanced().EncodeOption_QDiff));
}

TEST_F(AdvancedWindowTest, TheLoadKeepsTheEffectsOfTheHandlersThatRunWithinIt)
{
    AdvancedObject& a = advanced();
    a.EncodeOption_MpegTSPMTStart = QStringLiteral("8000");
    a.EncodeOption_MpegTSStart_pid = QStringLiteral("4000");
    a.EncodeOption_ProresProfile = 5;
    a.EncodeOption_ProresEncoder = 2;
    a.EncodeOption_ProresVendor = QString();
    a.EncodeOption_TimecodeType = 2;
    a.EncodeOption_TimeCodeStart = QStringLiteral("01:00:00;00");
    a.EncodeOption_GOPAutoSet = true;
    a.EncodeOption_HWEncodingQuickIntel = true;
    a.EncodeOption_HWAsyncDepth = 7;
    a.EncodeOption_SegmentTime = QString();
    a.EncodeOption_SegmentsUse = true;
    const auto before = snapshot(a);
    WindowAdvancedSettings& w = loaded();

    EXPECT_EQ(w.VideoMpegTSPMTStart->text(), QStringLiteral("-"));
    EXPECT_EQ(w.VideoMpegTSStart_pid->text(), QStringLiteral("4000"));
    EXPECT_EQ(w.VideoProresEncoder->selectedText(), QStringLiteral("Prores_Orvisk"));
    EXPECT_EQ(w.VideoProresVendor->text(), QStringLiteral("-"));
    EXPECT_EQ(w.VideoTimecodeType->selectedRowIndex(), 2);
    EXPECT_EQ(w.VideoTimeCodeStart->text(), QStringLiteral("01:00:00;00"));
    EXPECT_FALSE(w.VideoGOPSize->isEnabled());
    EXPECT_FALSE(w.GOPSizeLabel->isEnabled());
    EXPECT_TRUE(w.Convert_AdvancedGOPAutoMultiplier->isEnabled());
    EXPECT_TRUE(w.VideoHWIntelQEncoding->value());
    EXPECT_TRUE(w.VideoHWQSVPreset->isEnabled());
    EXPECT_FALSE(w.VideoHWTier->isEnabled());
    EXPECT_EQ(w.VideoHWAsyncDepth->selectedRowIndex(), 7);
    EXPECT_EQ(w.Convert_SegmentTime->text(), QStringLiteral("2"));
    // The empty segment length shows ffmpeg's 2 s, which it writes; the
    // load wrote nothing.
    EXPECT_EQ(changedFields(before, snapshot(a)), QStringList());
    EXPECT_EQ(a.EncodeOption_SegmentTime, QString());

    // A second item without a hardware encoder brings "no hardware" back;
    // the group of the first stays as its handler left it.
    BatchItemPtr second = makeBuiltinMovPresetItem();
    BatchItems.append(second);
    ASSERT_TRUE(LoadAdvancedSettings(BatchItems.at(1)));
    EXPECT_TRUE(w.VideoNoHW->value());
    EXPECT_FALSE(w.VideoHWQSVPreset->isEnabled());
    EXPECT_EQ(w.targetItem(), second);
}

TEST_F(AdvancedWindowTest, ADashItemLoadsWithTheGopPageSetAndConstantQualityOff)
{
    advanced().EncodeOption_CreateDash = true;
    advanced().EncodeOption_GOPSize = QStringLiteral("Auto");
    advanced().EncodeOption_GOPAutoSet = true;
    video().CRF = 23;
    WindowAdvancedSettings& w = loaded();
    EXPECT_EQ(w.VideoGOPSize->text(), QStringLiteral("150"));
    EXPECT_EQ(w.VideoKeyintMin->value(), 150);
    EXPECT_FALSE(w.Convert_AdvancedGOPAutoSet->value());
    EXPECT_TRUE(w.VideoDashManifestFile->isEnabled());
    EXPECT_EQ(w.Convert_DashListbox->rowCount(), 4);
    EXPECT_EQ(advanced().EncodeOption_GOPSize, QStringLiteral("Auto"));
    EXPECT_TRUE(advanced().EncodeOption_GOPAutoSet);
    EXPECT_EQ(video().CRF, -1);
}

TEST_F(AdvancedWindowTest, ColoursFromTheSourceReplaceTheLoadedRows)
{
    item->VideoColorRange = QStringLiteral("Limited");
    item->VideoMatrixCoefficients = QStringLiteral("BT.709");
    item->VideoColorPrimaries = QStringLiteral("BT.709");
    item->VideoTransferCharacteristics = QStringLiteral("PQ");
    advanced().EncodeOption_ColorUseSource = true;
    advanced().EncodeOption_ColorRange = 2;
    WindowAdvancedSettings& w = loaded();
    EXPECT_EQ(w.VideoColorRange->selectedText(), QStringLiteral("MPEG (16-235)"));
    EXPECT_EQ(w.VideoColorTransfert->selectedText(), QStringLiteral("SMPTE ST 2084"));
    EXPECT_EQ(advanced().EncodeOption_ColorRange, 1);
    EXPECT_EQ(advanced().EncodeOption_ColorSpace, 2);
    EXPECT_EQ(advanced().EncodeOption_ColorPrimaries, 1);
    EXPECT_EQ(advanced().EncodeOption_ColorTransfert, 14);
}

TEST_F(AdvancedWindowTest, ALoadThatCannotBeDoneChangesNothingAndLowersTheFlag)
{
    WindowAdvancedSettings& w = loaded();
    w.VideoTimeScale->setText(QStringLiteral("typed"));
    // No item, and an item taken out of the list (with its advanced record).
    const BatchItemPtr removed = makeBuiltinMovPresetItem();
    BatchItems.append(removed);
    BatchItems.removeAt(BatchItems.indexOf(removed));
    ASSERT_TRUE(removed->advanced());
    for (const BatchItemPtr& gone : {BatchItemPtr(), removed}) {
        LoadingSettings = true;
        EXPECT_FALSE(LoadAdvancedSettings(gone));
        EXPECT_FALSE(LoadingSettings);
        EXPECT_EQ(w.VideoTimeScale->text(), QStringLiteral("typed"));
    }
    item->EncodeAdvancedObject.clear();
    EXPECT_FALSE(LoadAdvancedSettings(BatchItems.at(0)));
    EXPECT_FALSE(LoadingSettings);
    // Before any window exists, a failed load makes none.
    delete WindowAdvancedSettings::existing();
    EXPECT_FALSE(LoadAdvancedSettings(removed));
    EXPECT_FALSE(WindowAdvancedSettings::existing());
}
