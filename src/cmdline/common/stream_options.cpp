/*
 * Finds the options in a piece of ffmpeg command text that would reach every stream because they
 * carry no specifier, and either binds them to one stream or lists them. The text is cut into
 * argument spans, forEachOption walks these and steps over values, and the reach table sorts the
 * names. Both public walkers depend on the switch list being right, since it decides whether the
 * next argument is a value or an option. Edits are made by position in the original text, so its
 * quoting and spacing survive.
 */
#include "cmdline/common/stream_options.h"

#include <QHash>

#include <vector>

namespace kestrova {

namespace {

// The options that do not reach every stream when written without a
// specifier, by ffmpeg's own tables.
const QHash<QString, OptionReach>& reachTable()
{
    // Built once, on the first call. A name left out counts as EveryStream, so an option of the
    // whole file that is missing here would be given a stream specifier by boundToStreams.
    static const QHash<QString, OptionReach> table = [] {
        QHash<QString, OptionReach> t;
        const auto put = [&t](OptionReach reach, std::initializer_list<const char*> names) {
            for (const char* name : names)
                t.insert(QLatin1String(name), reach);
        };
        // The program's own options.
        put(OptionReach::WholeFile,
            {"y",
             "n",
             "vsync",
             "async",
             "filter_complex",
             "lavfi",
             "filter_complex_script",
             "filter_threads",
             "filter_complex_threads",
             "copyts",
             "start_at_zero",
             "copytb",
             "stats",
             "nostats",
             "stats_period",
             "progress",
             "loglevel",
             "v",
             "hide_banner",
             "benchmark",
             "xerror",
             "abort_on",
             "max_error_rate",
             "ignore_unknown",
             "copy_unknown",
             "dts_delta_threshold",
             "dts_error_threshold",
             "frame_drop_threshold",
             "nostdin",
             "stdin"});
        // The output file's.
        put(OptionReach::WholeFile,
            {"f",
             "t",
             "to",
             "fs",
             "ss",
             "sseof",
             "target",
             "map",
             "map_metadata",
             "map_chapters",
             "map_channel",
             "metadata",
             "program",
             "timestamp",
             "attach",
             "shortest",
             "itsoffset",
             "re",
             "readrate",
             "accurate_seek",
             "seek_timestamp",
             "isync",
             "muxdelay",
             "muxpreload"});
        // The muxer's (" -strict" is the file's and every encoder's
        // strictness at once).
        put(OptionReach::WholeFile,
            {"strict",
             "fflags",
             "avoid_negative_ts",
             "max_interleave_delta",
             "flush_packets",
             "movflags",
             "brand",
             "video_track_timescale",
             "cluster_time_limit",
             "dash",
             "mpegts_m2ts_mode",
             "mpegts_flags",
             "mpegts_copyts",
             "mpegts_pmt_start_pid",
             "mpegts_start_pid",
             "pes_payload_size",
             "muxrate",
             "segment_time",
             "segment_times",
             "segment_list",
             "segment_list_flags",
             "reset_timestamps",
             "break_non_keyframes",
             "loop",
             "final_delay"});
        // ffmpeg's video options, the scaler's among them.
        put(OptionReach::OneKind,
            {"r",
             "s",
             "aspect",
             "vn",
             "vcodec",
             "pass",
             "passlogfile",
             "vf",
             "pix_fmt",
             "force_fps",
             "force_key_frames",
             "top",
             "timecode",
             "vtag",
             "fpsmax",
             "intra_matrix",
             "inter_matrix",
             "chroma_intra_matrix",
             "rc_override",
             "fps_mode",
             "vframes",
             "b",
             "sws_flags",
             "sws_dither"});
        // Its audio options, the resampler's among them (which, as the
        // scaler's, take no specifier), and its subtitle and data options.
        put(OptionReach::OneKind,
            {"ar", "ac", "an", "acodec", "af", "ab", "aq", "atag", "sample_fmt", "channel_layout", "ch_layout",
             "aframes", "guess_layout_max", "matrix_encoding"});
        put(OptionReach::OneKind, {"sn", "scodec", "stag", "canvas_size", "fix_sub_duration"});
        put(OptionReach::OneKind, {"dn", "dcodec", "dframes"});
        return t;
    }();
    return table;
}

// ffmpeg's switches: options that take no value.
bool isSwitch(QStringView name)
{
    // A name not listed counts as taking a value. A switch missing here would therefore swallow
    // the argument after it, and an option standing there would go unnoticed.
    static const QStringList switches = {
        QStringLiteral("y"),
        QStringLiteral("n"),
        QStringLiteral("vn"),
        QStringLiteral("an"),
        QStringLiteral("sn"),
        QStringLiteral("dn"),
        QStringLiteral("shortest"),
        QStringLiteral("copyts"),
        QStringLiteral("start_at_zero"),
        QStringLiteral("stats"),
        QStringLiteral("nostats"),
        QStringLiteral("hide_banner"),
        QStringLiteral("benchmark"),
        QStringLiteral("re"),
        QStringLiteral("accurate_seek"),
        QStringLiteral("noaccurate_seek"),
        QStringLiteral("force_fps"),
        QStringLiteral("copyinkf"),
        QStringLiteral("ignore_unknown"),
        QStringLiteral("copy_unknown"),
        QStringLiteral("autorotate"),
        QStringLiteral("noautorotate"),
        QStringLiteral("nostdin"),
        QStringLiteral("stdin"),
        QStringLiteral("xerror"),
        QStringLiteral("bitexact"),
        QStringLiteral("debug_ts"),
        QStringLiteral("psnr"),
        QStringLiteral("qphist"),
        QStringLiteral("vstats"),
        QStringLiteral("fix_sub_duration"),
    };
    return switches.contains(name);
}

// The place of one argument in a command text, under the splitting rule of
// platform/command_text.h.
struct Span {
    // Half-open positions in the original text, quotes included: in -vf "a b" -y the spans are
    // 0-3, 4-9 and 10-12.
    qsizetype begin = 0;
    qsizetype end = 0;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::vector<Span> argumentSpans(const QString& text)
{
    std::vector<Span> spans;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && isBlank(text.at(i)))
            ++i;
        if (i >= size)
            break;
        const qsizetype begin = i;
        bool quoted = false;
        // Blanks inside quotes belong to the argument, and quotes may open or close in its middle.
        // A quote that is never closed runs the argument on to the end of the text.
        while (i < size && (quoted || !isBlank(text.at(i)))) {
            const QChar c = text.at(i);
            // Inside quotes a backslash before a quote or another backslash hides that character:
            // this step passes the backslash, the one below the character itself. Without it the
            // \" in "a\"b" would close the quotes early. Elsewhere a backslash is an ordinary
            // character.
            if (quoted && c == u'\\' && i + 1 < size && (text.at(i + 1) == u'"' || text.at(i + 1) == u'\\'))
                ++i;
            else if (c == u'"')
                quoted = !quoted;
            ++i;
        }
        spans.push_back({begin, i});
    }
    return spans;
}

// An option's name: the argument after its "-", up to its specifier.
QStringView optionName(QStringView argument)
{
    // Expects the leading "-" to be there and drops it unchecked; "-c:v:0" gives "c".
    const QStringView name = argument.mid(1);
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? name : name.left(colon);
}

// Calls `each(argument, span, value)` for every option of `text` (an
// argument starting with "-" where an option may stand), with its value's
// text (empty for a switch).
template <class Each>
void forEachOption(const QString& text, Each each)
{
    const std::vector<Span> spans = argumentSpans(text);
    for (size_t i = 0; i < spans.size(); ++i) {
        const QStringView argument = QStringView(text).mid(spans[i].begin, spans[i].end - spans[i].begin);
        // A lone "-" is no option, and an argument with a quote in it is taken as text rather than
        // as an option name.
        if (argument.size() < 2 || argument.front() != u'-' || argument.contains(u'"'))
            continue;
        // An option that ends the text has no value to take and is reported with an empty one.
        const bool value = optionTakesValue(optionName(argument)) && i + 1 < spans.size();
        const QStringView valueText =
            value ? QStringView(text).mid(spans[i + 1].begin, spans[i + 1].end - spans[i + 1].begin) : QStringView();
        // The views point into `text`, so a callback that keeps one past the walk has to copy it.
        each(argument, spans[i], valueText);
        // Stepping over the value keeps one that starts with "-" from being read as an option, as
        // "-0:a" in "-map -0:a".
        if (value)
            ++i;
    }
}

bool meantForEveryStream(QStringView argument, QStringView value)
{
    // These are meant to hold for the whole output, so optionsForEveryStream leaves them out: "-c
    // copy" is passed over, while "-c" with an encoder's name is listed. boundToStreams does not
    // ask here and binds them like the others.
    if (argument == u"-max_muxing_queue_size")
        return true;
    return (argument == u"-c" || argument == u"-codec") && value == u"copy";
}

} // namespace

