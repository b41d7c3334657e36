// The filter loader's one row table: every storing control of the video
// filter window has its row there, of the kind its page line stores, and a
// load of an entry of distinct values shows each of them by its kind and
// leaves the entry as it was.

#include "records/metadata_record.h"
#include "ui/filters/entry_fields.h"
#include "ui/settings/settings_fixture.h"

#include "batch/batch_list.h"
#include "batch/flag_scope.h"
#include "controls/slider_hud.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <map>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The field variant holds a member pointer, and the alternative it holds tells which record it
// points into. Page lines that point into MetadataObject are left out of the comparison below, so
// they need no loader row.
bool storesIntoMetadata(const FilterTarget& target)
{
    return std::holds_alternative<QString MetadataObject::*>(target.field)
        || std::holds_alternative<bool MetadataObject::*>(target.field);
}

// The loader kind that sets back what a page line stores.
LoadKind kindLoading(const FilterControlRow& row)
{
    // Two conversions don't settle the kind by themselves: a whole number or a text stored from a
    // combo box loads by a combo kind, from another control by a plain text kind.
    const bool combo = row.kind == ControlKind::ComboBox;
    switch (row.store.conversion) {
    case Stored::RowIndex:
        return LoadKind::Row;
    case Stored::RowText:
        return LoadKind::RowByText;
    case Stored::RowNumber:
        return LoadKind::FixedRow;
    case Stored::Checked:
        return LoadKind::Check;
    case Stored::WholeNumber:
        return combo ? LoadKind::ComboNumber : LoadKind::NumberText;
    case Stored::Number:
        return LoadKind::ComboNumber;
    case Stored::Text:
        return combo ? LoadKind::ComboText : LoadKind::Text;
    case Stored::SliderValue:
    // Both slider conversions load by the same kind. The shift by 100 is not part of the kind and
    // is checked apart, through the row's offset.
    case Stored::SliderLess100:
        return LoadKind::Slider;
    case Stored::FillColour:
        return LoadKind::Colour;
    case Stored::FilePath:
        return LoadKind::FilePath;
    case Stored::FileName:
        return LoadKind::FileName;
    case Stored::None:
        break;
    }
    return LoadKind::Row;
}

// What a control shows, as text.
QString showing(QWidget* control)
{
    if (auto* adv = qobject_cast<PopupMenuAdv*>(control))
        return adv->selectedText() + QLatin1Char('@') + QString::number(adv->selectedRowIndex());
    // The row number is joined to the text, so that two rows of equal text still differ: "Auto@0"
    // is not "Auto@3".
    if (auto* popup = qobject_cast<PopupMenu*>(control))
        return popup->selectedText() + QLatin1Char('@') + QString::number(popup->selectedRowIndex());
    if (auto* slider = qobject_cast<HudSliderBase*>(control))
        return QString::number(slider->value());
    if (auto* box = qobject_cast<CheckBox*>(control))
        return box->value() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto* combo = qobject_cast<ComboBox*>(control))
        return combo->text();
    if (auto* swatch = qobject_cast<ColorSwatch*>(control))
        return swatch->fillColor().name();
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->text();
    // A control of none of these types ends here, and so does a null pointer, since qobject_cast
    // passes null through. The comparison then fails with a readable text.
    return QStringLiteral("(no value)");
}

using FilterLoaderTest = SettingsFixture;

} // namespace

