// A transport stream's clock may jump inside one recording: the line that
// encodes its picture closes the jumps before any other filter, and no
// other line (another container, a copied or no picture) carries it.

#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "check/output_length.h"
#include "records/filter_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using ClockJumpsTest = QuietBuildTest;

TEST_F(ClockJumpsTest, OnlyAnEncodedTransportStreamPictureHasItsClockJumpsClosed)
{
    // Taken from the engine, so the cases check where the filter stands in the line and not how
    // its text is written.
    const QString closing = engine::clockJumpsClosedFilter();
    struct Case {
        const char* name;
        const char* source;
        // Left empty ({}) where the item stays as makeItem gives it.
        std::function<void(BatchItem&)> setUp;
        const char* filters; // the -vf value, "" for none
    };
    const auto copied = [](BatchItem& i) { i.video()->codec = QStringLiteral("PassThru"); };
    const auto noVideo = [](BatchItem& i) { i.EncodeVideoStreamsObjects.clear(); };
    const auto deinterlaced = [](BatchItem& i) {
        auto filter = std::make_shared<FilterObject>();
        filter->filterType = QStringLiteral("Bob Weaver Deinterlacing");
        i.EncodeFilterObjects.push_back(filter);
    };
    // Each item carries the same H.264 and AAC stream texts from makeItem, so cases differ only by
    // file name and setUp.
    const Case cases[] = {
        {"a broadcast recording", "rec.ts", {}, "*"},
        {"a camera's AVCHD file", "00001.MTS", {}, "*"},
        {"a Blu-ray stream", "00002.m2ts", {}, "*"},
        {"before the other filters", "rec.ts", deinterlaced, "*,bwdif"},
        {"an MP4", "phone.mp4", {}, ""},
        {"a camera's MP4 whose times step back", "camera.mp4", [](BatchItem& i) { i.sourceTimesStepBack = true; }, "*"},
        {"a Matroska file", "film.mkv", {}, ""},
        {"the picture copied", "rec.ts", copied, ""},
        {"no picture written", "rec.ts", noVideo, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets the global list around the whole test, not between cases.
        BatchItems.clear();
        BatchItemPtr item = makeItem(m_dir.filePath(QLatin1String(c.source)), m_dir.path());
        // Calling an empty std::function would throw.
        if (c.setUp)
            c.setUp(*item);
        addItem(item);
        BuildFFmpegCommandLine(item);
        const QStringList args = platform::splitCommandLine(item->plan.encodeLine);
        const qsizetype vf = args.indexOf(QStringLiteral("-vf"));
        // Without -vf this is a null QString, which compares equal to the empty text expected for
        // "".
        const QString filters = vf >= 0 && vf + 1 < args.size() ? args.at(vf + 1) : QString();
        // The star stands for the engine's filter: "*,bwdif" becomes that text followed by
        // ",bwdif".
        const QString expected = QString::fromLatin1(c.filters).replace(QLatin1Char('*'), closing);
        // Only the start is compared here, as options may follow the deinterlacer's name; the
        // prefix still proves the order.
        if (expected.contains(QLatin1String("bwdif")))
            EXPECT_TRUE(filters.startsWith(closing + QStringLiteral(",bwdif"))) << filters.toStdString();
        else
            EXPECT_EQ(filters, expected);
        // Four cases share rec.ts, so a file left by one could meet the next.
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
    }
}

} // namespace
} // namespace kestrova::test
