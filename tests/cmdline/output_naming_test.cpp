/*
 * Checks how an item's source path, destination, extension and the preferences turn into an output
 * path, and when an empty file claims that path on disk. The fixture keeps sources under "v" and
 * results under "out" in a temporary folder. item() makes and lists an item, and made() asks
 * MakeOutputFile for its name and stores the answer in the item, so a second made() plays the part
 * of a rebuild. Preferences and the batch list are program-wide state, so tests that go through
 * several items clear the list in between. The rest covers read-only folders, percent signs in
 * segment names, a missing destination and side files.
 */
#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/common/output_naming.h"
#include "records/video_record.h"

#include <QDate>
#include <QLocale>

#include <functional>

#include <sys/mount.h>
#include <unistd.h>

namespace kestrova::test {
namespace {

// Holds one current item at a time. Paths given to its helpers are relative to the temporary
// folder, which keeps the expected names short and the same on each machine.
class OutputNamingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests change prefs() and BatchItems and put neither back at their end, so a fresh
        // start has to come from here.
        resetProgramState();
        ASSERT_TRUE(m_dir.isValid());
        // Both folders must be there before touch() is used, since opening a QFile for writing
        // creates the file but not its folder.
        QDir(m_dir.path()).mkpath(QStringLiteral("v"));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // Creates an empty file, or empties one that is already there. A failed ASSERT leaves just
    // this helper, not the test that called it.
    void touch(const QString& relative) const
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Follows links, so a link whose target is missing counts as not there.
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

    // Replaces m_item and returns its index in BatchItems, the number made() expects. Items listed
    // earlier stay in the list until the caller clears it, which also makes indexes handed out
    // before then useless.
    qint64 item(const QString& source = QStringLiteral("v/clip.mkv"), const QString& ext = QStringLiteral(".mp4"))
    {
        m_item = makeItem(path(source), path(QStringLiteral("out")));
        m_item->EncodeFileExtension = ext;
        // The codec suffix cases rely on this choice: it is the "H264" in names such as
        // clip_H264.mp4.
        m_item->video()->codec = QStringLiteral("H264");
        touch(source);
        return addItem(m_item);
    }

    // The output file made for the item, relative to the temporary folder.
    QString made(qint64 index)
    {
        const File file = MakeOutputFile(m_item->sourcePath, *BatchItems.at(index));
        // The next call starts from this name instead of the source's. Without it a rebuild could
        // not be told from a first build.
        m_item->outputFile = file;
        return QDir(m_dir.path()).relativeFilePath(file->path());
    }

