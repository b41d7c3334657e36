// The windows beside the batch never wait on a file system either: a clip
// added through Add Files, its folder's every path call watched
// (support/stalling_file_system.h), then each window a user opens for it:
// Media Information of the row's source, the Options' destination folder
// chosen with "Select" and typed, Extract Subtitles, Check Integrity and
// Movie to Images. The main thread makes none of those calls, and each
// window does what it is asked (the report listed, the folder taken, the
// subtitles and the images written, the check told). With the folder held,
// the window's thread keeps turning, the window says which folder does not
// answer, and goes on once it answers.

#include "ui/main/user_choices_fixture.h"

#include "platform/path_look.h"
#include "prefs/working_folders.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"
#include "support/subtitle_sources.h"
#include "ui/aux/media_info_window.h"
#include "ui/prefs/window_preferences.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>

namespace kestrova::test {
namespace {

enum class Use { MediaInfo, SelectDestination, TypedDestination, ExtractSubtitles, CheckIntegrity, MovieToImages };

struct WindowCase {
    const char* name;
    Use use;
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowFilesTest : public UserChoicesTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    void TearDown() override
    {
        stallingFileSystemWatch(nullptr);
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (qobject_cast<WindowMediaInfo*>(shown))
                shown->close();
        }
        if (WindowPreferences* options = WindowPreferences::existing())
            options->hide();
        UserChoicesTest::TearDown();
    }

    QString folder() const { return QDir(dir.path()).absolutePath(); }
    // Where the case's window puts its files: the output folder the batch
    // uses, or the one the Options are given in its place.
    static bool optionsCase()
    {
        return GetParam().use == Use::SelectDestination || GetParam().use == Use::TypedDestination;
    }
    QString target() const { return folder() + (optionsCase() ? QStringLiteral("/chosen") : QStringLiteral("/out")); }
    QString notice() const { return platform::notAnsweringText(folder() + QStringLiteral("/x")); }

    // The clip the windows are opened for, added as the user adds it.
    void addTheClip()
    {
        const WindowCase& c = GetParam();
        if (c.use == Use::ExtractSubtitles) {
            const QString film = dir.filePath(QStringLiteral("film with subrip.mkv"));
            ASSERT_TRUE(makeSubtitledUserClip(film, subtitleSourceKinds().front()));
            addByHand({film});
        } else {
            addByHand({clip(QStringLiteral("clip.mp4"))});
        }
        ASSERT_EQ(BatchItems.count(), 1);
        clickRow(0);
    }

    // The newest media information window.
    static WindowMediaInfo* shownReport()
    {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (auto* info = qobject_cast<WindowMediaInfo*>(shown); info && info->isVisible())
                return info;
        }
        return nullptr;
    }
    static QString reportText(const WindowMediaInfo& info)
    {
        QStringList rows;
        for (int r = 0; r < info.MediaInfoTable->rowCount(); ++r) {
            const QTableWidgetItem* name = info.MediaInfoTable->item(r, 0);
            const QTableWidgetItem* value = info.MediaInfoTable->item(r, 1);
            rows << (name ? name->text() : QString()) + QLatin1Char(' ') + (value ? value->text() : QString());
        }
        return rows.join(QLatin1Char('\n'));
    }

