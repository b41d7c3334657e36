// A source is the one file its name names: names that ffmpeg's image reader
// takes for a pattern of other names ("%d", "%03d", "*", "?", a glob escape)
// beside names it reads as they stand ("[", "]", "%%"), in every kind of
// file, each a red picture (a short tone, a line of text) beside blue decoys
// (long tones, other text) under the names the pattern would reach. Read by
// real ffmpeg with the input arguments the program gives it.

#include "ffmpeg_fixture.h"

#include "ffmpeg/ffmpeg_args.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrova::test {
namespace {

struct OddName {
    const char* name;                // without the extension
    std::vector<const char*> decoys; // what a pattern of it would reach
};

const std::vector<OddName>& oddNames()
{
    static const std::vector<OddName> names{
        {"p%d", {"p0", "p1", "p2"}},
        {"p%03d", {"p000", "p001"}},
        {"poster%1d", {"poster0", "poster1"}},
        {"a*b", {"aXb", "ab"}},
        {"a?b", {"aXb"}},
        {"a[b]c", {"abc"}},
        {"p%%d", {"p%d", "p0"}},
        {"a*%%b", {"a*%b", "aX%b"}},
        {"s%*", {"s", "sX", "s%"}},
        {"a{b,c}", {"ab", "ac"}},
        {"f%02d/x", {"f00/x", "f01/x"}},
    };
    return names;
}

enum class Content { Picture, Sound, Text };

struct Kind {
    const char* extension;
    Content content;
    QStringList make; // ffmpeg arguments after the colour or tone, before the output
};

// The red (own) and blue (decoy) files of each kind, made once.
class OneFileNamesTest : public FFmpegTest {
protected:
    QString stock(const Kind& kind, bool own)
    {
        QString file = path(QStringLiteral("stock/") + (own ? "own." : "decoy.") + QLatin1String(kind.extension));
        if (QFileInfo::exists(file))
            return file;
        QDir().mkpath(path(QStringLiteral("stock")));
        QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
        switch (kind.content) {
        case Content::Picture:
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << (own ? QStringLiteral("color=red:s=64x48:d=0.2") : QStringLiteral("color=blue:s=32x32:d=0.2"));
            break;
        case Content::Sound:
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << (own ? QStringLiteral("sine=f=440:d=0.5") : QStringLiteral("sine=f=880:d=3"));
            break;
        case Content::Text: {
            QFile srt(file);
            if (!srt.open(QIODevice::WriteOnly))
                return {};
            srt.write(own ? "1\n00:00:00,000 --> 00:00:01,000\nOWN LINE\n\n"
                          : "1\n00:00:00,000 --> 00:00:01,000\nDECOY LINE\n\n");
            return file;
        }
        }
        args << kind.make << QStringLiteral("-y") << file;
        EXPECT_EQ(runTool(systemFFmpeg(), args), 0) << file.toStdString();
        return file;
    }

    // Puts the own file under the odd name and the decoys beside it, in a
    // folder of its own; the own file's path.
    QString place(const Kind& kind, const OddName& odd, const QString& folder)
    {
        const QString ext = QLatin1Char('.') + QLatin1String(kind.extension);
        const auto put = [&](const char* name, bool own) {
            QString to = folder + QLatin1Char('/') + QLatin1String(name) + ext;
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::remove(to);
            EXPECT_TRUE(QFile::copy(stock(kind, own), to)) << to.toStdString();
            return to;
        };
        for (const char* decoy : odd.decoys)
            put(decoy, false);
        return put(odd.name, true);
    }