    // Deleted with its content when the fixture goes, and each test gets a fixture of its own.
    QTemporaryDir m_dir;
    BatchItemPtr m_item;
};

// Three builds of one item walk through the numbering: clip.mp4 is free, then it is taken by the
// item's own reservation and gives clip-0.mp4, then both are taken and give clip-1.mp4, not
// clip-0-0.mp4.
TEST_F(OutputNamingTest, FolderAndNumbering)
{
    const qint64 index = item();
    EXPECT_EQ(made(index), QStringLiteral("out/clip.mp4"));
    EXPECT_TRUE(exists(QStringLiteral("out/clip.mp4"))) << "the name is reserved at once";
    EXPECT_EQ(QFileInfo(path(QStringLiteral("out/clip.mp4"))).size(), 0);
    EXPECT_EQ(made(index), QStringLiteral("out/clip-0.mp4")) << "a rebuild starts from the reserved file";
    EXPECT_EQ(made(index), QStringLiteral("out/clip-1.mp4")) << "the number is worked out afresh, not added to";

    // Emptying the list leaves the reserved files on disk. The new item therefore finds clip.mp4,
    // clip-0.mp4 and clip-1.mp4 taken, and 2 is the first free number.
    BatchItems.clear();
    const qint64 other = item(QStringLiteral("v/clip.mkv"));
    touch(QStringLiteral("out/clip-1.mp4"));
    EXPECT_EQ(made(other), QStringLiteral("out/clip-2.mp4")) << "taken names are passed over";
}

// A folder that turns read-only for a while: a read-only bind of itself
// where the tests run as root (who may write anywhere else), its modes
// otherwise. False when it could not be made so.
class ReadOnlyFolder {
public:
    // Errors are not thrown but kept for done(), so that a test can skip itself where neither way
    // works.
    explicit ReadOnlyFolder(const QString& path) : m_path(path.toLocal8Bit())
    {
        if (::geteuid() == 0) {
            // Two mount calls are needed because Linux ignores the read-only flag on the call that
            // creates a bind; it takes effect in the remount. m_bound notes the first step by
            // itself, so the bind is undone even if the remount fails.
            m_bound = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
            m_done = m_bound
                && ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        } else {
            // Without the write bit no entry can be added to or removed from the folder, while the
            // execute bit still lets its files be reached.
            m_done = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    // Gives writing back, which the temporary folder needs for its own removal. The detaching
    // unmount works even while something still has the folder open.
    ~ReadOnlyFolder()
    {
        if (m_bound)
            ::umount2(m_path.constData(), MNT_DETACH);
        else
            QFile::setPermissions(QString::fromLocal8Bit(m_path),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A copy going out of scope would make the folder writable while the original still counted on
    // it being read-only.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool done() const { return m_done; }

private:
    // Kept as bytes because the mount calls take C strings, and the destructor needs the same path
    // again.
    QByteArray m_path;
    bool m_bound = false;
    bool m_done = false;
};

// A reservation whose folder turned read-only as its job began cannot go
// as the job ends; once the folder can be written again, the next pick of
// its name removes it and takes the name itself, not a numbered one
// beside it. A file of the user's put in its place since stays.
TEST_F(OutputNamingTest, AReservationItsFolderWouldNotLetGoGoesWhenItsNameIsPickedAgain)
{
    for (const bool replacedSince : {false, true}) {
        SCOPED_TRACE(replacedSince ? "a file of the user's in its place" : "the reservation as it was made");
        BatchItems.clear();
        // The first round ends with clip.mp4 on disk, which would push the second round's first
        // name to clip-0.mp4.
        QFile::remove(path(QStringLiteral("out/clip.mp4")));
        QFile::remove(path(QStringLiteral("out/clip-0.mp4")));
        EXPECT_EQ(made(item()), QStringLiteral("out/clip.mp4"));
        {
            // The inner block sets how long the folder stays read-only: at its closing brace
            // writing is possible again, before the name is picked a second time.
            const ReadOnlyFolder readOnly(path(QStringLiteral("out")));
            if (!readOnly.done())
                GTEST_SKIP() << "no folder can be made read-only here";
            // Deleting a file needs write access to its folder, so the release reports false and
            // the empty file stays.
            EXPECT_FALSE(releaseOutputReservation(path(QStringLiteral("out/clip.mp4"))));
            EXPECT_TRUE(exists(QStringLiteral("out/clip.mp4")));
        }
        if (replacedSince) {
            // Deleted and made anew, because touch() alone would reopen the reservation itself.
            // Both files are empty, so their size cannot tell them apart.
            ASSERT_TRUE(QFile::remove(path(QStringLiteral("out/clip.mp4"))));
            touch(QStringLiteral("out/clip.mp4"));
        }
        BatchItems.clear();
        // The leftover reservation gives its name back, hence clip.mp4; the user's file keeps its
        // name and the output moves on to clip-0.mp4.
        EXPECT_EQ(made(item()), replacedSince ? QStringLiteral("out/clip-0.mp4") : QStringLiteral("out/clip.mp4"));
        EXPECT_TRUE(exists(QStringLiteral("out/clip.mp4")));
    }
}

TEST_F(OutputNamingTest, PreferenceCases)
{
    struct Case {
        const char* name;
        const char* source;
        const char* extension;
        // Called once the item exists and is listed, so a row can change the preferences, the item
        // or the files on disk.
        std::function<void(Preferences&, BatchItem&)> setUp;
        const char* expected;
    };
    // Some locales write the short date with slashes, which would split the name into folders;
    // d/m/y has to become d-m-y.
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).replace(u'/', u'-');
    const Case cases[] = {
        {"beside the source", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem&) { p.PrefOutputFolderSameAsSource = true; }, "v/clip.mp4"},
        {"beside the source, same extension", "v/clip.mkv", ".mkv",
         [](Preferences& p, BatchItem&) { p.PrefOutputFolderSameAsSource = true; }, "v/clip-0.mkv"},
        {"sub folder", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem&) {
             p.PrefUseSubFolder = true;
             p.PrefSubFolderName = QStringLiteral("conv");
         },
         "out/conv/clip.mp4"},
        {"sub folder beside the source", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem&) {
             // The sub folder goes under the source's folder when both preferences are on: v/conv,
             // not out/conv.
             p.PrefUseSubFolder = true;
             p.PrefSubFolderName = QStringLiteral("conv");
             p.PrefOutputFolderSameAsSource = true;
         },
         "v/conv/clip.mp4"},
        {"codec suffix", "v/clip.mkv", ".mp4", [](Preferences& p, BatchItem&) { p.PrefSuffix = true; },
         "out/clip_H264.mp4"},
        {"codec suffix without video", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem& i) {
             p.PrefSuffix = true;
             i.EncodeVideoStreamsObjects.clear();
         },
         "out/clip.mp4"},
        {"typed suffix and date prefix", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem&) {
             p.PrefSuffix = true;
             p.PrefSuffixText = QStringLiteral("final");
             p.PrefPrefix = true;
             p.PrefPrefixText = QStringLiteral("<encoding date>");
         },
         "out/DATE_clip_final.mp4"},
        {"a preset name with a slash stays in the folder", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem& i) {
             // Each slash in the preset name becomes an underscore, so "../Web/x" ends up as
             // ".._Web_x", one part of a file name and not a path.
             p.PrefSuffix = true;
             p.PrefSuffixText = QStringLiteral("<preset name>");
             i.EncodePresetName = QStringLiteral("../Web/x");
         },
         "out/clip_.._Web_x.mp4"},
        {"segments", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem& i) {
             // Format 1 gives a three-digit counter, %03d; the next row leaves the format alone
             // and gets %02d, placed ahead of the suffix.
             i.advanced()->EncodeOption_SegmentsUse = true;
             i.advanced()->EncodeOption_SegmentFileCountFormat = 1;
         },
         "out/clip%03d.mp4"},
        {"segments with a suffix", "v/clip.mkv", ".mp4",
         [](Preferences& p, BatchItem& i) {
             p.PrefSuffix = true;
             i.advanced()->EncodeOption_SegmentsUse = true;
         },
         "out/clip%02d_H264.mp4"},
        {"a taken name is numbered", "v/clip.mkv", ".mp4",
         [this](Preferences&, BatchItem&) { touch(QStringLiteral("out/clip.mp4")); }, "out/clip-0.mp4"},
        {"a folder or a dangling link takes a name", "v/clip.mkv", ".mp4",
         [this](Preferences& p, BatchItem&) {
             // Overwriting is on, yet it applies to neither entry: clip.mp4 is a folder and
             // clip-0.mp4 a link to nothing. The link also shows that a plain existence check,
             // which follows links, is not enough to find a taken name.
             p.PrefOverwriteFiles = true;
             QDir(path(QStringLiteral("out"))).mkpath(QStringLiteral("clip.mp4"));
             ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(path(QStringLiteral("out/clip-0.mp4"))).constData()),
                       0);
         },
         "out/clip-1.mp4"},
        {"a taken name is overwritten", "v/clip.mkv", ".mp4",
         [this](Preferences& p, BatchItem&) {
             p.PrefOverwriteFiles = true;
             touch(QStringLiteral("out/clip.mp4"));
         },
         "out/clip.mp4"},
        {"sub folder, overwritten", "v/clip.mkv", ".mp4",
         [this](Preferences& p, BatchItem&) {
             // The file directly in "out" must not matter. The one in "batch" has the wanted name
             // and is overwritten, so no number is added.
             p.PrefOverwriteFiles = true;
             p.PrefUseSubFolder = true;
             p.PrefSubFolderName = QStringLiteral("batch");
             touch(QStringLiteral("out/clip.mp4"));
             QDir(path(QStringLiteral("out"))).mkpath(QStringLiteral("batch"));
             touch(QStringLiteral("out/batch/clip.mp4"));
         },
         "out/batch/clip.mp4"},
        {"only the first extension goes", "v/a.mkv.mkv", ".mp4", [](Preferences&, BatchItem&) {}, "out/a.mkv.mp4"},
        {"source without extension", "v/clip", ".mp4", [](Preferences&, BatchItem&) {}, "out/clip.mp4"},
        {"a typed name keeps the source's extension inside it", "v/clip.mp4", ".mp4",
         [this](Preferences&, BatchItem& i) { i.outputFile = makeFile(path(QStringLiteral("out/a.mp4|x.mp4"))); },
         "out/a.mp4|x.mp4"},
        {"a typed name ending in the source's extension", "v/clip.mkv", ".mp4",
         [this](Preferences&, BatchItem& i) { i.outputFile = makeFile(path(QStringLiteral("out/take.mkv.mp4"))); },
         "out/take.mp4"},
        {"an odd source name stays as it is", "v/p%03d*.png", ".mp4", [](Preferences&, BatchItem&) {},
         "out/p%03d*.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        // Preferences and the "out" folder start afresh for each row, but "v" keeps its files. A
        // new row that writes beside its source needs a name no earlier row has made there.
        prefs() = Preferences{};
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        const qint64 index = item(QLatin1String(c.source), QLatin1String(c.extension));
        c.setUp(prefs(), *m_item);
        const QString expected = QString::fromLatin1(c.expected).replace(QLatin1String("DATE"), date);
        // The name the window shows is the one the build makes, and showing
        // it makes no file or folder.
        const File proposed = proposedOutputFile(*m_item);
        ASSERT_NE(proposed, nullptr);
        EXPECT_EQ(QDir(m_dir.path()).relativeFilePath(proposed->path()), expected);
        // Has to come before made(), since the real build creates the folder that the proposal
        // must not.
        if (QByteArray(c.name) == "sub folder") {
            EXPECT_FALSE(exists(QStringLiteral("out/conv")));
        }
        // The proposal must not fill in the item's suffix memo either, or the build after it would
        // take the suffix as already added.
        EXPECT_TRUE(m_item->Suffix.isEmpty());
        EXPECT_EQ(made(index), expected);
        // The name is a pattern from which ffmpeg makes clip000.mp4, clip001.mp4 and so on, so no
        // file of that literal name is expected. With nothing reserved, a rebuild gets the same
        // name and no number.
        if (QByteArray(c.name).startsWith("segments")) {
            EXPECT_FALSE(exists(QLatin1String(c.expected))) << "segment outputs reserve nothing";
            EXPECT_EQ(made(index), QLatin1String(c.expected)) << "a rebuild adds no second pattern or suffix";
        }
        // The sub folder is also made in the destination folder, although the output itself goes
        // to v/conv.
        if (QByteArray(c.name) == "sub folder beside the source") {
            EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/conv"))).isDir());
        }
        // The memo records the choice, not its result: it holds the placeholder even though there
        // was no codec to put in the name.
        if (QByteArray(c.name) == "codec suffix without video") {
            EXPECT_EQ(m_item->Suffix, QStringLiteral("<video codec>"));
        }
    }
}

