// The loaders: they show an item's stored values and change none of them,
// lower the loading flag at their end whatever happens, and leave
// everything alone for an item without the record they show. With them,
// the windows' frame: hidden when made, Escape and the close box hide.

#include "settings_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "controls/gui_helpers.h"
#include "media/new_item.h"
#include "prefs/window_places.h"
#include "records/chapters_record.h"
#include "records/general_record.h"
#include "records/metadata_record.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>

#include <type_traits>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Every field of a record as text, for comparing a record with its copy.
template <class Record>
QString describe(const Record& record);

// Turns one field into text, picking the branch at compile time from the field's type. A type that
// fits no branch gives an empty text, so describe then lists the field's name with nothing after
// the equals sign.
template <class T>
QString valueText(const T& value)
{
    // Colors and files are compared by what they hold: the rgb number, and the path, or a marker
    // when no file is set.
    if constexpr (std::is_same_v<T, Color>)
        return QString::number(value.rgb());
    else if constexpr (std::is_same_v<T, File>)
        return value ? value->path() : QStringLiteral("<none>");
    else if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(value);
    else if constexpr (requires {
                           value.size();
                           value.front()->visitFields([](const char*, const auto&) {});
                       }) {
        // Reached by a container whose elements point to records. Each element is described in its
        // own braces and a null one is written as null, so two elements with the second reset read
        // like {...}{null}. A dropped, added or reset element therefore changes the text as much
        // as a changed field does.
        QString text;
        for (const auto& element : value)
            text += QLatin1Char('{') + (element ? describe(*element) : QStringLiteral("null")) + QLatin1Char('}');
        return text;
    } else
        return QString();
}

// Declared ahead of valueText because the two call each other: a record's text is built from its
// fields, and a field holding records needs their text again. An item is thus described down
// through its nested records.
template <class Record>
QString describe(const Record& record)
{
    QString text;
    // visitFields hands over each field it knows as a name and a value, and each becomes
    // name=value; so that a field reported as CRF with the value 30 adds CRF=30; to the text. The
    // names make a failed comparison readable.
    record.visitFields([&text](const char* name, const auto& value) {
        text += QLatin1String(name) + QLatin1Char('=') + valueText(value) + QLatin1Char(';');
    });
    return text;
}

// Adds to the shared fixture an item rich enough that a loader writing anything back shows up as a
// difference between two describe texts.
class LoadersTest : public SettingsFixture {
protected:
    // An item with one record of every kind, values off their defaults.
    BatchItemPtr fullItem()
    {
        // The new item already has its general and video records and an audio record, which are
        // only filled below. The subtitle, chapters and metadata records are made and pushed here,
        // since their loaders refuse an empty array.
        BatchItemPtr it = addItem();
        it->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac, 48000 Hz, stereo, fltp\r\n"
                                          "Stream #0:2: Audio: ac3, 48000 Hz, 5.1(side), fltp\r\n");
        it->SubtitlesStreams = QStringLiteral("Stream #0:3(eng): Subtitle: subrip\r\n");
        it->ChaptersStreams = QStringLiteral("Chapter #0:0: start 0.000000, end 1.000000\r\n");
        GeneralObject& g = *it->general();
        g.EncodeOption_WriteMoovAtom = true;
        g.EncodeOption_XPassEncoding = 2;
        g.EncodeOption_TargetType = QStringLiteral("NTSC-DV50");
        // The blanks at both ends and the quotes are there on purpose: a load that trimmed or
        // unquoted the text on its way through the control would change the record. The metadata
        // title further down does the same.
        g.EncodeOption_CustomEncodeoptions = QStringLiteral(" -x \"y\" ");
        g.EncodeOption_MetadataRotate = true;
        VideoObject& v = *it->video();
        // Quality and CRF are both set although the video window shows only one of them. With CRF
        // at 30 the quality control shows -1, so a load that stored what it shows would turn the 7
        // into -1.
        v.QVideo = 7;
        v.CRF = 30;
        v.resolution = QStringLiteral("Custom");
        v.resolutionX = QStringLiteral("640");
        v.resolutionY = QStringLiteral("360");
        v.aspectratio = 10;
        v.fps = QStringLiteral("29.97");
        // A preset row together with a manual text of its own, so that a load which worked out one
        // from the other would be seen in the record.
        v.bitratePreset = 3;
        v.bitrateManual = QStringLiteral("1234");
        v.bufsize = QStringLiteral("Auto");
        AudioObject& a = *it->EncodeAudioStreamsObjects.front();
        a.streamID = 1;
        a.ChannelMapping = 3;
        a.language = QStringLiteral("French [fra]");
        a.bitrate = QStringLiteral("192");
        // One subtitle record serves both the soft and the hard-burn loader, so options of both
        // kinds are switched on in it.
        auto subtitle = std::make_shared<SubtitleObject>();
        subtitle->StreamCopy = 1;
        subtitle->SoftUseExternalFile = true;
        subtitle->HardburningUseEmbededStream = true;
        subtitle->HardburnForceTransparency = 40;
        it->EncodeSubtitleObjects.push_back(subtitle);
        auto chapters = std::make_shared<ChaptersObject>();
        chapters->ChaptersCreateChapterMarkers = true;
        chapters->ChaptersSelected = 0;
        it->EncodeChaptersObjects.push_back(chapters);
        auto metadata = std::make_shared<MetadataObject>();
        metadata->Title = QStringLiteral(" a \"title\" ");
        metadata->Copy = metadata->Remove = true;
        it->EncodeMetadataObjects.push_back(metadata);
        return it;
    }
};

