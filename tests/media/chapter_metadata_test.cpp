// The chapter metadata text: the time conversions, what is written for a
// chapter list, and what is read back from it and from ffmpeg's export.

#include "media/chapter_metadata.h"

#include "platform/checked_save.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>

namespace kestrova {

// Readable rows in test failures.
void PrintTo(const ChapterRow& row, std::ostream* os)
{
    *os << '{' << row.title.toStdString() << ", " << row.start.toStdString() << ", " << row.end.toStdString() << ", "
        << row.timeBase.toStdString() << '}';
}

} // namespace kestrova

using namespace kestrova;

TEST(ChapterMetadata, TimeConversions)
{
    struct ToUnits {
        const char* text;
        const char* base;
        const char* units;
    };
    const ToUnits toUnits[] = {
        {"00:00:00.050", "1/1000", "50"},
        {"00:00:00.050", "1/10000", "502"}, // 1/3600 s added: 2 units
        {"00:00:00.050", "1/1", "0"},
        {"00:01:30.500", "1/1", "90"},
        {"00:00:00.000", "1/10000", "2"},
        {"01:02:03.004", "1/1000", "3723004"},
        {"123:04:05.600", "1/1000", "443045600"}, // hours read up to the first ":"
        {"00:00:07.000", "1000", "7000"},         // a base without "/"
        {"00:00:07.000", "1/", "0"},
        {"junk", "1/1000", "0"},
        // Times no count holds exactly are refused, not read as another.
        {"-00:00:01.000", "1/1000", ""},
        {"00:-1:00.000", "1/1000", ""},
        {"1e30", "1/1000", ""},
        {"00:00:01.000", "1/1e3", ""},
        {"99999999999999999999:00:00.000", "1/1000", ""},
        {"2562047788015:12:55.807", "1/1000", "9223372036854775807"}, // 2^63 - 1 exactly
        {"2562047788015:12:55.808", "1/1000", ""},
        {"00:00:01.000", "1/999999999999999999999999999999999999999999999", ""},
    };
    for (const ToUnits& c : toUnits) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.base);
        EXPECT_EQ(TextToChapterTime(QString::fromLatin1(c.text), QString::fromLatin1(c.base)).toStdString(), c.units);
    }
    struct ToText {
        qint64 units;
        const char* base;
        const char* text;
    };
    const ToText toText[] = {
        {502, "1/10000", "00:00:00.050"},
        {50, "1/1000", "00:00:00.050"},
        {90, "1/1", "00:01:30.000"},
        {443045600, "1/1000", "123:04:05.600"},
        {99, "1/0", "00:00:00.000"},
        {-5, "1/1000", ""},
        {2003764205206896, "1/1", "556601168113:01:36.000"},
    };
    for (const ToText& c : toText) {
        SCOPED_TRACE(std::to_string(c.units) + " in " + c.base);
        EXPECT_EQ(ChapterTimeToText(c.units, QString::fromLatin1(c.base)).toStdString(), c.text);
    }
}

