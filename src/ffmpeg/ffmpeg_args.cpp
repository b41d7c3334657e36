/*
 * Turns file names into ffmpeg arguments so that each names one literal file, whatever characters
 * it holds. The input side tests a name against the image reader's rules and, where it would count
 * as a pattern, switches patterns off ahead of "-i"; the frame grab builds on that same path. The
 * output side has its own narrower test and a way to escape a name. Nothing here opens a media
 * file or keeps state between calls; the results depend on the text passed in, except that a
 * relative path is resolved against the current folder.
 */
#include "ffmpeg/ffmpeg_args.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kestrova::ffmpeg {

QString pathArgument(const QString& path)
{
    // An empty path stays empty, so it never turns into a bare "file:" or a folder.
    if (path.isEmpty())
        return path;
    QString absolute = QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
    if (absolute.startsWith(QLatin1Char('/')))
        return absolute;
    return QStringLiteral("file:") + absolute;
}

namespace {

// The extensions ffmpeg's image reader knows a picture codec by (its image
// tags, those of 5.1 and the few later versions added), in lower case.
bool imageExtension(const QString& path)
{
    // Entries must be in lower case: the lookup lowers the path's extension and then compares
    // exactly.
    static const QStringList extensions{
        QStringLiteral("jpeg"),     QStringLiteral("jpg"),      QStringLiteral("jps"),      QStringLiteral("mpo"),
        QStringLiteral("ljpg"),     QStringLiteral("jls"),      QStringLiteral("png"),      QStringLiteral("pns"),
        QStringLiteral("mng"),      QStringLiteral("ppm"),      QStringLiteral("pnm"),      QStringLiteral("pgm"),
        QStringLiteral("pgmyuv"),   QStringLiteral("pbm"),      QStringLiteral("pam"),      QStringLiteral("pfm"),
        QStringLiteral("phm"),      QStringLiteral("cri"),      QStringLiteral("pix"),      QStringLiteral("dds"),
        QStringLiteral("mpg1-img"), QStringLiteral("mpg2-img"), QStringLiteral("mpg4-img"), QStringLiteral("y"),
        QStringLiteral("raw"),      QStringLiteral("bmp"),      QStringLiteral("tga"),      QStringLiteral("tiff"),
        QStringLiteral("tif"),      QStringLiteral("sgi"),      QStringLiteral("ptx"),      QStringLiteral("pcd"),
        QStringLiteral("pcx"),      QStringLiteral("qoi"),      QStringLiteral("sun"),      QStringLiteral("ras"),
        QStringLiteral("rs"),       QStringLiteral("im1"),      QStringLiteral("im8"),      QStringLiteral("im24"),
        QStringLiteral("im32"),     QStringLiteral("sunras"),   QStringLiteral("svg"),      QStringLiteral("svgz"),
        QStringLiteral("j2c"),      QStringLiteral("jp2"),      QStringLiteral("jpc"),      QStringLiteral("j2k"),
        QStringLiteral("dpx"),      QStringLiteral("exr"),      QStringLiteral("pic"),      QStringLiteral("yuv10"),
        QStringLiteral("webp"),     QStringLiteral("xbm"),      QStringLiteral("xpm"),      QStringLiteral("xface"),
        QStringLiteral("xwd"),      QStringLiteral("img"),      QStringLiteral("ximg"),     QStringLiteral("timg"),
        QStringLiteral("vbn"),      QStringLiteral("jxl"),      QStringLiteral("hdr"),      QStringLiteral("wbmp")};
    // Only the text after the last dot counts. A dot in a folder name does no harm: "/a.png/clip"
    // gives "png/clip", which is not in the list.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && extensions.contains(path.mid(dot + 1).toLower());
}

// Whether the path holds exactly one number placeholder as ffmpeg reads
// them: "%", digits, "d" ("%%" is a plain "%"; any other "%" form spoils it).
bool holdsNumberPlaceholder(const QString& path)
{
    bool found = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) != QLatin1Char('%'))
            continue;
        QChar c;
        do {
            ++i;
            // QChar::isDigit() also accepts digits of other scripts, hence the bound of 128. For
            // "p%03d.png" this skips "03" and leaves i on "d".
            while (i < path.size() && path.at(i).isDigit() && path.at(i).unicode() < 128)
                ++i;
            // A "%" at the very end leaves a null character here, which fails the test for "d"
            // below, so the whole path is no pattern.
            c = i < path.size() ? path.at(i) : QChar();
        } while (c.isDigit() && c.unicode() < 128);
        if (c == QLatin1Char('%'))
            continue;
        // A second placeholder spoils the path too: "a%d_%d.png" gives false.
        if (c != QLatin1Char('d') || found)
            return false;
        found = true;
    }
    return found;
}

// Whether a "%" that is not "%%" comes right before a glob character.
bool holdsGlobEscape(const QString& path)
{
    static const QString globCharacters = QStringLiteral("*?[]{}");
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        if (path.at(i) != QLatin1Char('%'))
            continue;
        if (path.at(i + 1) == QLatin1Char('%')) {
            // Steps over the second "%" of a pair, so that in "%%[" it is not taken for the start
            // of an escape.
            ++i;
            continue;
        }
        if (globCharacters.contains(path.at(i + 1)))
            return true;
    }
    return false;
}

} // namespace

bool imageReaderTakesName(const QString& path)
{
    if (!imageExtension(path))
        return false;
    // The glob escape test matters for "[", "]" and "}", which do not count on their own:
    // "a%[1].png" is taken, "a[1].png" is not.
    return holdsNumberPlaceholder(path) || holdsGlobEscape(path) || path.contains(QLatin1Char('*'))
        || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('{'));
}

bool imageWriterTakesName(const QString& path)
{
    // Glob characters play no part in writing: "a*.png" is a pattern to the reader test but not to
    // this one.
    return imageExtension(path) && holdsNumberPlaceholder(path);
}

QStringList literalInputOptions(const QString& path)
{
    if (!imageReaderTakesName(path))
        return {};
    return {QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-pattern_type"), QStringLiteral("none")};
}

QString literalInputText(const QString& path)
{
    const QStringList options = literalInputOptions(path);
    // The leading space lets the text be appended straight to a command; an empty result adds
    // nothing.
    return options.isEmpty() ? QString() : QLatin1Char(' ') + options.join(QLatin1Char(' '));
}

QStringList inputArguments(const QString& path)
{
    // ffmpeg applies options to the file that follows them, so these must stand before "-i". The
    // path is passed on as given; making it absolute is left to the caller.
    return literalInputOptions(path) + QStringList{QStringLiteral("-i"), path};
}

QString escapedForPattern(const QString& name)
{
    QString escaped = name;
    // Apply this once only: "50%.png" becomes "50%%.png", and a second pass would double the signs
    // again.
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escaped;
}

QStringList frameGrabArguments(const QString& seek, const QString& source, const QStringList& pictureOptions,
                               const QStringList& imageOptions, const QString& target)
{
    const QStringList oneFrame{QStringLiteral("-vframes"), QStringLiteral("1"),       QStringLiteral("-f"),
                               QStringLiteral("image2"),   QStringLiteral("-update"), QStringLiteral("1")};
    // "-ss" before "-i" seeks in the input; placed after it, ffmpeg would decode and drop
    // everything up to that point. The options after the source apply to the target, and "-y"
    // overwrites an existing picture without asking.
    return QStringList{QStringLiteral("-ss"), seek} + inputArguments(source) + pictureOptions + oneFrame + imageOptions
        + QStringList{QStringLiteral("-y"), target};
}

QString checkDecoderProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kestrova-decode");
}

} // namespace kestrova::ffmpeg
