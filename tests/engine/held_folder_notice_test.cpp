// A job's step held by a folder that does not answer: its row says so,
// and for a watched file's item the watch log says so too, once as the
// stall begins and once as the folder answers again; an item added by hand
// writes nothing there.

#include "engine_fixture.h"

#include "engine/held_folder_notice.h"
#include "platform/path_look.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

using HeldFolderNoticeTest = EngineTest;

TEST_F(HeldFolderNoticeTest, AWatchedFilesStallIsInTheWatchLogWhenItBeginsAndWhenItEnds)
{
    const QString heldOn = QStringLiteral("/mnt/share/out/clip.mp4");
    const QString notice = platform::notAnsweringText(heldOn);
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "a watched file" : "a file added by hand");
        host.watchLog.clear();
        auto item = std::make_shared<BatchItem>();
        item->sourcePath = makeFile(QStringLiteral("/watched/clip.mov"));
        item->fromWatchFolder = watched;
        item->StatusText = QStringLiteral("Checking the output..");

        engine::HeldFolderNotice held;
        held.show(item, heldOn);
        EXPECT_EQ(item->StatusText, notice);
        EXPECT_EQ(host.watchLog.count(notice + QStringLiteral(" The job goes on once it answers.")), watched ? 1 : 0)
            << host.watchLog.toStdString();
        held.takeBack(item, QStringLiteral("Checking the output.."));
        held.takeBack(item, QStringLiteral("Checking the output.."));
        EXPECT_EQ(item->StatusText, QStringLiteral("Checking the output.."));
        EXPECT_EQ(host.watchLog.count(QStringLiteral("The folder \"/mnt/share/out\" answers again: the job goes on.")),
                  watched ? 1 : 0)
            << host.watchLog.toStdString();
        EXPECT_EQ(host.watchLog.count(QStringLiteral("/watched/clip.mov")), watched ? 2 : 0);
    }
}

} // namespace