// Works from both sides: each video loader row looks up its page line and strikes it off, and page
// lines left at the end are controls the loader would miss.
TEST_F(FilterLoaderTest, EveryStoringVideoControlHasOneRowOfItsKind)
{
    std::map<std::string, const FilterControlRow*> storing;
    for (const FilterPageTable& table : filterFormPages()) {
        for (const FilterControlRow& row : table.rows) {
            // The map keeps pointers to the page rows, so these must outlive the loop. For a
            // control name met twice, emplace keeps the first line.
            if (row.store.isSet() && !storesIntoMetadata(row.store))
                storing.emplace(row.name, &row);
        }
    }
    std::map<std::string, int> seen;
    size_t audio = 0;
    for (const FilterLoaderRow& row : filterLoaderRows()) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(++seen[row.control], 1);
        // Audio rows have no page line to meet here. They are compared by position with their own
        // table, so the joined table must hold them in the same order.
        if (row.window == FilterWindowKind::Audio) {
            ASSERT_LT(audio, audioFilterLoaderRows().size());
            EXPECT_STREQ(audioFilterLoaderRows()[audio++].control, row.control);
            continue;
        }
        const auto line = storing.find(row.control);
        ASSERT_NE(line, storing.end());
        EXPECT_TRUE(line->second->store.field == row.property);
        EXPECT_EQ(kindLoading(*line->second), row.kind);
        // Only the conversion that stores the slider's value less 100 may carry an offset, and it
        // must be exactly 100.
        EXPECT_EQ(row.offset, line->second->store.conversion == Stored::SliderLess100 ? 100 : 0);
        // What is struck off cannot be found again, so a second row for the same control also
        // stops at the lookup above.
        storing.erase(line);
    }
    // Catches audio rows that the joined table dropped from its end, which the comparison by
    // position would not reach.
    EXPECT_EQ(audio, audioFilterLoaderRows().size());
    for (const auto& [name, line] : storing)
        ADD_FAILURE() << name << " has no loader row";
    // Rows whose controls fill others come before those others.
    const auto at = [&](const char* name) {
        // Gives the row's place in the table. A name that is not found gives the row count, so a
        // missing left-hand name fails its EXPECT_LT.
        const auto rows = filterLoaderRows();
        return std::find_if(rows.begin(), rows.end(),
                            [&](const FilterLoaderRow& r) { return r.control == std::string_view(name); })
            - rows.begin();
    };
    EXPECT_LT(at("Convert_FilterSquarePixelMode"), at("Convert_FilterCropModulus"));
    EXPECT_LT(at("Convert_FilterCropModulus"), at("Convert_FilterAutoCropTypes"));
    EXPECT_LT(at("Convert_FilterAutoCropTypes"), at("Convert_FilterCropTop"));
    EXPECT_LT(at("Convert_FilterScalePreset"), at("Convert_FilterScaleWidth"));
    EXPECT_LT(at("Convert_FilterScaleHeight"), at("Convert_FilterScaleKeepAspectRatio"));
    EXPECT_LT(at("Convert_FilterRenderTimecodeType"), at("Convert_FilterRenderTimeCodeStart"));
}