    // The window's action as the user takes it; `out` is where its files go.
    void act(const QString& out)
    {
        switch (GetParam().use) {
        case Use::MediaInfo: {
            const int G = int(window->InfoButtonPosX);
            clickWidgetAt(window->BatchListBox->viewport(), QPointF(G - 350, window->BatchListBox->rowTop(0) + 150));
            break;
        }
        case Use::SelectDestination: {
            window->CanvasSettings_MouseDown(0, 0); // the header's Options button
            WindowPreferences& options = WindowPreferences::instance();
            ASSERT_TRUE(options.isVisible());
            fakeDialogs.chosenFolder = out;
            options.DestinationFolderButton->click();
            break;
        }
        case Use::TypedDestination: {
            window->CanvasSettings_MouseDown(0, 0);
            WindowPreferences& options = WindowPreferences::instance();
            ASSERT_TRUE(options.isVisible());
            options.PrefOutputFolder->setText(QDir::toNativeSeparators(out));
            emit options.PrefOutputFolder->editingFinished();
            break;
        }
        case Use::ExtractSubtitles: {
            clickEntry(ExtractSub);
            WindowExtractSubtitles& extract = WindowExtractSubtitles::instance();
            ASSERT_TRUE(extract.isVisible());
            fakeDialogs.savedFile = out + QStringLiteral("/film");
            extract.ExtractButton->click();
            break;
        }
        case Use::CheckIntegrity: {
            WindowCheckIntegrity& check = WindowCheckIntegrity::instance();
            check.setItem(BatchItems.at(0)); // as the row menu's entry opens it
            check.show();
            check.CheckButton->click();
            break;
        }
        case Use::MovieToImages: {
            clickEntry(ToImages);
            WindowMovieToImages& images = WindowMovieToImages::instance();
            ASSERT_TRUE(images.isVisible());
            images.imageStartButton->click();
            break;
        }
        }
    }

    // True once the window has done what it was asked.
    bool done(const QString& out) const
    {
        switch (GetParam().use) {
        case Use::MediaInfo: {
            const WindowMediaInfo* info = shownReport();
            return info && info->reportShown();
        }
        case Use::SelectDestination:
        case Use::TypedDestination:
            return !WindowPreferences::instance().lookingAtDestination();
        case Use::ExtractSubtitles: {
            // It closes once the subtitles are written.
            const WindowExtractSubtitles* extract = WindowExtractSubtitles::existing();
            return !extract || !extract->isVisible();
        }
        case Use::CheckIntegrity:
            return !WindowCheckIntegrity::instance().isChecking();
        case Use::MovieToImages: {
            // The window hides once the job has told what it wrote.
            const auto& job = BatchItems.at(0)->MTIEngine;
            return !anyBusy() && job && !job->isRunning() && !WindowMovieToImages::instance().isVisible();
        }
        }
        Q_UNUSED(out);
        return true;
    }