    // What ffmpeg reads from the source through the program's arguments:
    // the first picture's top left colour and size, the sound's samples,
    // or the text.
    QString readBack(const Kind& kind, const QString& source, QString* log)
    {
        QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")};
        args += ffmpeg::inputArguments(ffmpeg::pathArgument(source));
        const QString out = path(QStringLiteral("read.out"));
        switch (kind.content) {
        case Content::Picture:
            args << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-f")
                 << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt") << QStringLiteral("rgb24");
            break;
        case Content::Sound:
            args << QStringLiteral("-f") << QStringLiteral("s16le") << QStringLiteral("-ac") << QStringLiteral("1")
                 << QStringLiteral("-ar") << QStringLiteral("8000");
            break;
        case Content::Text:
            args << QStringLiteral("-f") << QStringLiteral("srt");
            break;
        }
        args << QStringLiteral("-y") << out;
        if (runTool(systemFFmpeg(), args, log) != 0)
            return QStringLiteral("(failed)");
        const QByteArray bytes = fileBytes(out);
        switch (kind.content) {
        case Content::Picture: {
            if (bytes.size() < 3)
                return QStringLiteral("(no picture)");
            const auto at = [&bytes](int i) { return int(quint8(bytes.at(i))); };
            const QString colour = at(0) > 180 && at(1) < 80 && at(2) < 80 ? QStringLiteral("red")
                : at(2) > 180 && at(0) < 80                                ? QStringLiteral("blue")
                                                                           : QStringLiteral("other");
            return colour + QLatin1Char(' ') + QString::number(bytes.size() / 3) + QStringLiteral(" pixels");
        }
        case Content::Sound:
            // 0.5 s at 8 kHz, 16 bits (the decoys last 3 s).
            return bytes.size() > 7000 && bytes.size() < 9000 ? QStringLiteral("own tone")
                                                              : QString::number(bytes.size()) + " bytes";
        case Content::Text:
            return bytes.contains("OWN LINE") ? QStringLiteral("own text") : QString::fromUtf8(bytes);
        }
        return {};
    }
};

// Whether the image reader takes a name for a pattern, as the program says,
// is what ffmpeg does with the name given alone: the image reader reports
// itself exactly for those names, and every other reads the file itself.
TEST_F(OneFileNamesTest, TheImageReaderTakesTheNamesTheProgramSaysItTakes)
{
    REQUIRE_FFMPEG();
    const Kind png{"png", Content::Picture, {QStringLiteral("-frames:v"), QStringLiteral("1")}};
    QStringList names;
    for (const OddName& odd : oddNames())
        names << QLatin1String(odd.name);
    names << QStringLiteral("plain") << QStringLiteral("100% sure") << QStringLiteral("a%b") << QStringLiteral("a%dd%d")
          << QStringLiteral("x%[ab]");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = path(QStringLiteral("taken/") + QString::number(names.indexOf(name)));
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(QFile::copy(stock(png, true), file));
        QString report;
        runTool(systemFFmpeg(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), file}, &report);
        const bool takenByFFmpeg =
            report.contains(QLatin1String("Input #0, image2,")) || report.contains(QLatin1String("[image2 @"));
        EXPECT_EQ(ffmpeg::imageReaderTakesName(file), takenByFFmpeg) << report.toStdString();
        EXPECT_EQ(ffmpeg::literalInputOptions(file).isEmpty(), !takenByFFmpeg);
    }
    // Other extensions are never the image reader's by their names.
    for (const char* name : {"/v/p%03d.mp4", "/v/a*b.wav", "/v/p%d.srt", "/v/p%d.gif", "/v/p%d"})
        EXPECT_TRUE(ffmpeg::literalInputOptions(QLatin1String(name)).isEmpty()) << name;
    EXPECT_EQ(ffmpeg::inputArguments(QStringLiteral("/i/p%03d.PNG")),
              (QStringList{"-f", "image2", "-pattern_type", "none", "-i", "/i/p%03d.PNG"}));
    EXPECT_EQ(ffmpeg::inputArguments(QStringLiteral("/i/p%%d.png")), (QStringList{"-i", "/i/p%%d.png"}));
}

// Every odd name in every kind of file reads back its own content: the red
// picture at its own size, the short tone, the own text.
TEST_F(OneFileNamesTest, EverySourceReadsAsTheFileItsNameNames)
{
    REQUIRE_FFMPEG();
    const std::vector<Kind> kinds{
        {"png", Content::Picture, {QStringLiteral("-frames:v"), QStringLiteral("1")}},
        {"jpg", Content::Picture, {QStringLiteral("-frames:v"), QStringLiteral("1")}},
        {"bmp", Content::Picture, {QStringLiteral("-frames:v"), QStringLiteral("1")}},
        {"webp", Content::Picture, {QStringLiteral("-frames:v"), QStringLiteral("1")}},
        {"gif", Content::Picture, {}},
        {"mp4",
         Content::Picture,
         {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}},
        {"wav", Content::Sound, {}},
        {"srt", Content::Text, {}},
    };
    for (const Kind& kind : kinds) {
        for (const OddName& odd : oddNames()) {
            const std::string trace = std::string(odd.name) + "." + kind.extension;
            SCOPED_TRACE(trace);
            const QString folder = path(QStringLiteral("sources/") + QLatin1String(kind.extension) + QLatin1Char('/')
                                        + QString::number(&odd - oddNames().data()));
            const QString source = place(kind, odd, folder);
            QString log;
            const QString read = readBack(kind, source, &log);
            switch (kind.content) {
            case Content::Picture:
                EXPECT_EQ(read, QStringLiteral("red 3072 pixels")) << log.toStdString();
                break;
            case Content::Sound:
                EXPECT_EQ(read, QStringLiteral("own tone")) << log.toStdString();
                break;
            case Content::Text:
                EXPECT_EQ(read, QStringLiteral("own text")) << log.toStdString();
                break;
            }
        }
    }
}

} // namespace
} // namespace kestrova::test