// A segment output's name keeps its own "%" signs beside the counter: the
// counter is the name's last "%0Nd", every other "%" is doubled for the
// segment muxer; a name holding "%0" without a counter is given one.
TEST_F(OutputNamingTest, ASegmentNameHoldsOneCounterAndItsOwnPercentSigns)
{
    EXPECT_EQ(segmentMuxerPath(QStringLiteral("/o/clip%02d.mp4")), QStringLiteral("/o/clip%02d.mp4"));
    EXPECT_EQ(segmentMuxerPath(QStringLiteral("/o/p%03d%02d_H264.mp4")), QStringLiteral("/o/p%%03d%02d_H264.mp4"));
    // The last zero-padded counter is %03d, so that one stays single. The folder's %02d, the bare
    // %d and the lone % after the counter are doubled, which makes the muxer print them as they
    // are.
    EXPECT_EQ(segmentMuxerPath(QStringLiteral("/o/100%02d/a%d%03d_%.mp4")),
              QStringLiteral("/o/100%%02d/a%%d%03d_%%.mp4"));
    EXPECT_EQ(segmentMuxerPath(QStringLiteral("/o/plain.mp4")), QStringLiteral("/o/plain.mp4"));

    // The %03d here belongs to the source's name and must not pass for the counter, so %02d is
    // added after it, once.
    const qint64 index = item(QStringLiteral("v/p%03d.mkv"));
    m_item->advanced()->EncodeOption_SegmentsUse = true;
    EXPECT_EQ(made(index), QStringLiteral("out/p%03d%02d.mp4"));
    EXPECT_EQ(made(index), QStringLiteral("out/p%03d%02d.mp4")) << "a rebuild adds no second counter";
    m_item->outputFile = makeFile(path(QStringLiteral("out/a%0b.mp4")));
    EXPECT_EQ(made(index), QStringLiteral("out/a%0b%02d.mp4"));
}