// An entry of distinct values: every video row shows it by its kind (colour
// balance and smart blur +100) and the entry stays field for field.
TEST_F(FilterLoaderTest, LoaderRoundTripsEveryVideoRow)
{
    QTemporaryDir dir;
    BatchItemPtr item = addItem();
    auto entry = std::make_shared<FilterObject>();
    entry->filterType = QStringLiteral("Scale");
    // The item shares this object, so values set through entry further down are what the load
    // reads.
    item->EncodeFilterObjects.push_back(entry);
    WindowFilters& window = WindowFilters::instance();

    std::map<std::string, QString> shown;
    int n = 0;
    for (const FilterLoaderRow& row : filterLoaderRows()) {
        if (row.window != FilterWindowKind::Video)
            continue;
        ++n;
        SCOPED_TRACE(row.control);
        QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(row.control));
        ASSERT_NE(control, nullptr);
        auto* popup = qobject_cast<PopupMenu*>(control);
        // Takes a row from 1 to the last and passes over row 0, which a control might show without
        // any load. With 5 rows and n = 6 it is 1 + 6 % 4 = 3. A menu of one row gets 0, which
        // also avoids a remainder by zero.
        const int pick = popup && popup->rowCount() > 1 ? 1 + n % (popup->rowCount() - 1) : 0;
        QString& show = shown[row.control];
        switch (row.kind) {
        case LoadKind::Row:
            ASSERT_TRUE(popup);
            (*entry).**std::get_if<qint64 FilterObject::*>(&row.property) = pick;
            show = popup->rowText(pick) + QLatin1Char('@') + QString::number(pick);
            break;
        case LoadKind::RowByText:
            ASSERT_TRUE(popup);
            (*entry).**std::get_if<QString FilterObject::*>(&row.property) = popup->rowText(pick);
            show = popup->rowText(pick) + QLatin1Char('@') + QString::number(pick);
            break;
        case LoadKind::FixedRow:
            ASSERT_TRUE(popup);
            (*entry).**std::get_if<qint64 FilterObject::*>(&row.property) = popup->rowText(pick).toLongLong();
            show = popup->rowText(pick) + QLatin1Char('@') + QString::number(pick);
            break;
        case LoadKind::Slider: {
            auto* slider = qobject_cast<HudSliderBase*>(control);
            ASSERT_TRUE(slider);
            // Stays strictly between the ends, so a value clamped to either end would be noticed;
            // the range must span at least 2. From 0 to 200 with n = 7 this gives 8, and with an
            // offset of 100 the entry holds -92 while the slider shows 8.
            const qint64 value = slider->Minimum() + 1 + n % (slider->Maximum() - slider->Minimum() - 1);
            (*entry).**std::get_if<qint64 FilterObject::*>(&row.property) = value - row.offset;
            show = QString::number(value);
            break;
        }
        case LoadKind::Check: {
            bool& b = (*entry).**std::get_if<bool FilterObject::*>(&row.property);
            // Turned over from the new record's own value, so a load that skips the box cannot
            // pass by matching the record's default.
            b = !b;
            show = b ? QStringLiteral("true") : QStringLiteral("false");
            break;
        }
        case LoadKind::Text:
        case LoadKind::ComboText:
            (*entry).**std::get_if<QString FilterObject::*>(&row.property) = QStringLiteral("t%1 ").arg(n);
            // The space at the end is deliberate data: a load that trims the text would fail.
            show = QStringLiteral("t%1 ").arg(n);
            break;
        case LoadKind::NumberText:
        case LoadKind::ComboNumber:
            // Number rows point at either a double or a qint64 member. A quarter is exact in
            // binary and prints in full, as in "12.25"; the whole numbers are all negative, from
            // -4 at n = 1.
            if (auto d = std::get_if<double FilterObject::*>(&row.property)) {
                (*entry).** d = n + 0.25;
                show = QString::number(n + 0.25);
            } else {
                (*entry).**std::get_if<qint64 FilterObject::*>(&row.property) = 3 - 7 * n;
                show = QString::number(3 - 7 * n);
            }
            break;
        case LoadKind::Colour:
            (*entry).**std::get_if<Color FilterObject::*>(&row.property) = Color::fromRgb(n, 2 * n % 256, 255 - n);
            // n = 200 gives 200, 144 and 55, shown as "#c89037". The blue part needs n to be at
            // most 255, so colour rows must come early enough in the table.
            show = QColor(n, 2 * n % 256, 255 - n).name();
            break;
        case LoadKind::FileName:
        case LoadKind::FilePath: {
            const QString path = dir.filePath(QStringLiteral("in %1.png").arg(n));
            (*entry).**std::get_if<File FilterObject::*>(&row.property) = makeFile(path);
            // The two file kinds differ only in what is shown: the bare name, or the whole path
            // with the platform's separators.
            show = row.kind == LoadKind::FileName ? QStringLiteral("in %1.png").arg(n) : QDir::toNativeSeparators(path);
            break;
        }
        case LoadKind::MergeStream:
            ADD_FAILURE() << "a merge stream row in the video window";
            break;
        }
    }
    // The number of video rows in the table; it has to change together with the table.
    EXPECT_EQ(n, 345);

    // Taken after the last value is set and before the load, so a control that writes back into
    // the entry while it is being set shows as a difference.
    const auto before = fieldsOf(*entry);
    ASSERT_TRUE(LoadFilterSettings(item, 0));
    EXPECT_FALSE(LoadingSettings);
    EXPECT_EQ(fieldsOf(*entry), before);
    for (const FilterLoaderRow& row : filterLoaderRows()) {
        if (row.window == FilterWindowKind::Video) {
            // Read only after the whole load, so a row whose control overwrites one set before it
            // is caught here.
            EXPECT_EQ(showing(window.findChild<QWidget*>(QString::fromLatin1(row.control))), shown[row.control])
                << row.control;
        }
    }

    // A second load sets every control again, to the same values.
    ASSERT_TRUE(LoadFilterSettings(item, 0));
    EXPECT_EQ(fieldsOf(*entry), before);
    for (const FilterLoaderRow& row : filterLoaderRows()) {
        if (row.window == FilterWindowKind::Video) {
            // This time the controls start from the values they should show, so a load that adds
            // to a control or turns it over, instead of setting it, fails here.
            EXPECT_EQ(showing(window.findChild<QWidget*>(QString::fromLatin1(row.control))), shown[row.control])
                << row.control;
        }
    }
}
