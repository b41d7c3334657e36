// The video filter window: its construction from the page tables, the
// store of every control into the record being edited, the controls that
// keep their page in step, the pickers and the window's own events.

#include "controls/screen_keeper.h"
#include "records/metadata_record.h"
#include "ui/settings/settings_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "controls/gui_helpers.h"
#include "controls/slider_hud.h"
#include "prefs/window_places.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/window_audio_filters.h"

#include <QKeyEvent>
#include <QSet>
#include <QStandardPaths>

#include <map>
#include <set>
#include <tuple>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The record's value that a table line stores into, as text.
QString storedValue(const FilterObject& record, const MetadataObject& metadata, const FilterTarget& target)
{
    return std::visit(
        [&](auto field) -> QString {
            using F = decltype(field);
            if constexpr (std::is_same_v<F, std::monostate>) {
                return {};
            } else {
                using Owner = std::conditional_t<
                    std::is_same_v<F, QString MetadataObject::*> || std::is_same_v<F, bool MetadataObject::*>,
                    MetadataObject, FilterObject>;
                const auto& value = [&]() -> const auto&
                {
                    if constexpr (std::is_same_v<Owner, MetadataObject>)
                        return metadata.*field;
                    else
                        return record.*field;
                }
                ();
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, QString>)
                    return QLatin1Char('"') + value + QLatin1Char('"');
                else if constexpr (std::is_same_v<V, Color>)
                    return QString::number(value.red()) + QLatin1Char(',') + QString::number(value.green())
                        + QLatin1Char(',') + QString::number(value.blue());
                else if constexpr (std::is_same_v<V, File>)
                    return value ? value->path() : QString();
                else
                    return QString::number(value);
            }
        },
        target.field);
}