// One row of the table that the tests run through: how to call a loader, how to spoil its record
// in two different ways, and how to find the window it fills.
struct Loader {
    const char* name;
    // Returns true when the item was shown and false when the loader declined it; a broken record
    // makes it throw instead.
    std::function<bool(const BatchItemPtr&)> load;
    // Makes the item's record of this loader unusable after the flag is up.
    std::function<void(BatchItem&)> breakRecord;
    // Check this for null before calling it, since calling an empty std::function throws.
    std::function<void(BatchItem&)> emptyArray; // null: the loader needs none
    // Asks for the window through existing(), which gives null when there is none, so that looking
    // does not itself make the window a test expects to be absent.
    std::function<QWidget*()> window;
};

// Two failures are kept apart here: an empty record array makes a loader return false, while a
// null record inside the array makes it throw. The general row has no emptyArray because clearing
// its array already counts as the throwing case. Loaders that take an index get 0, so breakRecord
// spoils the first record for them; the video row spoils the last one. A new loader added here is
// picked up by the tests below.
const Loader kLoaders[] = {
    {"general", [](const BatchItemPtr& i) { return LoadGeneralOptions(i); },
     [](BatchItem& i) { i.EncodeGeneralObject.clear(); }, nullptr, [] { return WindowSettings::existing(); }},
    {"metadata", [](const BatchItemPtr& i) { return LoadMetadataSettings(i); },
     [](BatchItem& i) { i.EncodeMetadataObjects.front().reset(); },
     [](BatchItem& i) { i.EncodeMetadataObjects.clear(); }, [] { return WindowFilters::existing(); }},
    {"video", [](const BatchItemPtr& i) { return LoadVideoSettings(i); },
     [](BatchItem& i) { i.EncodeVideoStreamsObjects.back().reset(); },
     [](BatchItem& i) { i.EncodeVideoStreamsObjects.clear(); }, [] { return WindowVideoSettings::existing(); }},
    {"audio", [](const BatchItemPtr& i) { return LoadAudioSettings(i, 0); },
     [](BatchItem& i) { i.EncodeAudioStreamsObjects.front().reset(); },
     [](BatchItem& i) { i.EncodeAudioStreamsObjects.clear(); }, [] { return WindowAudioSettings::existing(); }},
    {"soft subtitle", [](const BatchItemPtr& i) { return LoadSoftSubtitleSettings(i, 0); },
     [](BatchItem& i) { i.EncodeSubtitleObjects.front().reset(); },
     [](BatchItem& i) { i.EncodeSubtitleObjects.clear(); }, [] { return WindowSettings::existing(); }},
    {"hard-burn subtitle", [](const BatchItemPtr& i) { return LoadHardburnSubtitleSettings(i, 0); },
     [](BatchItem& i) { i.EncodeSubtitleObjects.front().reset(); },
     [](BatchItem& i) { i.EncodeSubtitleObjects.clear(); }, [] { return WindowSettings::existing(); }},
    {"chapters", [](const BatchItemPtr& i) { return LoadChapterMetadataFile(i); },
     [](BatchItem& i) { i.EncodeChaptersObjects.front().reset(); },
     [](BatchItem& i) { i.EncodeChaptersObjects.clear(); }, [] { return WindowSettings::existing(); }},
};

} // namespace