    // What the window made, read back as the user would look at it.
    void expectItsWork(const QString& out)
    {
        switch (GetParam().use) {
        case Use::MediaInfo: {
            const WindowMediaInfo* info = shownReport();
            ASSERT_NE(info, nullptr);
            const QString text = reportText(*info);
            EXPECT_TRUE(text.contains(QStringLiteral("Format : MPEG-4"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Width : 160 pixels"))) << text.toStdString();
            break;
        }
        case Use::SelectDestination:
        case Use::TypedDestination:
            ASSERT_TRUE(workingFolders().OutputPath);
            EXPECT_EQ(workingFolders().OutputPath->path(), out);
            EXPECT_EQ(WindowPreferences::instance().PrefOutputFolder->text(), QDir::toNativeSeparators(out));
            break;
        case Use::ExtractSubtitles: {
            // In the window's first format, ASS.
            QFile subtitles(out + QStringLiteral("/film.ass"));
            ASSERT_TRUE(subtitles.open(QIODevice::ReadOnly)) << "no subtitles written";
            const QString text = QString::fromUtf8(subtitles.readAll());
            for (const char* event : {"Dialogue: 0,0:00:00.3", "Dialogue: 0,0:00:01.1"})
                EXPECT_TRUE(text.contains(QLatin1String(event))) << text.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("Dialogue:")), 2) << text.toStdString();
            break;
        }
        case Use::CheckIntegrity: {
            const QString log = WindowCheckIntegrity::instance().TextAreaLog->text();
            EXPECT_TRUE(log.contains(QStringLiteral("clip.mp4"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("No errors"), Qt::CaseInsensitive)) << log.toStdString();
            break;
        }
        case Use::MovieToImages: {
            // Beside the item's output, one a frame of the clip's second.
            const QStringList images = QDir(out).entryList({QStringLiteral("clip-*.png")});
            EXPECT_EQ(images.size(), 25) << QDir(out).entryList().join(u' ').toStdString();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.back().startsWith(QStringLiteral("25 images were written to")))
                << messages.back().toStdString();
            EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->failure.reason().toStdString();
            break;
        }
        }
    }
};

TEST_P(WindowFilesTest, AWindowOnTheClipsFolderTouchesNoneOfItsPathsOnTheMainThread)
{
    addTheClip();
    const QString out = target();
    ASSERT_TRUE(QDir().mkpath(out));
    if (optionsCase()) {
        ASSERT_NE(workingFolders().OutputPath->path(), out) << "the folder is taken already";
    }
    stallingFileSystemWatch(folder().toUtf8().constData());
    EXPECT_TRUE(QFileInfo(out).isDir());
    ASSERT_FALSE(takeMainThreadCalls().isEmpty()) << "the folder's path calls are not watched";

    act(out);
    ASSERT_TRUE(runEventsUntil([&] { return done(out); }, 120000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char('\n')).toStdString();
    expectItsWork(out);
}

// With the folder held, the window's thread never stands still: the window
// says the folder does not answer, and does its work once it answers. (The
// integrity check reads its file only in ffmpeg, which no hold reaches.)
using HeldWindowTest = WindowFilesTest;

TEST_P(HeldWindowTest, AWindowOnAHeldFolderSaysSoAndGoesOnOnceItAnswers)
{
    addTheClip();
    const QString out = target();
    ASSERT_TRUE(QDir().mkpath(out));
    if (optionsCase()) {
        ASSERT_NE(workingFolders().OutputPath->path(), out) << "the folder is taken already";
    }
    stallingFileSystemWatch(folder().toUtf8().constData());
    stallingFileSystemHold(1, patientMs(300000));
    MainThreadBeat beat;
    beat.startMeasuring();
    act(out);
    const auto told = [&] {
        if (GetParam().use == Use::MediaInfo) {
            const WindowMediaInfo* info = shownReport();
            return info && reportText(*info).contains(QStringLiteral("does not answer"));
        }
        return fakeDialogs.passingMessages.contains(platform::notAnsweringText(out + QStringLiteral("/x")))
            || fakeDialogs.passingMessages.contains(notice());
    };
    ASSERT_TRUE(runEventsUntil(told, 120000))
        << fakeDialogs.passingMessages.join(u'|').toStdString() << fakeDialogs.messages.join(u'|').toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_FALSE(done(out)) << "done without its folder";
    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([&] { return done(out); }, 120000));
    stallingFileSystemWatch(nullptr);
    expectItsWork(out);
}

const WindowCase windowCases[] = {
    {"MediaInformation", Use::MediaInfo},          {"OptionsSelect", Use::SelectDestination},
    {"OptionsTypedFolder", Use::TypedDestination}, {"ExtractSubtitles", Use::ExtractSubtitles},
    {"CheckIntegrity", Use::CheckIntegrity},       {"MovieToImages", Use::MovieToImages},
};

std::string caseName(const ::testing::TestParamInfo<WindowCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowFilesTest, ::testing::ValuesIn(windowCases), caseName);
const WindowCase heldWindowCases[] = {
    {"MediaInformation", Use::MediaInfo},          {"OptionsSelect", Use::SelectDestination},
    {"OptionsTypedFolder", Use::TypedDestination}, {"ExtractSubtitles", Use::ExtractSubtitles},
    {"MovieToImages", Use::MovieToImages},
};

INSTANTIATE_TEST_SUITE_P(Windows, HeldWindowTest, ::testing::ValuesIn(heldWindowCases), caseName);

} // namespace
} // namespace kestrova::test