// Changes a control as a user would, to a value other than the one it
// holds.
void changeControl(WindowFilters& w, const FilterControlRow& row, QColor& chosenColor)
{
    QWidget* widget = w.findChild<QWidget*>(QString::fromLatin1(row.name));
    ASSERT_NE(widget, nullptr) << row.name;
    if (auto* popup = qobject_cast<PopupMenu*>(widget)) {
        ASSERT_GE(popup->rowCount(), 2) << row.name;
        popup->setSelectedRowIndex((popup->selectedRowIndex() + 1) % popup->rowCount());
    } else if (auto* combo = qobject_cast<ComboBox*>(widget)) {
        combo->setText(combo->text() == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7"));
    } else if (auto* box = qobject_cast<CheckBox*>(widget)) {
        box->setValue(!box->value());
    } else if (auto* field = qobject_cast<TextField*>(widget)) {
        field->setText(field->text() == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7"));
    } else if (auto* slider = qobject_cast<HudSliderBase*>(widget)) {
        slider->setValue(slider->value() == slider->Minimum() ? slider->Minimum() + 1 : slider->Minimum());
    } else if (auto* swatch = qobject_cast<ColorSwatch*>(widget)) {
        chosenColor = swatch->fillColor() == QColor(10, 20, 30) ? QColor(40, 50, 60) : QColor(10, 20, 30);
        emit swatch->mouseUp(1, 1);
    } else {
        FAIL() << row.name << " is no control with a value";
    }
}

struct FilterWindowTest : SettingsFixture {
    // An item holding one filter record, loaded into the window.
    std::shared_ptr<FilterObject> loadEntry(const QString& type = QStringLiteral("Sentinel"))
    {
        BatchItemPtr it = addItem();
        auto entry = std::make_shared<FilterObject>();
        entry->filterType = type;
        it->EncodeFilterObjects.push_back(entry);
        EXPECT_TRUE(LoadFilterSettings(it, 0));
        return entry;
    }
    WindowFilters& window() { return WindowFilters::instance(); }
};

} // namespace

TEST_F(FilterWindowTest, TheFirstUseMakesOneHiddenWindowOfEveryControl)
{
    BatchItemPtr it = addItem();
    auto sentinel = std::make_shared<FilterObject>();
    sentinel->filterType = QStringLiteral("Sentinel");
    sentinel->CropModulus = 8;
    it->EncodeFilterObjects.push_back(sentinel);
    const FilterObject before = *sentinel;

    WindowFilters& w = window();
    EXPECT_EQ(&w, &WindowFilters::instance());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(480, 750));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Filters"));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(w.PagePanelFilters->pageCount(), 88);

    // Every control of the tables, found by its name, of its kind.
    std::map<ControlKind, int> kinds;
    QSet<QString> names;
    for (const FilterPageTable& table : filterFormPages()) {
        for (const FilterControlRow& row : table.rows) {
            ++kinds[row.kind];
            names << QString::fromLatin1(row.name);
            QWidget* control = w.findChild<QWidget*>(QString::fromLatin1(row.name));
            ASSERT_NE(control, nullptr) << row.name;
            EXPECT_EQ(control->parentWidget(), w.PagePanelFilters->page(table.page)) << row.name;
        }
    }
    EXPECT_EQ(names.size(), 680);
    const std::map<ControlKind, int> expected = {
        {ControlKind::Label, 300},          {ControlKind::PopupMenuAdv, 120}, {ControlKind::SliderHUD, 112},
        {ControlKind::SliderHUDCenter, 16}, {ControlKind::TextField, 48},     {ControlKind::CheckBox, 48},
        {ControlKind::ComboBox, 12},        {ControlKind::Separator, 10},     {ControlKind::PushButton, 6},
        {ControlKind::Rectangle, 4},        {ControlKind::PopupMenu, 3},      {ControlKind::Canvas, 1},
    };
    EXPECT_EQ(kinds, expected);

    // Each handler hooked once.
    const QStringList hooks = w.hookedHandlers();
    EXPECT_EQ(hooks.size(), 386);
    EXPECT_EQ(QSet<QString>(hooks.begin(), hooks.end()).size(), hooks.size());
    EXPECT_TRUE(hooks.contains(QStringLiteral("Convert_FilterDrawTextSize_KeyUp")));
    EXPECT_TRUE(hooks.contains(QStringLiteral("Convert_FilterDrawTextColor_MouseUp")));
    EXPECT_TRUE(hooks.contains(QStringLiteral("NnediWeightsFileButton_Action")));

    // Neither the construction nor a load wrote into the record.
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), 0));
    EXPECT_EQ(sentinel->CropModulus, 8);
    EXPECT_EQ(w.Convert_FilterCropModulus->selectedText(), QStringLiteral("8"));
    EXPECT_EQ(sentinel->filterType, before.filterType);
    EXPECT_EQ(sentinel->DeflickerSize, before.DeflickerSize);
    EXPECT_EQ(sentinel->ColorBalanceRS, before.ColorBalanceRS);
    EXPECT_EQ(sentinel->FormatPixelFormat, before.FormatPixelFormat);
}

TEST_F(FilterWindowTest, EscapeHidesTheWindowAndKeepsItsPlace)
{
    WindowFilters& w = window();
    w.show();
    w.move(120, 140);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(windowPlaces().FiltersWindowLeft, w.x());
    EXPECT_EQ(windowPlaces().FiltersWindowTop, w.y());

    // A close the program asks for is let through, the window kept.
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(WindowFilters::existing(), &w);
}

TEST_F(FilterWindowTest, EveryControlStoresWithTheFlagDownOnly)
{
    std::shared_ptr<FilterObject> entry = loadEntry();
    BatchItemPtr it = item();
    it->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    WindowFilters& w = window();
    int checked = 0;
    for (const FilterPageTable& table : filterFormPages()) {
        for (const FilterControlRow& row : table.rows) {
            if (!row.store.isSet() || !row.hooked())
                continue;
            SCOPED_TRACE(row.name);
            const QString before = storedValue(*entry, *it->metadata(), row.store);
            {
                const LoadingSettingsScope loading;
                changeControl(w, row, chosenColor);
                EXPECT_EQ(storedValue(*entry, *it->metadata(), row.store), before);
                // Back to what the record holds.
                w.showRecord(*entry);
                LoadMetadataSettings(BatchItems.at(0));
            }
            changeControl(w, row, chosenColor);
            EXPECT_NE(storedValue(*entry, *it->metadata(), row.store), before);
            ++checked;
        }
    }
    EXPECT_GT(checked, 350);
}