TEST_F(LoadersTest, LoadersChangeNoRecordAndLowerTheFlag)
{
    // Each loader runs with the flag down and up beforehand, then once more with a broken record.
    for (const Loader& loader : kLoaders) {
        for (bool raisedBefore : {false, true}) {
            SCOPED_TRACE(std::string(loader.name) + (raisedBefore ? ", flag raised before" : ""));
            resetAll();
            const BatchItemPtr it = fullItem();
            const QString before = describe(*it);
            LoadingSettings = raisedBefore;
            EXPECT_TRUE(loader.load(it));
            // The flag is not put back to its earlier value: a load that started with it raised
            // also ends with it lowered.
            EXPECT_FALSE(LoadingSettings);
            EXPECT_EQ(describe(*it).toStdString(), before.toStdString());
            // Loaded twice: the same rows, not doubled.
            loader.load(it);
            EXPECT_EQ(describe(*it).toStdString(), before.toStdString());
        }
        SCOPED_TRACE(std::string(loader.name) + ", throwing");
        resetAll();
        const BatchItemPtr it = fullItem();
        loader.breakRecord(*it);
        // Raised by hand so that the check after the throw means something. Starting from a
        // lowered flag, a loader that threw before touching it would pass as well.
        LoadingSettings = true;
        EXPECT_ANY_THROW(loader.load(it));
        EXPECT_FALSE(LoadingSettings);
    }
    // A stream or subtitle index beyond a record array that is not empty.
    resetAll();
    // The returned handle is not needed: after resetAll this is the only item, reached below as
    // BatchItems.at(0).
    fullItem();
    // An index past the end throws, unlike an empty array, which is declined with false. This call
    // starts with the flag lowered and the hard-burn one with it raised; both must leave it
    // lowered.
    EXPECT_THROW(LoadAudioSettings(BatchItems.at(0), 5), OutOfBoundsException);
    EXPECT_FALSE(LoadingSettings);
    LoadingSettings = true;
    EXPECT_THROW(LoadHardburnSubtitleSettings(BatchItems.at(0), 5), OutOfBoundsException);
    EXPECT_FALSE(LoadingSettings);
}

// Opening a window (its loader) leaves the other windows showing what the
// item holds: no handler run by a load changes another window's controls
// (the advanced window's alpha box would pick the video window's format).
TEST_F(LoadersTest, ALoadLeavesTheOtherWindowsShowingTheItem)
{
    const BatchItemPtr it = fullItem();
    it->video()->PixelFormat = QStringLiteral("YUV422p");
    it->advanced()->EncodeOption_VP8AlphaMode = true;
    ASSERT_TRUE(LoadVideoSettings(BatchItems.at(0)));
    ASSERT_TRUE(LoadAudioSettings(BatchItems.at(0), 0));
    const WindowVideoSettings& video = WindowVideoSettings::instance();
    const WindowAudioSettings& audio = WindowAudioSettings::instance();
    // Reads the controls anew at every call, so the same lambda gives both the starting state and
    // the state after each load.
    const auto shown = [&] {
        return QStringList{video.Convert_VideoCodec->selectedText(),
                           video.Convert_VideoPixFormat->selectedText(),
                           video.VideoFPS->text(),
                           audio.Convert_AudioCodec->selectedText(),
                           audio.Convert_AudioChannels->selectedText(),
                           audio.Convert_AudioSampleRate->selectedText(),
                           audio.Convert_AudioBitrate->text()};
    };
    const QStringList held = shown();
    // Position 1 in the list is the pixel format. Without this check the comparisons below could
    // pass with a window that never showed the item's format.
    EXPECT_EQ(held.at(1), QStringLiteral("YUV422p"));
    std::vector<std::pair<std::string, std::function<bool()>>> loaders;
    // The lambda may keep loader by reference beyond this loop, because loader is itself a
    // reference to an element of the static table.
    for (const Loader& loader : kLoaders)
        loaders.emplace_back(loader.name, [&] { return loader.load(it); });
    // The advanced loader has no row in the table, so it is added by hand; it is the one whose
    // alpha option could disturb the pixel format.
    loaders.emplace_back("advanced", [&] { return LoadAdvancedSettings(it); });
    // There is no resetAll between the rounds, so each loader runs on top of the windows left by
    // the earlier ones, and a control changed by one load stays wrong for the next comparison.
    for (const auto& [name, load] : loaders) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(load());
        EXPECT_EQ(shown(), held);
    }
    EXPECT_EQ(it->video()->PixelFormat, QStringLiteral("YUV422p"));
}