// The same choice twice adds "_H264" once, and the second build differs just by its number.
// Changing the suffix text then appends the new field to what is there, clip_H264 plus _Web, and
// drops the -0.
TEST_F(OutputNamingTest, SuffixMemoAddsAFieldOnlyWhenTheChoiceChanges)
{
    const qint64 index = item();
    prefs().PrefSuffix = true;
    EXPECT_EQ(made(index), QStringLiteral("out/clip_H264.mp4"));
    EXPECT_EQ(made(index), QStringLiteral("out/clip_H264-0.mp4"));
    prefs().PrefSuffixText = QStringLiteral("<preset name>");
    m_item->EncodePresetName = QStringLiteral("Web");
    EXPECT_EQ(made(index), QStringLiteral("out/clip_H264_Web.mp4")) << "the last run's number does not stick";
}

TEST_F(OutputNamingTest, FailuresAreReportedNotThrownAsCrashes)
{
    const qint64 index = item();
    // Set after item(), so the source exists and the missing destination is the one thing wrong.
    // The build must report it and not create the folder.
    m_item->destinationPath = makeFile(path(QStringLiteral("missing")));
    EXPECT_THROW(MakeOutputFile(m_item->sourcePath, *BatchItems.at(index)), CommandLineBuildError);
    EXPECT_FALSE(exists(QStringLiteral("missing")));
}