TEST_F(FilterWindowTest, StoredFormsOfTheControls)
{
    std::shared_ptr<FilterObject> entry = loadEntry();
    WindowFilters& w = window();

    // The modulus is stored as its number, the edges as whole numbers.
    w.Convert_FilterCropModulus->setSelectedRowIndex(4);
    EXPECT_EQ(entry->CropModulus, 16);
    w.Convert_FilterAutoCropTypes->setSelectedRowIndex(4);
    const std::pair<const char*, qint64> edges[] = {
        {"12.9", 12}, {"-3.7", -3}, {"abc", 0}, {"99999999999999999999", 9223372036854775807}};
    for (const auto& [text, stored] : edges) {
        w.Convert_FilterCropLeft->setText(QString::fromLatin1(text));
        EXPECT_EQ(entry->CropLeft, stored) << text;
    }

    w.Convert_FilterTInterlacedMode->setString(QStringLiteral("Interlacex2"));
    EXPECT_EQ(entry->TInterlacedMode, 6);
    // Modes 1 and 2 of the filter drop the even and the odd frames.
    w.Convert_FilterTInterlacedMode->setString(QStringLiteral("Drop Even"));
    EXPECT_EQ(entry->TInterlacedMode, 1);
    w.Convert_FilterTInterlacedMode->setString(QStringLiteral("Drop Odd"));
    EXPECT_EQ(entry->TInterlacedMode, 2);

    // Slider ranges that ffmpeg accepts as they are written.
    const struct {
        HudSliderBase* slider;
        qint64 minimum, maximum;
    } ranges[] = {
        {w.Convert_FilterDecimateCycle, 2, 25},    {w.Convert_FilterVidStabStepsize, 1, 32},
        {w.Convert_FilterelbgLength, 1, 1000},     {w.Convert_Filterelbgsteps, 1, 20},
        {w.Convert_FilterNLmeansDenoising, 4, 30},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(r.slider->Minimum(), r.minimum) << r.slider->objectName().toStdString();
        EXPECT_EQ(r.slider->Maximum(), r.maximum) << r.slider->objectName().toStdString();
    }
    w.Convert_FilterFormat->setSelectedRowIndex(5);
    EXPECT_EQ(entry->FormatPixelFormat, QStringLiteral("YUV440p "));
    w.Convert_FilterColorBalanceRS->setValue(0);
    EXPECT_EQ(entry->ColorBalanceRS, -100);
    w.Convert_FilterColorBalanceRS->setValue(200);
    EXPECT_EQ(entry->ColorBalanceRS, 100);

    // The divided sliders show their parts from their first change on,
    // a load included.
    entry->deblockAlphaThreshold = 98;
    entry->TonemapDesaturation = 200;
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), 0));
    EXPECT_EQ(w.Convert_FilterdeBlockAlphaThreshold->valueText(), QStringLiteral("0.098"));
    EXPECT_EQ(w.Convert_FilterToneMapDesaturation->valueText(), QStringLiteral("2"));
    EXPECT_EQ(entry->deblockAlphaThreshold, 98);

    // A loaded colour balance of 0 puts the slider in the middle.
    EXPECT_EQ(w.Convert_FilterColorBalanceGM->value(), 100);

    // Combo boxes: a fade length is a number, an angle a whole number.
    w.Convert_FilterFadeIn->setText(QStringLiteral("2.75"));
    EXPECT_DOUBLE_EQ(entry->FadeIn, 2.75);
    w.Convert_FilterRotateAngle->setText(QStringLiteral("-30.7"));
    EXPECT_EQ(entry->RotateAngle, -30);

    // A row is stored as it stands (the steps' tenth row is "15"); a key
    // released in a combo box stores its text again, whatever the key.
    w.Convert_FilterFramestepStep->setSelectedRowIndex(9);
    EXPECT_EQ(entry->FramestepStep, QStringLiteral("15"));
    {
        const LoadingSettingsScope loading;
        w.Convert_FilterFramestepStep->setText(QStringLiteral("7"));
    }
    EXPECT_EQ(entry->FramestepStep, QStringLiteral("15"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(w.Convert_FilterFramestepStep->lineEdit(), &release);
    EXPECT_EQ(entry->FramestepStep, QStringLiteral("7"));
    w.Convert_FilterDrawTextSize->setSelectedRowIndex(3);
    EXPECT_EQ(entry->DrawTextSize, QStringLiteral("10"));
}

TEST_F(FilterWindowTest, AChangeAfterTheRecordLeftStoresNothing)
{
    std::shared_ptr<FilterObject> entry = loadEntry();
    WindowFilters& w = window();
    BatchItemPtr first = item();

    // Another item selected.
    BatchItemPtr other = addItem(QStringLiteral("other.mov"));
    w.Convert_FilterKerndeintmap->setValue(true);
    EXPECT_FALSE(entry->Kerndeintmap);

    // The record removed from its chain.
    batchListView().SelectedBatchIndex = BatchItems.indexOf(first);
    first->EncodeFilterObjects.clear();
    EXPECT_NO_THROW(w.Convert_FilterKerndeintmap->setValue(false));
    EXPECT_NO_THROW(w.Convert_FilterScalePreset->setSelectedRowIndex(3));
    EXPECT_EQ(entry->ScalePreset, 0);

    // No item at all.
    BatchItems.clear();
    batchListView().SelectedBatchIndex = -1;
    EXPECT_NO_THROW(w.Convert_FilterCropModulus->setSelectedRowIndex(1));
    EXPECT_NO_THROW(w.FramePackClearButton->click());
}

TEST_F(FilterWindowTest, TheMetadataPageStoresIntoTheFirstMetadataRecord)
{
    loadEntry();
    BatchItemPtr it = item();
    auto first = std::make_shared<MetadataObject>();
    auto second = std::make_shared<MetadataObject>();
    it->EncodeMetadataObjects = {first, second};
    window().Convert_MetadataTitle->setText(QStringLiteral(" x "));
    EXPECT_EQ(first->Title, QStringLiteral(" x "));
    EXPECT_TRUE(second->Title.isEmpty());
}

TEST_F(FilterWindowTest, DependentControlsFollowAlsoWhileLoading)
{
    std::shared_ptr<FilterObject> entry = loadEntry();
    WindowFilters& w = window();
    item()->VideoResolution = QStringLiteral("320X240");

    // "Manual" unlocks the edge fields.
    EXPECT_FALSE(w.Convert_FilterCropTop->isEnabled());
    w.Convert_FilterAutoCropTypes->setSelectedRowIndex(4);
    EXPECT_TRUE(w.Convert_FilterCropTop->isEnabled());
    entry->CropMode = 0;
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), 0));
    EXPECT_FALSE(w.Convert_FilterCropLeft->isEnabled());

    // The padding modes exclude each other.
    w.Convert_FilterAutoPad169->setValue(true);
    EXPECT_FALSE(w.Convert_FilterAutoPad43->isEnabled());
    EXPECT_FALSE(w.Convert_FilterCustomPadding->isEnabled());
    w.Convert_FilterAutoPad169->setValue(false);
    EXPECT_TRUE(w.Convert_FilterAutoPad43->isEnabled());

    // Scale: the presets fill the size fields, whose handlers store them.
    w.Convert_FilterScalePreset->setString(QStringLiteral("1920x1080 (HD1080)"));
    EXPECT_EQ(w.Convert_FilterScaleWidth->text(), QStringLiteral("1920"));
    EXPECT_EQ(w.Convert_FilterScaleHeight->text(), QStringLiteral("1080"));
    EXPECT_EQ(entry->ScalePreset, 22);
    EXPECT_EQ(entry->ScaleHeight, 1080);
    w.Convert_FilterScaleKeepAspectRatio->setValue(true);
    EXPECT_EQ(w.Convert_FilterScaleHeight->text(), QStringLiteral("-1"));
    EXPECT_EQ(entry->ScaleHeight, -1);
    w.Convert_FilterScalePreset->setString(QStringLiteral("Original"));
    EXPECT_EQ(w.Convert_FilterScaleWidth->text(), QStringLiteral("320"));
    EXPECT_EQ(w.Convert_FilterScaleHeight->text(), QStringLiteral("240"));

    // A reload shows the stored sizes, not the preset's.
    entry->ScalePreset = 17;
    entry->ScaleWidth = 1000;
    entry->ScaleHeight = 562;
    entry->ScaleKeepAspectRatio = false;
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), 0));
    EXPECT_EQ(w.Convert_FilterScalePreset->selectedText(), QStringLiteral("1280x720 (HD720)"));
    EXPECT_EQ(w.Convert_FilterScaleWidth->text(), QStringLiteral("1000"));
    EXPECT_EQ(w.Convert_FilterScaleHeight->text(), QStringLiteral("562"));
    EXPECT_EQ(entry->ScaleWidth, 1000);

    // The timecode type writes its start time.
    w.Convert_FilterRenderTimecodeType->setString(QStringLiteral("30fps drop frame"));
    EXPECT_EQ(w.Convert_FilterRenderTimeCodeStart->text(), QStringLiteral("09:57:00;00"));
    EXPECT_EQ(entry->RenderTimeCodeStart, QStringLiteral("09:57:00;00"));

    // Set-text: only "Custom" takes typed text; a load leaves the field.
    w.Convert_FilterDrawTextSetText->setString(QStringLiteral("Frame number"));
    EXPECT_FALSE(w.Convert_FilterDrawTextText->isEnabled());
    EXPECT_EQ(entry->DrawTextsetText, 3);
    w.Convert_FilterDrawTextSetText->setSelectedRowIndex(0);
    EXPECT_TRUE(w.Convert_FilterDrawTextText->isEnabled());

    // Motion interpolation: the search settings for motion compensation
    // only, also when loaded.
    entry->minterpolatemimode = 2;
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), 0));
    EXPECT_TRUE(w.Convert_FilterMInterpolatembsize->isEnabled());
    EXPECT_FALSE(w.Convert_FilterMInterpolatevsmbc->isEnabled());
    w.Convert_FilterMInterpolateMiMode->setSelectedRowIndex(1);
    EXPECT_FALSE(w.Convert_FilterMInterpolatembsize->isEnabled());
    EXPECT_EQ(entry->minterpolatemimode, 1);

    // Colour space: a standard locks the single properties of its side.
    w.Convert_FilterColorSpaceOutAll->setSelectedRowIndex(5);
    EXPECT_FALSE(w.Convert_FilterColorSpaceOutputFormat->isEnabled());
    EXPECT_TRUE(w.Convert_FilterColorSpaceInRange->isEnabled());
    EXPECT_EQ(entry->ColorSpaceOutAll, 5);
    w.Convert_FilterColorSpaceOutAll->setSelectedRowIndex(0);
    EXPECT_TRUE(w.Convert_FilterColorspaceOuputColorSpace->isEnabled());
}