TEST_F(LoadersTest, WithoutTheirRecordLoadersChangeNothing)
{
    for (const Loader& loader : kLoaders) {
        // Leaves out the general loader, which throws without its record instead of declining.
        if (!loader.emptyArray)
            continue;
        for (bool flag : {false, true}) {
            SCOPED_TRACE(std::string(loader.name) + (flag ? ", flag raised" : ""));
            resetAll();
            const BatchItemPtr it = fullItem();
            loader.emptyArray(*it);
            // The loaders are called with index 0, so a 4 that survives shows that neither
            // selection was written before the loader gave up.
            editingSelection().SelectedAudioStreamIndex = 4;
            editingSelection().SelectedSubtitleIndex = 4;
            LoadingSettings = flag;
            EXPECT_FALSE(loader.load(it));
            // Here the flag must stay as it was found, in contrast to a completed or throwing
            // load, which lowers it.
            EXPECT_EQ(LoadingSettings, flag);
            EXPECT_EQ(loader.window(), nullptr);
            EXPECT_EQ(editingSelection().SelectedAudioStreamIndex, 4);
            EXPECT_EQ(editingSelection().SelectedSubtitleIndex, 4);
        }
    }
}

// A window may keep the handle of an item the user has removed since: no
// loader shows a null item or one no longer in the batch list, whatever
// records it still holds, and the removed item's chapter metadata file is
// not deleted through it.
TEST_F(LoadersTest, NoItemOrARemovedOneLoadsNothing)
{
    std::vector<std::pair<std::string, std::function<bool(const BatchItemPtr&)>>> loaders;
    for (const Loader& loader : kLoaders)
        loaders.emplace_back(loader.name, loader.load);
    // Seven loaders, each with a null and a removed item and with the flag down and up, make 28
    // rounds.
    for (const auto& [name, load] : loaders) {
        for (bool removed : {false, true}) {
            for (bool flag : {false, true}) {
                SCOPED_TRACE(name + (removed ? ", removed item" : ", null item") + (flag ? ", flag raised" : ""));
                resetAll();
                const BatchItemPtr kept = fullItem();
                // This handle keeps the removed item and its records alive. Both items are filled
                // alike, so a refusal can only come from the item's absence from the batch list,
                // not from a record it lacks.
                const BatchItemPtr gone = fullItem();
                BatchItems.removeAt(BatchItems.indexOf(gone));
                const QString before = describe(*gone);
                editingSelection().SelectedAudioStreamIndex = 4;
                editingSelection().SelectedSubtitleIndex = 4;
                LoadingSettings = flag;
                EXPECT_FALSE(load(removed ? gone : BatchItemPtr()));
                EXPECT_EQ(LoadingSettings, flag);
                // All four windows are checked whichever loader runs, so a loader that opened a
                // window other than its own would be noticed too.
                EXPECT_EQ(WindowSettings::existing(), nullptr);
                EXPECT_EQ(WindowVideoSettings::existing(), nullptr);
                EXPECT_EQ(WindowAudioSettings::existing(), nullptr);
                EXPECT_EQ(WindowFilters::existing(), nullptr);
                EXPECT_EQ(editingSelection().SelectedAudioStreamIndex, 4);
                EXPECT_EQ(editingSelection().SelectedSubtitleIndex, 4);
                EXPECT_EQ(describe(*gone).toStdString(), before.toStdString());
                // The item still in the list loads as before.
                LoadingSettings = false;
                // The counterpart of the refusal: the same call works for the listed item. It also
                // makes a window, which resetAll has to take down before the next round expects
                // none.
                EXPECT_TRUE(load(kept));
            }
        }
    }

    resetAll();
    const BatchItemPtr kept = fullItem();
    const BatchItemPtr gone = fullItem();
    BatchItems.removeAt(BatchItems.indexOf(gone));
    for (const BatchItemPtr& item : {kept, gone}) {
        // The QFile lives for one turn of the loop, so the file is closed before anything tries to
        // delete it; some platforms refuse to delete an open file.
        QFile file(chapterMetadataFilePath(*item));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(";FFMETADATA1\n");
    }
    // A null handle must be accepted and do nothing.
    DeleteChapterMetadataFile(BatchItemPtr());
    DeleteChapterMetadataFile(gone);
    EXPECT_TRUE(QFileInfo::exists(chapterMetadataFilePath(*gone)));
    // Shows that deletion works for an item in the list, so that the surviving file above is a
    // refusal and not a call without effect.
    DeleteChapterMetadataFile(kept);
    EXPECT_FALSE(QFileInfo::exists(chapterMetadataFilePath(*kept)));
    // The removed item's file was kept on purpose, so the test clears it away itself.
    QFile::remove(chapterMetadataFilePath(*gone));
}

