// Burned-in timecodes and text.

#include "batch/text_compare.h"
#include "cmdline/common/filter_values.h"
#include "cmdline/common/font_table.h"
#include "cmdline/common/source_time.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/video_filters/video_filter_kinds.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/video_record.h"

#include <QDate>
#include <QLocale>

namespace kestrova::videokinds {

using namespace cmdtext;
using filtertext::hundredths;
using filtertext::row;

namespace {

// "fontfile=<path>" for the font name; empty when no font file is known,
// so that drawtext takes fontconfig's default.
QString fontFileOption(const QString& fontName)
{
    const QString file = FontNameToFontFile(fontName);
    // An empty result is dropped by joined(), so a missing font file leaves no stray ":" among the
    // options.
    return file.isEmpty() ? QString() : QLatin1String("fontfile=") + file;
}

// "key=value" options joined by ":" (the empty ones left out).
QString joined(std::initializer_list<QString> options)
{
    QString text;
    for (const QString& option : options) {
        if (option.isEmpty())
            continue;
        // The separator depends on what has been written, not on the place in the list, so a
        // skipped first option leaves no leading ":". {"", "fontsize=24", "x=20"} gives
        // "fontsize=24:x=20".
        if (!text.isEmpty())
            text += QLatin1Char(':');
        text += option;
    }
    return text;
}

// The output frame rate as a number: the video stream's choice ("25fps
// PAL"), or the source's rate when the choice is "Original".
QString outputRate(const BatchItem& item)
{
    // An item without a video record gives an empty text, which is not "Original"; the source's
    // rate is not consulted then.
    const auto video = item.video();
    QString rate = video ? video->fps : QString();
    if (sameText(rate, QStringLiteral("Original")))
        rate = item.VideoFPS;
    // The words come off one after the other, with a trim after each, so that number() gets the
    // bare figure: "25FPS PAL" becomes "25 PAL", then "25".
    for (const char* word : {"FPS", "PAL", "NTSC"})
        rate = removeFirst(rate, QLatin1String(word)).trimmed();
    return numText(number(rate));
}

} // namespace

// Appends up to two drawtext nodes: one for the frame number, picture type and time that are
// switched on, and one with a running timecode when RenderTimecodeCustom is set. Both share the
// head (size and font) and the tail (colours and box); only text, rate and position differ.
void renderTimecode(VideoFilterContext& c, const FilterObject& f)
{
    const QString size = filtertext::checkedNumber(f.RenderTimecodeFontSize, "Render Timecode",
                                                   "RenderTimecodeFontSize", filtertext::Sign::NotNegative);
    const double s = number(size);
    // Distance of the text's upper edge from the bottom of the picture. At size 24 this is 34,
    // which leaves about 10 pixels below the line.
    const QString below = numText(s + 10);
    // Indexed by RenderTimecodePos: 0 to 2 are left, centre and right at the top, 3 is the middle
    // of the picture, 4 to 6 are left, centre and right at the bottom. secondLine below has to
    // keep the same order.
    const QString firstLine[] = {QStringLiteral("x=20: y=20"),
                                 QStringLiteral("x=(main_w/2)-(text_w/2): y=20"),
                                 QStringLiteral("x=main_w-20-text_w: y=20"),
                                 QStringLiteral("x=(main_w/2)-(text_w/2):y=(main_h/2)-(text_h/2)"),
                                 QLatin1String("x=20: y=main_h-") + below,
                                 QLatin1String("x=(main_w/2)-(tw/2): y=main_h-") + below,
                                 QLatin1String("x=main_w-20-text_w: y=main_h-") + below};
    const qint64 at = f.RenderTimecodePos;
    // The test keeps a number outside 0 to 6 from reading past the array; the position is then
    // empty.
    QString position = at >= 0 && at < 7 ? firstLine[at] : QString();
    const QString head = QLatin1String("drawtext=")
        + joined({QLatin1String("fontsize=") + size, fontFileOption(QStringLiteral("Arial"))});
    const QString tail =
        QLatin1String(": fontcolor=white@1: box=1: boxcolor=0x00000000@") + hundredths(f.RenderTimecodeOpacity);

    // The parts gather in one string, with a blank only between two of them: number and type
    // together give "frame %{n} %{pict_type}".
    QString text;
    if (f.RenderTimecodeFrameNumber)
        text = QStringLiteral("frame %{n}");
    if (f.RenderTimecodeFrameType)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1String("%{pict_type}");
    // The four backslashes are two in the finished text; they escape a colon that would otherwise
    // end the option. The node made below is marked SourceTime::Pts under the same condition that
    // writes this token, so the two must change together.
    if (f.RenderTimecodeReal)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1String("%{pts \\\\: hms")
            + QString::fromUtf16(PtsOffsetToken) + QLatin1Char('}');
    // With none of the three parts chosen there is no first node, and the timecode below keeps the
    // first line's position. append() can give no node, hence the test before it is marked.
    if (!text.isEmpty())
        if (GraphNode* node = c.append(head + QLatin1String(": text=") + text + QLatin1String(": r=")
                                       + outputRate(c.item) + QLatin1String(" :") + position + tail);
            node && f.RenderTimecodeReal)
            node->sourceTime = SourceTime::Pts;

    if (!f.RenderTimecodeCustom)
        return;
    if (!text.isEmpty()) {
        // A second line: below the first at the top, above it at the bottom.
        const QString under = numText(s + 20);
        const QString over = numText(s * 2);
        const QString secondLine[] = {QLatin1String("x=20: y=") + under,
                                      QLatin1String("x=(main_w/2)-(text_w/2): y=") + under,
                                      QLatin1String("x=main_w-20-text_w: y=") + under,
                                      QStringLiteral("x=(main_w/2)-(text_w/2):y=(main_h/2)-(text_h/2)+20"),
                                      QLatin1String("x=20: y=main_h-10-") + over,
                                      QLatin1String("x=(main_w/2)-(tw/2): y=main_h-10-") + over,
                                      QLatin1String("x=main_w-20-text_w: y=main_h-10-") + over};
        position = at >= 0 && at < 7 ? secondLine[at] : QString();
    }
    // Each text begins with the quote that closes "timecode='" and ends with the ":" before the
    // position. RenderTimecodeType indexes this list and rateValues alike, so the rows of both
    // must match.
    static const char* const rates[] = {"': r=25: ", "': r=30: ", "': r=23.976: ", "': r=24: ", "': r=29.97: "};
    static const double rateValues[] = {25, 30, 23.976, 24, 29.97};
    // An empty row leaves the function before rateValues is indexed with the same number; this
    // check has to stay ahead of that use.
    const QString rate = row(rates, f.RenderTimecodeType);
    if (rate.isEmpty())
        return;
    QString start = filtertext::checkedTimecode(f.RenderTimeCodeStart, "Render Timecode", "RenderTimeCodeStart");
    // Type 0 is the 25 fps row, and a ";" marks a drop-frame timecode. "01:00:00;00" is written as
    // "01\:00\:00;00", since a bare colon would separate options. No token goes into this node, so
    // its sourceTime is left alone.
    if (f.RenderTimecodeType == 0 && start.contains(QLatin1Char(';'))) {
        // Drop-frame counting is not a 25 fps count: the text as written.
        start.replace(QLatin1Char(':'), QLatin1String("\\:"));
        c.append(head + QLatin1String(": timecode='") + start + rate + position + tail);
        return;
    }
    // The first frame shows the source's timecode at the seek.
    if (GraphNode* node =
            c.append(head + QLatin1String(": timecode='")
                     + sourceTimecodeToken(c.build, start, rateValues[f.RenderTimecodeType]) + rate + position + tail))
        node->sourceTime = SourceTime::Timecode;
}

// Builds a single drawtext node from font, text, position, shadow and box, in that order. The one
// alpha value goes to the text, its shadow and its box, so the three are equally transparent.
void drawText(VideoFilterContext& c, const FilterObject& f)
{
    const QString alpha = hundredths(f.DrawTextAlpha);
    const QString size =
        filtertext::checkedNumber(f.DrawTextSize, "Draw Text", "DrawTextSize", filtertext::Sign::NotNegative);
    QString text = QLatin1String("drawtext=")
        + joined({fontFileOption(f.DrawTextFont), QLatin1String("fontsize=") + size,
                  QLatin1String("fontcolor=0x") + filtertext::hexColour(f.DrawTextColor) + QLatin1Char('@') + alpha});
    // 0 is the typed text, 1 the output file's name, 2 the date, 3 the frame number, 4 the time in
    // seconds and 5 the time as hours, minutes and seconds. Text from outside goes through
    // drawtextValue(); the "%{...}" expansions must not, as drawtext has to read them itself.
    switch (f.DrawTextsetText) {
    case 0:
        text += QLatin1String(":text=") + filtertext::drawtextValue(f.DrawTextText);
        break;
    case 1:
        text += QLatin1String(":text=")
            + filtertext::drawtextValue(requireObject(c.item.outputFile, "no output file").name());
        break;
    case 2:
        // The date is that of the moment the command line is built, in the long format of the
        // system's language, and stays the same through the whole encode.
        text += QLatin1String(":text=")
            + filtertext::drawtextValue(QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat));
        break;
    case 3:
        text += QLatin1String(":text=%{n}");
        break;
    // The times are the source's, also on a trimmed item (source_time.h).
    case 4:
        // This expansion stands in single quotes and so takes the quoted form of the token; case 5
        // has no quotes and takes the plain one.
        text += QLatin1String(":text='%{pts") + QString::fromUtf16(QuotedPtsOffsetToken) + QLatin1String("}'");
        break;
    case 5:
        text += QLatin1String(":text=%{pts \\\\: hms") + QString::fromUtf16(PtsOffsetToken) + QLatin1Char('}');
        break;
    default:
        break;
    }
    if (f.DrawTextScrolling) {
        // t is the time in seconds. With a divisor of 5 the text starts at the right edge (x=w)
        // and its left side reaches x=0 after 5 seconds. The horizontal position settings are not
        // read while the text scrolls.
        text += QLatin1String(":x=w-t*w/") + filtertext::divided(f.DrawTextScrollSpeed, 10);
    } else {
        // Row 0 is empty because 0 stands for the user's own expression, which is checked and
        // written instead of a row. The vertical list below works the same way, and applies to
        // scrolling text too.
        static const char* const xs[] = {"", ":x=20", ":x=main_w/2-tw/2", ":x=main_w-30"};
        text += f.DrawTextPosXSet == 0 ? QLatin1String(":x=")
                + filtertext::graphValue(filtertext::checkedExpression(f.DrawTextPosX, "Draw Text", "DrawTextPosX"))
                                       : row(xs, f.DrawTextPosXSet);
    }
    static const char* const ys[] = {"", ":y=20", ":y=main_h/2", ":y=main_h-30"};
    text += f.DrawTextPosYSet == 0 ? QLatin1String(":y=")
            + filtertext::graphValue(filtertext::checkedExpression(f.DrawTextPosY, "Draw Text", "DrawTextPosY"))
                                   : row(ys, f.DrawTextPosYSet);
    text += QLatin1String(":shadowx=") + intText(f.DrawTextShadowX) + QLatin1String(":shadowy=")
        + intText(f.DrawTextShadowY) + QLatin1String(":shadowcolor=") + filtertext::hexColour(f.DrawTextShadowColor)
        + QLatin1Char('@') + alpha;
    if (f.DrawTextBox)
        text += QLatin1String(":box=1:boxcolor=") + filtertext::hexColour(f.DrawTextBoxColor) + QLatin1Char('@') + alpha
            + QLatin1String(":borderw=") + intText(f.DrawTextBoxBorderW);
    // The times shown are the source's, whatever filters before changed them.
    if (GraphNode* node = c.append(text); node && (f.DrawTextsetText == 4 || f.DrawTextsetText == 5))
        node->sourceTime = SourceTime::Pts;
}

} // namespace kestrova::videokinds