// The sliders offer only what Start takes: the (Un)Sharpen matrix sizes
// step through the odd numbers, a side made longer shortens the other so
// that the two add up to 26 at most; the Detelecine start frame reaches the
// last field of its pattern; the user moves them with the keys.
TEST_F(FilterWindowTest, SlidersOfferOnlyWhatStartTakes)
{
    std::shared_ptr<FilterObject> entry = loadEntry(QStringLiteral("(Un)Sharpen"));
    WindowFilters& w = window();
    for (const auto& [x, y, stored] :
         {std::tuple{w.Convert_FilterUnsharpenlumamsizex, w.Convert_FilterUnsharpenlumamsizey,
                     std::pair{&FilterObject::Unsharpenlumamsizex, &FilterObject::Unsharpenlumamsizey}},
          std::tuple{w.Convert_FilterUnsharpenChromamsizey, w.Convert_FilterUnsharpenChromamsizex,
                     std::pair{&FilterObject::UnsharpenChromamsizey, &FilterObject::UnsharpenChromamsizex}}}) {
        SCOPED_TRACE(x->objectName().toStdString());
        x->setValue(3);
        y->setValue(9);
        x->setFocus();
        std::set<qint64> seen;
        for (int i = 0; i < 12; ++i) {
            typeKey(x, Qt::Key_Right);
            const qint64 side = (*entry).*stored.first;
            const qint64 other = (*entry).*stored.second;
            seen.insert(side);
            EXPECT_EQ(side % 2, 1) << side;
            EXPECT_EQ(other % 2, 1) << other;
            EXPECT_LE(side + other, 26) << side << " " << other;
            EXPECT_EQ(y->value(), other);
        }
        EXPECT_EQ(seen, (std::set<qint64>{5, 7, 9, 11, 13, 15, 17, 19, 21, 23}));
        EXPECT_EQ((*entry).*stored.second, 3);
    }

    entry = loadEntry(QStringLiteral("Detelecine"));
    SliderHUD* start = w.Convert_FilterDetelecineStartField;
    w.Convert_FilterDetelecinePattern->setText(QStringLiteral("23"));
    EXPECT_EQ(entry->DeTelecinePatern, QStringLiteral("23"));
    start->setFocus();
    typeKey(start, Qt::Key_End);
    EXPECT_EQ(entry->DeTelecineStartFrame, 4); // the fifth of its five fields
    w.Convert_FilterDetelecinePattern->setText(QStringLiteral("2332"));
    typeKey(start, Qt::Key_End);
    EXPECT_EQ(entry->DeTelecineStartFrame, 9);
    // A shorter pattern brings the start frame into it.
    w.Convert_FilterDetelecinePattern->setText(QStringLiteral("23"));
    EXPECT_EQ(start->value(), 4);
    EXPECT_EQ(entry->DeTelecineStartFrame, 4);
    // A stored record loads with its pattern's range.
    entry->DeTelecinePatern = QStringLiteral("33");
    entry->DeTelecineStartFrame = 5;
    ASSERT_TRUE(LoadFilterSettings(item(), 0));
    EXPECT_EQ(start->Maximum(), 5);
    EXPECT_EQ(start->value(), 5);
}