// A side file's name is the base name, the given word and the extension, with no separator: clip,
// audio and .mp4 give clipaudio.mp4.
TEST_F(OutputNamingTest, SideFiles)
{
    const qint64 index = item();
    EXPECT_EQ(QDir(m_dir.path())
                  .relativeFilePath(
                      MakeSideOutputFile(m_item->sourcePath, *BatchItems.at(index), QStringLiteral("audio"))->path()),
              QStringLiteral("out/clipaudio.mp4"));
    // Once the item has an output name, the side file follows it, suffix included, instead of the
    // source's name.
    m_item->outputFile = makeFile(path(QStringLiteral("out/clip_H264.mp4")));
    EXPECT_EQ(QDir(m_dir.path())
                  .relativeFilePath(
                      MakeSideOutputFile(m_item->sourcePath, *BatchItems.at(index), QStringLiteral("audio"))->path()),
              QStringLiteral("out/clip_H264audio.mp4"));
    // This preference changes the folder alone: the file moves to "v", while its name still comes
    // from the output.
    prefs().PrefOutputFolderSameAsSource = true;
    EXPECT_EQ(QDir(m_dir.path())
                  .relativeFilePath(
                      MakeSideOutputFile(m_item->sourcePath, *BatchItems.at(index), QStringLiteral("audio"))->path()),
              QStringLiteral("v/clip_H264audio.mp4"));
    // Unlike MakeOutputFile for a plain output, naming a side file reserves nothing on disk.
    EXPECT_FALSE(exists(QStringLiteral("v/clip_H264audio.mp4")));
}

} // namespace
} // namespace kestrova::test