OptionReach unspecifiedOptionReach(QStringView name)
{
    const auto& table = reachTable();
    const auto found = table.constFind(name.toString());
    // The lookup is by exact case and expects the name without "-" or specifier: "map" gives
    // WholeFile, "b" OneKind, and "crf", which is not in the table, EveryStream.
    return found == table.constEnd() ? OptionReach::EveryStream : *found;
}

bool optionTakesValue(QStringView name)
{
    return !isSwitch(name);
}

QString boundToStreams(const QString& piece, QStringView specifier)
{
    std::vector<qsizetype> ends;
    forEachOption(piece, [&](QStringView argument, const Span& span, QStringView) {
        // An option with a colon already names its streams and stays as it is. Without one, the
        // text after the "-" is the whole name, so it can be looked up directly.
        if (!argument.contains(u':') && unspecifiedOptionReach(argument.mid(1)) == OptionReach::EveryStream)
            ends.push_back(span.end);
    });
    QString bound = piece;
    const QString suffix = QLatin1Char(':') + specifier.toString();
    // Works from the last position to the first, because an insertion moves everything behind it.
    // With "v:0", "-crf 20 -preset slow" takes the suffix at 15 and then at 4, giving "-crf:v:0 20
    // -preset:v:0 slow"; in the other order the 15 would be out of date.
    for (auto it = ends.rbegin(); it != ends.rend(); ++it)
        bound.insert(*it, suffix);
    return bound;
}

QStringList optionsForEveryStream(const QString& piece)
{
    QStringList options;
    forEachOption(piece, [&](QStringView argument, const Span&, QStringView value) {
        // Options are listed with their "-" but without their value, in the order of the text, and
        // one written twice is listed twice. "-c copy -crf 20 -b:v 2M" gives just "-crf".
        if (!argument.contains(u':') && unspecifiedOptionReach(argument.mid(1)) == OptionReach::EveryStream
            && !meantForEveryStream(argument, value))
            options << argument.toString();
    });
    return options;
}

} // namespace kestrova