TEST_F(FilterWindowTest, PickersStoreWhatTheyChooseAndACancelKeepsTheColour)
{
    std::shared_ptr<FilterObject> entry = loadEntry();
    WindowFilters& w = window();

    const struct {
        ColorSwatch* swatch;
        Color FilterObject::*stored;
        const char* prompt;
    } swatches[] = {
        {w.Convert_FiltertpaddingColor, &FilterObject::PadBorderColor, "Choose a color"},
        {w.Convert_FilterDrawTextColor, &FilterObject::DrawTextColor, "Choose a Font color"},
        {w.Convert_FilterDrawTextShadowColor, &FilterObject::DrawTextShadowColor, "Choose a Font color"},
        {w.Convert_FilterDrawTextBoxColor, &FilterObject::DrawTextBoxColor, "Choose a Font color"},
    };
    for (const auto& s : swatches) {
        SCOPED_TRACE(s.prompt);
        chosenColor = QColor(200, 100, 50);
        emit s.swatch->mouseUp(2, 2);
        EXPECT_EQ(colorPrompt, QString::fromLatin1(s.prompt));
        EXPECT_EQ((*entry).*s.stored, Color::fromRgb(200, 100, 50));
        // Cancelled: the colour stays, and is stored again.
        (*entry).*s.stored = Color::fromRgb(1, 1, 1);
        chosenColor = QColor();
        emit s.swatch->mouseUp(2, 2);
        EXPECT_EQ(s.swatch->fillColor(), QColor(200, 100, 50));
        EXPECT_EQ((*entry).*s.stored, Color::fromRgb(200, 100, 50));
    }

    // The overlay file: its name shown, the file stored.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    chosenFiles = {dir.filePath(QStringLiteral("Logo Big.PNG"))};
    w.OverlayFileButton->click();
    EXPECT_EQ(chooserTitle, QStringLiteral("Select an image or movie file."));
    EXPECT_EQ(chooserFolder, documents);
    ASSERT_TRUE(entry->WatermarkFile);
    EXPECT_EQ(entry->WatermarkFile->path(), dir.filePath(QStringLiteral("Logo Big.PNG")));
    EXPECT_EQ(entry->WatermarkFileDisplay, QStringLiteral("Logo Big.PNG"));
    EXPECT_EQ(w.Convert_FilterWatermarkFileDisplay->text(), QStringLiteral("Logo Big.PNG"));
    // A cancelled dialog changes nothing.
    chosenFiles.clear();
    w.OverlayFileButton->click();
    EXPECT_EQ(entry->WatermarkFileDisplay, QStringLiteral("Logo Big.PNG"));

    // Each dialog offers its own file types, in either letter case.
    const struct {
        PushButton* button;
        const char* title;
        const char* pattern;
    } dialogs[] = {
        {w.OverlayFileButton, "Select an image or movie file.", "*.mpeg"},
        {w.CurvesFileButton, "Select .asv/.acv file.", "*.ACV"},
        {w.FramePackFileButton, "Select asf file.", "*.mkv"},
        {w.Lut3dFileButton, "Select LUT file (.dat, .cube, .m3d and .3dl)", "*.cube"},
        {w.NnediWeightsFileButton, "Select a Weights Binary File", "*.bin"},
    };
    for (const auto& d : dialogs) {
        chooserFilter.clear();
        d.button->click();
        EXPECT_EQ(chooserTitle, QString::fromLatin1(d.title));
        EXPECT_TRUE(dialogNameFilters(chooserFilter).join(QLatin1Char(' ')).contains(QLatin1String(d.pattern)))
            << d.title << ": " << dialogNameFilters(chooserFilter).join(QLatin1Char(' ')).toStdString();
    }

    // The second view of a frame pack: its plain path, cleared by "C".
    chosenFiles = {dir.filePath(QStringLiteral("right eye.mp4"))};
    w.FramePackFileButton->click();
    EXPECT_EQ(entry->FramePackExternalFile, dir.filePath(QStringLiteral("right eye.mp4")));
    EXPECT_EQ(w.Convert_FramePackExternalFileDisplay->text(), entry->FramePackExternalFile);
    w.FramePackClearButton->click();
    EXPECT_TRUE(entry->FramePackExternalFile.isEmpty());
    EXPECT_TRUE(w.Convert_FramePackExternalFileDisplay->text().isEmpty());

    // The files a load shows: names, the LUT's full path.
    chosenFiles = {dir.filePath(QStringLiteral("grade.cube"))};
    w.Lut3dFileButton->click();
    chosenFiles = {dir.filePath(QStringLiteral("nnedi3_weights.bin"))};
    w.NnediWeightsFileButton->click();
    EXPECT_EQ(chooserFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    w.Convert_FilterLUT3DFIle->setText(QString());
    w.Convert_FilterNnediWeightsFileText->setText(QString());
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), 0));
    EXPECT_EQ(w.Convert_FilterLUT3DFIle->text(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("grade.cube"))));
    EXPECT_EQ(w.Convert_FilterNnediWeightsFileText->text(), QStringLiteral("nnedi3_weights.bin"));
    EXPECT_EQ(w.Convert_FilterWatermarkFileDisplay->text(), QStringLiteral("Logo Big.PNG"));

    // No real dialog was parented to a settings window.
    EXPECT_EQ(WindowSettings::existing(), nullptr);
}