// What the loaders show of new records and of values their controls
// cannot show.
TEST_F(LoadersTest, DefaultsAndValuesOutOfRange)
{
    BatchItemPtr it = addItem();
    it->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
    // Later loads fill this same window, so the reference stays good for every check below.
    WindowSettings& w = WindowSettings::instance();
    ASSERT_TRUE(LoadHardburnSubtitleSettings(BatchItems.at(0), 0));
    EXPECT_EQ(w.Convert_SubtitleCharsetEncoding->selectedText(), QStringLiteral("Auto"));
    EXPECT_EQ(w.Convert_HardburningFont->selectedText(), QStringLiteral("Arial"));
    EXPECT_EQ(w.Convert_HardburningFontSize->selectedText(), QStringLiteral("20"));
    EXPECT_EQ(w.Convert_HardburningFontColor->fillColor(), QColor(Qt::white));
    EXPECT_EQ(w.Convert_HardburningOutlineColor->fillColor(), QColor(Qt::black));
    EXPECT_EQ(w.Convert_HardburningTransparency->value(), 150);
    EXPECT_EQ(w.Convert_HardburningAlignment->selectedText(), QStringLiteral("Default"));
    // Beyond what the control can show: it stops at 255 while the record keeps its 300. Storing
    // the control's value during the load would quietly cut the record down to 255.
    it->EncodeSubtitleObjects.front()->HardburnForceTransparency = 300;
    LoadHardburnSubtitleSettings(BatchItems.at(0), 0);
    EXPECT_EQ(w.Convert_HardburningTransparency->value(), 255);
    EXPECT_EQ(it->EncodeSubtitleObjects.front()->HardburnForceTransparency, 300);

    ASSERT_TRUE(LoadSoftSubtitleSettings(BatchItems.at(0), 0));
    EXPECT_EQ(w.Convert_SubtitleStreams->selectedText(), QStringLiteral("None"));
    EXPECT_FALSE(w.Convert_SubtitleAddExternalSubtitleFile->value());
    EXPECT_FALSE(w.Convert_SubtitleCopyEmbendedSubtitleFile->value());
    EXPECT_EQ(w.Convert_SubtitleExternalCharsetEncoding->selectedText(), QStringLiteral("Auto"));
    EXPECT_EQ(w.Convert_Subtitleitoffset->text(), QString());

    // The video window: CRF wins over a stored quality value; a stored
    // stream copy greys out the re-encode controls.
    VideoObject& v = *it->video();
    v.CRF = 23;
    v.QVideo = 5;
    v.codec = QStringLiteral("PassThru");
    WindowVideoSettings& video = WindowVideoSettings::instance();
    // Gives the popup a row for each of the two codec names stored in this test.
    video.Convert_VideoCodec->addRows({QStringLiteral("PassThru"), QStringLiteral("H264")});
    ASSERT_TRUE(LoadVideoSettings(BatchItems.at(0)));
    EXPECT_EQ(video.VideoCRF->value(), 23);
    EXPECT_EQ(video.VideoQVideo->value(), -1);
    EXPECT_EQ(v.QVideo, 5);
    // The element type is spelled out because the controls are of different classes, from which a
    // common pointer type cannot be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{
             video.VideoResolution, video.VideoCRF, video.VideoBitRatePreset, video.VideoBitrateManual,
             video.VideoBufsize, video.VideoMaxrate, video.PixelFormatLabel})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // The quality control is the exception and stays usable under stream copy.
    EXPECT_TRUE(video.VideoQVideo->isEnabled());
    v.codec = QStringLiteral("H264");
    // The window is the one just greyed out, so the loader has to enable controls again and not
    // merely disable them. The bitrate preset stays off for its own reason.
    LoadVideoSettings(BatchItems.at(0));
    EXPECT_TRUE(video.VideoResolution->isEnabled());
    EXPECT_FALSE(video.VideoBitRatePreset->isEnabled()); // CRF is on
}