TEST(ChapterMetadata, WrittenText)
{
    EXPECT_EQ(
        chapterMetadataText({{QStringLiteral("Intro"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:00.050"),
                              QStringLiteral("1/10000")}}),
        QStringLiteral(";FFMETADATA1\r\n[CHAPTER]\r\nTIMEBASE=1/10000\r\nSTART=2\r\nEND=502\r\ntitle=Intro\r\n\r\n"));
    EXPECT_EQ(chapterMetadataText({}), QStringLiteral(";FFMETADATA1\r\n\r\n"));
    // ffmpeg's special characters are escaped in titles.
    EXPECT_TRUE(chapterMetadataText({{QStringLiteral("C:\\dir\\x=1; #2"), QString(), QString(), QStringLiteral("1/1")}})
                    .contains(QStringLiteral("\r\ntitle=C:\\\\dir\\\\x\\=1\\; \\#2\r\n")));
}

TEST(ChapterMetadata, ReadText)
{
    struct Case {
        const char* what;
        QString text;
        std::vector<ChapterRow> rows;
    };
    const ChapterRow intro{QStringLiteral("Intro"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:00.050"),
                           QStringLiteral("1/10000")};
    const Case cases[] = {
        {"what the writer wrote", chapterMetadataText({intro}), {intro}},
        {"an empty list", chapterMetadataText({}), {}},
        {"ffmpeg's export with LF: global tags and tags after a title are no chapters",
         QStringLiteral(
             ";FFMETADATA1\ntitle=Whole\\=file [CHAPTER] START\\=99\nencoder=Lavf\n[CHAPTER]\nTIMEBASE=1/1000\n"
             "START=0\nEND=1000\ntitle=One\nartist=x\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=3000\n"
             "title=Two\n"),
         {{QStringLiteral("One"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.000"),
           QStringLiteral("1/1000")},
          {QStringLiteral("Two"), QStringLiteral("00:00:01.000"), QStringLiteral("00:00:03.000"),
           QStringLiteral("1/1000")}}},
        {"keys only at a line's start, any letter case",
         QStringLiteral(
             ";FFMETADATA1\r\n[chapter]\r\nTimeBase=1/1\r\nstart=5\r\nEND=9\r\nTITLE=Weekend=fun [CHAPTER] END=1\r\n"),
         {{QStringLiteral("Weekend=fun [CHAPTER] END=1"), QStringLiteral("00:00:05.000"),
           QStringLiteral("00:00:09.000"), QStringLiteral("1/1")}}},
        {"escapes, and a title that goes on over a line end",
         QStringLiteral(
             ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1\nSTART=0\nEND=1\ntitle=C:\\\\dir\\\\x\\=1\\; \\#2\\\nline 2\n"),
         {{QStringLiteral("C:\\dir\\x=1; #2\nline 2"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.000"),
           QStringLiteral("1/1")}}},
        {"a section without a time base keeps the one it was read in",
         QStringLiteral(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=a\n[CHAPTER]\nSTART=500\n"
                        "END=1500\ntitle=b\n[CHAPTER]\nSTART=2\nEND=3\n"),
         {{QStringLiteral("a"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:00.500"),
           QStringLiteral("1/1000")},
          {QStringLiteral("b"), QStringLiteral("00:00:00.500"), QStringLiteral("00:00:01.500"),
           QStringLiteral("1/1000")},
          {QString(), QStringLiteral("00:00:00.002"), QStringLiteral("00:00:00.003"), QStringLiteral("1/1000")}}},
        {"the first section without a time base",
         QStringLiteral("[CHAPTER]\nSTART=90\ntitle=x\n"),
         {{QStringLiteral("x"), QStringLiteral("00:01:30.000"), QString(), QStringLiteral("1/1")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readChapterMetadata(c.text), c.rows);
    }
    // Milliseconds are lost in whole seconds.
    const std::vector<ChapterRow> seconds{
        {QStringLiteral("t"), QStringLiteral("00:01:30.500"), QStringLiteral("00:01:31.000"), QStringLiteral("1/1")}};
    EXPECT_EQ(readChapterMetadata(chapterMetadataText(seconds)).front().start, QStringLiteral("00:01:30.000"));
}

// A chapter read from a file and written again keeps its place through any
// number of saves: a count that some millisecond gives exactly is written
// back unchanged, any other settles at its first writing. In a base whose
// units are not whole milliseconds the millisecond below a count used to be
// written back one unit lower at each save.
TEST(ChapterMetadata, ASaveAndReloadKeepsEachTime)
{
    struct Case {
        const char* base;
        qint64 start;
        qint64 written;
    };
    const Case cases[] = {
        {"1/29", 1, 1},
        {"1/29", 57, 57},
        {"1/29", 1000000007, 1000000007},
        {"1/3599", 7, 7},
        {"1/1500", 2, 3}, // no millisecond gives 2 units: settles at 3
        {"1/1000", 1234, 1234},
        {"1/1", 5, 5},
        {"1/10000", 25, 22}, // 1/3600 s added: 2.2 ms, which reads back as itself
        {"1/90000", 3003, 2995},
    };
    const auto startCount = [](const QString& text) {
        const qsizetype at = text.indexOf(QStringLiteral("\r\nSTART=")) + 8;
        return text.mid(at, text.indexOf(QLatin1Char('\r'), at) - at).toLongLong();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " START=" + std::to_string(c.start));
        std::vector<ChapterRow> rows =
            readChapterMetadata(QStringLiteral(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=%1\nSTART=%2\nEND=%3\ntitle=t\n")
                                    .arg(QLatin1String(c.base))
                                    .arg(c.start)
                                    .arg(c.start + 100));
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<ChapterRow> read = rows;
        for (int save = 0; save < 3; ++save) {
            const QString text = chapterMetadataText(rows);
            EXPECT_EQ(startCount(text), c.written) << "save " << save;
            rows = readChapterMetadata(text);
            EXPECT_EQ(rows, read) << "save " << save;
        }
    }
}

TEST(ChapterMetadata, FileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/clip_7_chaptermetadata.txt"));
    EXPECT_TRUE(readChapterMetadataFile(path).empty());
    const std::vector<ChapterRow> rows{{QStringLiteral("Größe \"1\""), QStringLiteral("00:00:01.000"),
                                        QStringLiteral("00:00:02.000"), QStringLiteral("1/1000")}};
    ASSERT_TRUE(writeChapterMetadataFile(path, rows));
    EXPECT_EQ(readChapterMetadataFile(path), rows);
    EXPECT_FALSE(writeChapterMetadataFile(QString(), rows));

    // A write that fails at its flush (a full disk) keeps the list saved
    // before and says why.
    const QByteArray before = test::fileBytes(path);
    platform::setSaveFaultForTesting(
        [](const QString&) { return std::optional<QString>(QStringLiteral("No space left on device")); });
    QString reason;
    EXPECT_FALSE(writeChapterMetadataFile(path, {}, &reason));
    platform::setSaveFaultForTesting({});
    EXPECT_EQ(reason, QStringLiteral("No space left on device"));
    EXPECT_EQ(test::fileBytes(path), before);
}

// Times that no count holds (a START past 2^63, milliseconds past it, or a
// time base whose count of the time text is), or counts past 2^53, which do
// not come back from their time text as themselves: only that chapter is
// left out, with no undefined conversion on the way.
TEST(ChapterMetadata, OutOfRangeChaptersAreLeftOutAndTheRestKept)
{
    const QString good1 = QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=first\n");
    const QString good2 = QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=last\n");
    const std::vector<ChapterRow> kept{{QStringLiteral("first"), QStringLiteral("00:00:00.000"),
                                        QStringLiteral("00:00:01.000"), QStringLiteral("1/1000")},
                                       {QStringLiteral("last"), QStringLiteral("00:00:01.000"),
                                        QStringLiteral("00:00:02.000"), QStringLiteral("1/1000")}};
    const char* const bad[] = {
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=99999999999999999999999\nEND=1\ntitle=count\n",
        "[CHAPTER]\nTIMEBASE=1/1\nSTART=9000000000000000000\nEND=9000000000000000001\ntitle=milliseconds\n",
        "[CHAPTER]\nTIMEBASE=1/10000000000000000000000000\nSTART=0\nEND=5\ntitle=base\n",
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=-99999999999999999999999\ntitle=negative\n",
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=-1000\nEND=5000\ntitle=negative start\n",
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1e30\nEND=5000\ntitle=powers of ten\n",
        "[CHAPTER]\nTIMEBASE=1/999999999999999999999999999999999999999999999\nSTART=5\nEND=9\ntitle=nines\n",
        "[CHAPTER]\nTIMEBASE=1/1e1\ntitle=a base in powers of ten, no times\n",
    };
    for (const char* section : bad) {
        SCOPED_TRACE(section);
        const std::vector<ChapterRow> read =
            readChapterMetadata(QStringLiteral(";FFMETADATA1\n") + good1 + QLatin1String(section) + good2);
        EXPECT_EQ(read, kept);
        // What is kept is written back as it was read.
        EXPECT_EQ(readChapterMetadata(chapterMetadataText(read)), kept);
    }
    EXPECT_EQ(ChapterTimeToText(std::numeric_limits<qint64>::max(), QStringLiteral("1/1")), QString());

    // A row whose time was typed out of range is left out when the list is
    // written; the others are written.
    const std::vector<ChapterRow> typed{kept[0],
                                        {QStringLiteral("typed"), QStringLiteral("-00:00:01.000"),
                                         QStringLiteral("00:00:02.000"), QStringLiteral("1/1000")},
                                        kept[1]};
    EXPECT_EQ(readChapterMetadata(chapterMetadataText(typed)), kept);
}

// Every count a file may give, in bases coarser and finer than milliseconds
// and up to the largest counts, settles at its first writing and from then on
// reads and writes back to itself. Counts past 2^53 once drifted or were
// lost here.
TEST(ChapterMetadata, EveryCountSettlesAtItsFirstWriting)
{
    const char* const bases[] = {"1/1",    "1/3",    "1/24",    "1/29",    "1/1000",  "1/1001", "1/1500",      "1/3599",
                                 "1/3600", "1/3601", "1/10000", "1/90000", "1/48000", "1250.",  "1/1000000007"};
    std::vector<qint64> counts;
    for (qint64 c = 0; c < 2000; ++c)
        counts.push_back(c);
    for (const qint64 c : {qint64(9007199254740993), qint64(2003764205206896), qint64(124999999999998752),
                           qint64(9223372036854775000), std::numeric_limits<qint64>::max()})
        counts.push_back(c);
    for (const char* base : bases) {
        for (const qint64 count : counts) {
            const QString file = QStringLiteral(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=%1\nSTART=%2\nEND=%2\ntitle=t\n")
                                     .arg(QLatin1String(base))
                                     .arg(count);
            const std::vector<ChapterRow> read = readChapterMetadata(file);
            if (read.empty())
                continue; // milliseconds past what an qint64 holds
            const std::vector<ChapterRow> settled = readChapterMetadata(chapterMetadataText(read));
            ASSERT_EQ(settled, read) << base << " START=" << count;
            ASSERT_EQ(readChapterMetadata(chapterMetadataText(settled)), settled) << base << " START=" << count;
        }
    }
    // The counts the fuzzer found: kept, and written back as they were read
    // where a millisecond gives them exactly.
    const std::vector<ChapterRow> wholeSeconds = readChapterMetadata(
        QStringLiteral("[CHAPTER]\nTIMEBASE=1/1\nSTART=2003764205206896\nEND=2003764205206896\ntitle=t\n"));
    ASSERT_EQ(wholeSeconds.size(), 1u);
    EXPECT_TRUE(chapterMetadataText(wholeSeconds).contains(QStringLiteral("\r\nSTART=2003764205206896\r\n")));
    EXPECT_EQ(readChapterMetadata(
                  QStringLiteral("[CHAPTER]\nTIMEBASE=1250.\nSTART=124999999999998752\nEND=124999999999998752\n"
                                 "title=t\n"))
                  .size(),
              1u);
}