TEST_F(FilterWindowTest, ShowFilterSettingsPageTurnsToTheFiltersPage)
{
    WindowFilters& video = window();
    WindowAudioFilters& audio = WindowAudioFilters::instance();
    const auto reset = [&] {
        video.hide();
        audio.hide();
        resizeWindow(video, 480, 333);
        video.setWindowTitle(QStringLiteral("before"));
        video.PagePanelFilters->setSelectedPanelIndex(0);
    };
    // The summary list's test holds the table itself; here every route
    // goes through the router directly.
    for (const FilterRoute& r : filterRoutes()) {
        const QString caption = QStringLiteral(" ") + QString::fromLatin1(r.name);
        SCOPED_TRACE(r.name);
        reset();
        ASSERT_TRUE(ShowFilterSettingsPage(caption));
        QWidget& shown = r.audio ? static_cast<QWidget&>(audio) : static_cast<QWidget&>(video);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(shown.size(), QSize(480, r.height));
        EXPECT_EQ(shown.windowTitle(), caption);
        EXPECT_EQ(r.audio ? audio.PagePanelAudioFilters->selectedPanelIndex()
                          : video.PagePanelFilters->selectedPanelIndex(),
                  r.page);
    }

    // Names inside longer ones give way to them.
    const struct {
        const char* caption;
        bool audio;
        int page, height;
    } longer[] = {{" MPDecimate", false, 83, 200},
                  {" Zscale", false, 86, 480},
                  {" Detelecine", false, 57, 130},
                  {" Dynamic Normalizer", true, 15, 300}};
    for (const auto& c : longer) {
        SCOPED_TRACE(c.caption);
        reset();
        ASSERT_TRUE(ShowFilterSettingsPage(QString::fromLatin1(c.caption)));
        if (c.audio) {
            EXPECT_EQ(audio.PagePanelAudioFilters->selectedPanelIndex(), c.page);
            EXPECT_EQ(audio.height(), c.height);
            // The video filter window is left as it was.
            EXPECT_FALSE(video.isVisible());
            EXPECT_EQ(video.height(), 333);
            EXPECT_EQ(video.windowTitle(), QStringLiteral("before"));
        } else {
            EXPECT_EQ(video.PagePanelFilters->selectedPanelIndex(), c.page);
            EXPECT_EQ(video.height(), c.height);
        }
    }

    // No filter's name: nothing set, the window shown as it stands.
    reset();
    EXPECT_TRUE(ShowFilterSettingsPage(QString()));
    EXPECT_TRUE(video.isVisible());
    EXPECT_EQ(video.height(), 333);
    EXPECT_EQ(video.windowTitle(), QStringLiteral("before"));
    EXPECT_EQ(video.PagePanelFilters->selectedPanelIndex(), 0);
}

TEST_F(FilterWindowTest, FocusVisitsEachPagesControlsInTheirOrder)
{
    WindowFilters& w = window();
    for (const FilterPageTable& table : filterFormPages()) {
        SCOPED_TRACE("page " + std::to_string(table.page));
        // The controls that take focus from the keyboard, in table order.
        QList<QWidget*> expected;
        for (const FilterControlRow& row : table.rows) {
            QWidget* control = w.findChild<QWidget*>(QString::fromLatin1(row.name));
            if (control->focusPolicy() & Qt::TabFocus)
                expected << control;
        }
        if (expected.size() < 2)
            continue;
        QList<QWidget*> visited = {expected.first()};
        for (QWidget* next = expected.first()->nextInFocusChain();
             next != expected.first() && visited.size() < expected.size(); next = next->nextInFocusChain()) {
            if (expected.contains(next))
                visited << next;
        }
        EXPECT_EQ(visited, expected);
    }
    // Sliders have their place in the Tab chain; labels and the edge fields
    // take no focus from the keyboard.
    EXPECT_TRUE(w.Convert_FilterAutoCropThreshold->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(w.Convert_FilterCropTop->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(w.OverlayFileButton->focusPolicy() & Qt::TabFocus);
}