// A window loaded for an item stores nothing once the item has left the
// batch, not even into the item selected after it.
TEST_F(LoadersTest, AnItemRemovedUnderAnOpenWindowTakesNoEdit)
{
    BatchItemPtr first = addItem(QStringLiteral("a.mov"));
    BatchItemPtr second = addItem(QStringLiteral("b.mov"));
    ASSERT_TRUE(LoadVideoSettings(BatchItems.at(0)));
    ASSERT_TRUE(LoadAudioSettings(BatchItems.at(0), 0));
    WindowVideoSettings& video = WindowVideoSettings::instance();
    WindowAudioSettings& audio = WindowAudioSettings::instance();
    video.show();
    // The second item moves up to position 0, the very position the windows were loaded from. A
    // window that remembered a position or followed the selection would now write into it; one
    // that holds on to its item finds that item gone.
    BatchItems.removeAt(0);
    batchListView().SelectedBatchIndex = 0;
    // Taken after the removal and before the edits, so that only the edits below could make a
    // difference.
    const QString before = describe(*second);
    video.VideoCRF->setValue(40);
    video.Convert_VideoForceCBR->click();
    video.VideoBufsize->setText(QStringLiteral("900"));
    audio.Convert_AudioMetaDataName->setText(QStringLiteral("commentary"));
    audio.Convert_AudioNormalisation->click();
    EXPECT_EQ(describe(*second).toStdString(), before.toStdString());
    // The removed item is still reachable through the local handle and must keep the CRF of 20 it
    // started with, not the 40 set above.
    EXPECT_EQ(first->video()->CRF, 20);
    EXPECT_FALSE(first->video()->CBRMode);
}

// Made hidden; Escape hides the window (also from one of its fields) and
// the close box too, remembering where it was; the program's quitting is
// not refused.
TEST_F(LoadersTest, WindowsHideOnEscapeAndClose)
{
    addItem();
    // The order matters: fields below and the existing() comparison at the end of the loop pair up
    // with this array by position.
    QWidget* windows[] = {&WindowSettings::instance(), &WindowVideoSettings::instance(),
                          &WindowAudioSettings::instance()};
    WindowSettings& settings = WindowSettings::instance();
    QWidget* fields[] = {settings.VideoFOURCC, WindowVideoSettings::instance().VideoBufsize,
                         WindowAudioSettings::instance().Convert_AudioMetaDataName};
    // The general window was placed at its saved position before it was
    // first shown; the others open over the middle of the screen.
    settings.move(30, 40);
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(windows[i]->objectName().toStdString());
        EXPECT_FALSE(windows[i]->isVisible());
        windows[i]->show();
        if (i == 0) {
            EXPECT_EQ(windows[i]->pos(), QPoint(30, 40));
        } else {
            // The few pixels allowed cover rounding, since the centre of a rectangle is a whole
            // number: being 2 off both across and down gives 4 and still passes.
            EXPECT_LE((windows[i]->geometry().center() - middle).manhattanLength(), 4);
        }
        typeKey(windows[i], Qt::Key_Escape);
        EXPECT_FALSE(windows[i]->isVisible());
        windows[i]->show();
        // The key now goes to a field with the focus, which could keep Escape for itself instead
        // of passing it on to the window.
        fields[i]->setFocus();
        typeKey(fields[i], Qt::Key_Escape);
        EXPECT_FALSE(windows[i]->isVisible());
        windows[i]->show();
        windows[i]->close();
        EXPECT_FALSE(windows[i]->isVisible());
        // Closing hides the window without destroying it, so existing() still gives the same
        // object and the pointers in the array stay valid.
        EXPECT_EQ(windows[i],
                  i == 0       ? static_cast<QWidget*>(WindowSettings::existing())
                      : i == 1 ? static_cast<QWidget*>(WindowVideoSettings::existing())
                               : static_cast<QWidget*>(WindowAudioSettings::existing()));
    }
    settings.show();
    // Moves away from the 30, 40 used above, so that places saved by an earlier close cannot
    // satisfy the checks.
    settings.move(140, 90);
    settings.close();
    // Compared with where the window really is and not with 140 and 90, as a window system may
    // adjust a requested position.
    EXPECT_EQ(windowPlaces().SettingsWindowSavedLeft, settings.x());
    EXPECT_EQ(windowPlaces().SettingsWindowSavedTop, settings.y());
    // With true, as when the program quits, the close is not cancelled. With false, an ordinary
    // close, the answer is true: the close is cancelled and the window only hides.
    EXPECT_FALSE(settings.Event_CancelClose(true));
    EXPECT_FALSE(WindowVideoSettings::instance().Event_CancelClose(true));
    EXPECT_TRUE(WindowAudioSettings::instance().Event_CancelClose(false));
}
