#pragma once

// Which streams of an output an option reaches, as this system's ffmpeg
// tells it in "ffmpeg -h full": the program's own option tables (global,
// per-file, video, audio and subtitle options) and the AVOptions of every
// codec, format, scaler and resampler, with their flags ("E..VA......" is
// an encoding option of video and audio encoders). An output option
// written without a stream specifier reaches every stream that has it; it
// is safe only where it is the file's (the program's, the output file's,
// a muxer's) or of one kind of stream alone.
//
// outputOptionFaults(line) reads a built line as ffmpeg does (the options
// before each "-i" are that input's; those before each output file are
// that output's) and names every output option that reaches streams it is
// not written for.

#include "platform/command_text.h"
#include "support/test_support.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace kestrova::test {

enum class FfmpegReach {
    Unknown,     // this ffmpeg does not know the option (an encoder it was built without)
    WholeFile,   // the program's, the output file's or a muxer's
    OneKind,     // streams of one kind only
    EveryStream, // every stream whose encoder or muxing has it
};

class FfmpegOptionReach {
public:
    // Read from this system's ffmpeg once; empty when it could not run.
    static const FfmpegOptionReach& instance()
    {
        static const FfmpegOptionReach reach = [] {
            FfmpegOptionReach r;
            QString help;
            const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
            if (!ffmpeg.isEmpty()
                && runTool(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("full")},
                           &help)
                    == 0)
                r.read(help);
            return r;
        }();
        return reach;
    }

    bool isEmpty() const { return m_reach.isEmpty(); }

    // The reach of the output option `name` (no "-", no specifier) written
    // without a specifier.
    FfmpegReach reach(const QString& name) const { return m_reach.value(name, FfmpegReach::Unknown); }

    // Whether ffmpeg takes the option with a stream specifier: its own
    // per-stream options and the encoders' options (not the scaler's and the
    // resampler's, nor the file's: "-movflags:v" is refused).
    bool takesSpecifier(const QString& name) const { return m_perStream.contains(name); }

    // The faults of the output options of `line` (a built line, its
    // arguments after the program): "-maxrate reaches every stream" for an
    // option written without a specifier that reaches every stream that has
    // it, "-movflags:v takes no stream specifier" for a file's option
    // written with one. `meantForEveryStream` names the options the line
    // means for every stream of its output.
    QStringList outputOptionFaults(const QString& line, const QSet<QString>& meantForEveryStream = {}) const
    {
        const QStringList args = platform::splitCommandLine(line);
        QStringList faults;
        QStringList pending; // the options since the last input or output
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& arg = args.at(i);
            if (arg == QLatin1String("-i")) {
                pending.clear(); // an input's options
                ++i;
                continue;
            }
            if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) {
                // An output file: the options before it were its own.
                for (const QString& option : pending)
                    faults << optionFault(option, meantForEveryStream);
                pending.clear();
                continue;
            }
            pending << arg;
            if (takesValue(arg.mid(1).section(QLatin1Char(':'), 0, 0)))
                ++i;
        }
        faults.removeAll(QString());
        return faults;
    }

private:
    QString optionFault(const QString& option, const QSet<QString>& meantForEveryStream) const
    {
        const QString written = option.mid(1);
        const qsizetype colon = written.indexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? written : written.left(colon);
        if (colon >= 0) {
            // -metadata and -map_metadata name a stream's metadata so; an
            // option this ffmpeg does not know cannot be told.
            if (name == QLatin1String("metadata") || name == QLatin1String("map_metadata") || takesSpecifier(name)
                || reach(name) == FfmpegReach::Unknown)
                return {};
            return option + QStringLiteral(" takes no stream specifier");
        }
        if (meantForEveryStream.contains(name))
            return {};
        switch (reach(name)) {
        case FfmpegReach::WholeFile:
        case FfmpegReach::OneKind:
            return {};
        case FfmpegReach::EveryStream:
            return option + QStringLiteral(" reaches every stream");
        case FfmpegReach::Unknown:
            return option + QStringLiteral(" is unknown to this ffmpeg and has no stream specifier");
        }
        return {};
    }

    // ffmpeg's switches take no value.
    bool takesValue(const QString& name) const { return !kSwitches.contains(name); }

    void read(const QString& help)
    {
        // ffmpeg's own options, by the section that lists them.
        enum class Section { None, Global, PerFile, PerStream, OneKind, AvOptions };
        Section section = Section::None;
        // The AVOptions of one class: its kind and the flags of its options.
        enum class Class { Codec, Format, Scaler, Resampler, Other };
        Class avClass = Class::Other;
        QHash<QString, QSet<QChar>> encoderKinds; // option: the kinds of the encoder options of that name
        QSet<QString> fileOptions;                // options of a format's or a muxer's
        QSet<QString> ownOptions;                 // ffmpeg's own options
        QSet<QString> bindingFree;                // scaler and resampler options
        static const QRegularExpression own(QStringLiteral("^-([A-Za-z0-9_-]+)(\\s+(\\S+))?"));
        static const QRegularExpression av(QStringLiteral("^  -([A-Za-z0-9_-]+)\\s+<([^>]*)>\\s+([A-Z.]{11})"));
        for (const QString& line : help.split(QLatin1Char('\n'))) {
            if (!line.isEmpty() && !line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char('-'))
                && line.trimmed().endsWith(QLatin1Char(':'))) {
                const QString title = line.trimmed();
                if (title.endsWith(QLatin1String("AVOptions:"))) {
                    section = Section::AvOptions;
                    avClass = title.startsWith(QLatin1String("SWScaler"))             ? Class::Scaler
                        : title.startsWith(QLatin1String("SWResampler"))              ? Class::Resampler
                        : title.startsWith(QLatin1String("AVFormatContext"))          ? Class::Format
                        : title.contains(QLatin1String("muxer"), Qt::CaseInsensitive) ? Class::Format
                                                                                      : Class::Codec;
                } else if (title.startsWith(QLatin1String("Global"))
                           || title.startsWith(QLatin1String("Advanced global"))) {
                    section = Section::Global;
                } else if (title.contains(QLatin1String("per-stream"), Qt::CaseInsensitive)) {
                    section = Section::PerStream;
                } else if (title.contains(QLatin1String("per-file"), Qt::CaseInsensitive)) {
                    section = Section::PerFile;
                } else if (title.contains(QLatin1String("Video options"), Qt::CaseInsensitive)
                           || title.contains(QLatin1String("Audio options"), Qt::CaseInsensitive)
                           || title.contains(QLatin1String("Subtitle options"), Qt::CaseInsensitive)) {
                    section = Section::OneKind;
                } else {
                    section = Section::None;
                }
                continue;
            }
            if (section == Section::AvOptions) {
                const auto m = av.match(line);
                if (!m.hasMatch())
                    continue;
                const QString name = m.captured(1);
                const QString flags = m.captured(3);
                if (avClass == Class::Scaler || avClass == Class::Resampler) {
                    bindingFree.insert(name);
                    encoderKinds[name].insert(avClass == Class::Scaler ? QLatin1Char('V') : QLatin1Char('A'));
                    continue;
                }
                // Options of the output side only: encoders and muxers.
                if (flags.at(0) != QLatin1Char('E'))
                    continue;
                QSet<QChar> kinds;
                for (const QChar kind : {QLatin1Char('V'), QLatin1Char('A'), QLatin1Char('S')})
                    if (flags.contains(kind))
                        kinds.insert(kind);
                if (kinds.isEmpty() || avClass == Class::Format) {
                    fileOptions.insert(name);
                } else {
                    encoderKinds[name].unite(kinds);
                    m_perStream.insert(name);
                    m_encoderOptions.insert(name);
                }
                continue;
            }
            if (section == Section::None)
                continue;
            const auto m = own.match(line);
            if (!m.hasMatch())
                continue;
            const QString name = m.captured(1);
            ownOptions.insert(name);
            switch (section) {
            case Section::Global:
                m_reach.insert(name, FfmpegReach::WholeFile);
                break;
            case Section::PerFile:
                // Most options this section lists apply to every stream
                // (ffmpeg's -c, -profile, -tag, -enc_time_base, ...); those of
                // the file as a whole are named here.
                if (kWholeFileOptions.contains(name)) {
                    m_reach.insert(name, FfmpegReach::WholeFile);
                } else {
                    m_reach.insert(name, FfmpegReach::EveryStream);
                    m_perStream.insert(name);
                }
                break;
            case Section::PerStream:
                m_reach.insert(name, FfmpegReach::EveryStream);
                m_perStream.insert(name);
                break;
            case Section::OneKind:
                // -ab and -b are aliases of -b:a and -b:v.
                if (!m_reach.contains(name))
                    m_reach.insert(name, FfmpegReach::OneKind);
                if (name != QLatin1String("ab") && name != QLatin1String("b"))
                    m_perStream.insert(name);
                break;
            default:
                break;
            }
        }
        // The AVOptions of the names ffmpeg's own options do not take.
        for (auto it = encoderKinds.constBegin(); it != encoderKinds.constEnd(); ++it) {
            if (ownOptions.contains(it.key()))
                continue;
            if (fileOptions.contains(it.key()))
                m_reach.insert(it.key(), FfmpegReach::WholeFile);
            else
                m_reach.insert(it.key(), it.value().size() > 1 ? FfmpegReach::EveryStream : FfmpegReach::OneKind);
        }
        for (const QString& name : fileOptions)
            if (!ownOptions.contains(name) && !m_reach.contains(name))
                m_reach.insert(name, FfmpegReach::WholeFile);
        // The scaler's and the resampler's options take no specifier, but
        // where an encoder's option has the name (-flags, -cutoff).
        for (const QString& name : bindingFree)
            if (!m_encoderOptions.contains(name))
                m_perStream.remove(name);
    }

    // The options of ffmpeg's per-file lists that act on the file as a whole.
    inline static const QSet<QString> kWholeFileOptions = {
        QStringLiteral("f"),
        QStringLiteral("map_metadata"),
        QStringLiteral("t"),
        QStringLiteral("to"),
        QStringLiteral("fs"),
        QStringLiteral("ss"),
        QStringLiteral("sseof"),
        QStringLiteral("seek_timestamp"),
        QStringLiteral("timestamp"),
        QStringLiteral("metadata"),
        QStringLiteral("program"),
        QStringLiteral("target"),
        QStringLiteral("map"),
        QStringLiteral("map_channel"),
        QStringLiteral("map_chapters"),
        QStringLiteral("accurate_seek"),
        QStringLiteral("isync"),
        QStringLiteral("itsoffset"),
        QStringLiteral("re"),
        QStringLiteral("readrate"),
        QStringLiteral("shortest"),
        QStringLiteral("attach"),
        QStringLiteral("dump_attachment"),
        QStringLiteral("stream_loop"),
        QStringLiteral("thread_queue_size"),
        QStringLiteral("find_stream_info"),
        QStringLiteral("muxdelay"),
        QStringLiteral("muxpreload"),
        QStringLiteral("dframes"),
        QStringLiteral("dcodec"),
    };
    // ffmpeg's switches (its boolean options take no value).
    inline static const QSet<QString> kSwitches = {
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
        QStringLiteral("benchmark"),
    };

    QHash<QString, FfmpegReach> m_reach;
    QSet<QString> m_perStream;
    QSet<QString> m_encoderOptions;
};

} // namespace kestrova::test
