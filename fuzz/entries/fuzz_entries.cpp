/*
 * Hands arbitrary bytes to the program's readers, parsers and command-line builders, and aborts
 * the process when a rule that has to hold for any input is broken. An entry is a function of one
 * byte array, looked up by name in the table near the end. Some entries check that what was
 * written reads back the same, some check ranges or compare results, and some only call the
 * parsers to see that they come through. Entries that work on the batch, the preferences or the
 * presets host share that global state, so they reset it around their work. preparePrivateHome()
 * belongs before the entries, because several of them write and delete files in the per-user
 * folder.
 */
#include "fuzz/entries/fuzz_entries.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/state_reset.h"
#include "check/encode_report.h"
#include "check/output_decode.h"
#include "check/picture_ends.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/output_naming.h"
#include "decoder/animated_webp.h"
#include "decoder/request.h"
#include "engine/analysis_passes.h"
#include "engine/progress_parse.h"
#include "ffmpeg/console_lines.h"
#include "media/chapter_metadata.h"
#include "media/frame_rate_scan.h"
#include "media/mediainfo.h"
#include "media/new_item.h"
#include "media/probe_facts.h"
#include "media/probe_parsers.h"
#include "platform/command_text.h"
#include "platform/user_folders.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/update_check.h"
#include "presets/builtin_presets.h"
#include "presets/fake_presets_host.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "presets/preset_trust.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "tools/watch_folder_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace kestrova::fuzz {

namespace {

// A broken rule of a reader: said on stderr, then the process aborts, which
// the fuzzer and the tests both take as a failure.
[[noreturn]] void broken(const char* rule, const QString& detail = QString())
{
    // stderr is not fully buffered, so the message is out before abort(), which runs no
    // destructors and none of the entry's clean-up. Files and folders of the failing input
    // therefore stay on disk.
    std::fprintf(stderr, "fuzz rule broken: %s\n%s\n", rule, qUtf8Printable(detail));
    std::abort();
}

// The module state and preferences as at start-up, with no items.
void freshState()
{
    // Three stores are reset, since an entry can touch each of them. Assigning a default
    // Preferences replaces the whole record, so no setting of an earlier input lives on.
    initialiseModuleState();
    BatchItems.clear();
    prefs() = Preferences{};
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when every byte was accepted. The file is closed as f goes out of scope, so a reader
// called next finds the content complete.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A folder of the per-user folder that the entries use as source and
// destination folders; emptied before each input.
QString workFolder(const char* name)
{
    // workFolder("preset") gives fuzz-preset with an empty "out" inside it. Removing the old tree
    // first matters after an aborted run, whose output would otherwise be met by the next input.
    // The path returned has no trailing slash; callers append "/out" themselves.
    const QString path = platform::userDataFolder() + QStringLiteral("/fuzz-") + QString::fromLatin1(name);
    QDir dir(path);
    dir.removeRecursively();
    QDir().mkpath(path + QStringLiteral("/out"));
    return path;
}

// An item as the import leaves it for a small H.264 + AAC source.
BatchItemPtr sourceItem(const QString& folder)
{
    // Only the path of source.mov is set; the file itself is not created here.
    BatchItemPtr item = makeBuiltinMovPresetItem();
    item->sourcePath = makeFile(folder + QStringLiteral("/source.mov"));
    item->destinationPath = makeFile(folder + QStringLiteral("/out"));
    item->VideoStreams = QStringLiteral(
        "Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 160x120, 25 fps");
    item->AudioStreams = QStringLiteral(
        "Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, mono, fltp, 69 kb/s (default)\r\n");
    // These fields say again what the two stream lines above say, so a change to one side needs
    // the other: 160x120 with square pixels (SAR 1:1) is DAR 4:3, and 25 fps, 48000 Hz and 69 kb/s
    // appear in both.
    item->VideoCodec = QStringLiteral("H264 (HIGH) (AVC1 / 0X31637661)");
    item->VideoResolution = QStringLiteral("160X120");
    item->VideoSARDAR = QStringLiteral("SAR 1:1 DAR 4:3");
    item->VideoFPS = QStringLiteral("25");
    item->PlayTime = QStringLiteral("00:00:01.00");
    item->AudioCodec = QStringLiteral("AAC (LC) (MP4A / 0X6134706D)");
    item->AudioChannels = QStringLiteral("mono");
    item->AudioSampleRate = QStringLiteral("48000 HZ");
    item->AudioBitrate = QStringLiteral("69");
    return item;
}

// The builder's errors for what the user is told; anything else escapes.
// False when the builder refused the line.
bool buildLines(const BatchItemPtr& item)
{
    try {
        BuildFFmpegCommandLine(item);
        return true;
    } catch (const CommandLineBuildError&) {
        // With arbitrary presets a refusal is an ordinary outcome, so it is a return value and no
        // broken rule. presetFile() ignores it; namesWithFilters() turns it into nullopt.
        return false;
    }
}

QStringList linesOf(const QByteArray& input)
{
    // "\r\n" has to come first in the pattern: "a\r\nb" then gives two lines, while matching "\r"
    // first would put an empty line between them. Bytes that are no UTF-8 become replacement
    // characters, and empty input gives one empty line.
    return QString::fromUtf8(input).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

} // namespace

// Moves the process into a throw-away home. It has to run before the application object is made
// and before any code asks for a user folder, since both go by the environment set here.
void preparePrivateHome()
{
    // mkdtemp() replaces the XXXXXX in place, so the pattern must be a writable string, and `made`
    // points into it. When no folder can be made, the environment's folders stay as they were and
    // only the two settings at the end apply.
    std::string pattern = QDir::tempPath().toStdString() + "/kestrova-fuzz-home-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) {
        const QByteArray home(made);
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
        QDir().mkpath(QString::fromLocal8Bit(home + "/.runtime"));
        // Qt checks that the runtime folder belongs to the user alone, so it gets owner rights
        // only (0700).
        QFile::setPermissions(QString::fromLocal8Bit(home + "/.runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Qt reads the platform name when the application object is constructed; "offscreen" lets it
    // start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

// ---------------------------------------------------------------- settings

void settingsFile(const QByteArray& input)
{
    platform::ensureUserDataFolder();
    const QString path = settingsFilePath();
    if (!writeFile(path, input))
        broken("the settings file could not be written for the test");
    // The first round may settle values to this screen (window places);
    // from then on a file the program wrote must read back to itself.
    const auto round = [&path] {
        // Without the reset a setting that the file lost would still be in memory from the round
        // before, would be saved again, and the loss would go unseen.
        freshState();
        LoadPreferences();
        SavePreferences();
        return fileBytes(path);
    };
    // The result of this round is dropped on purpose. `first` is then the file after two rounds of
    // loading and saving and `second` after three, so only files the program wrote itself are
    // compared.
    round();
    const QByteArray first = round();
    const QByteArray second = round();
    if (first != second)
        broken("a settings file the program wrote reads back to other settings",
               QString::fromUtf8(first) + QStringLiteral("\n----\n") + QString::fromUtf8(second));
    QFile::remove(path);
    // The copies of inputs that could not be read whole.
    const QDir folder = QFileInfo(path).absoluteDir();
    // Left alone, these copies would pile up from input to input. Hidden is in the filter so that
    // names starting with a dot are found too.
    for (const QString& copy : folder.entryList({QStringLiteral("*.damaged")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(copy));
    freshState();
}

// ---------------------------------------------------------------- presets

void presetFile(const QByteArray& input)
{
    platform::ensureUserDataFolder();
    const QString folder = workFolder("preset");
    freshState();
    BatchItemPtr item = sourceItem(folder);
    // The item is in the batch and is also its selected row, so code that goes by the selection
    // meets the same item the preset is applied to.
    BatchItems.append(item);
    batchListView().SelectedBatchIndex = 0;
    FakePresetsHost host; // shows nothing, says yes to every question
    host.answer = true;
    // The global pointer now refers to a local object, so it has to be set back to null before
    // this function returns.
    setPresetsHost(&host);
    // Answers kept from an earlier input would make the result depend on the order of inputs.
    presets::forgetOptionsAnswers();

    // A preset that is not applied skips the checks but still goes through the clean-up below.
    if (applyPresetBytes(input, false, QStringLiteral("fuzz"), *item)) {
        (void)buildPresetText(*item);
        // The result is ignored: after a refusal the encode line is split all the same, whatever
        // it holds, and only has to get through the splitter.
        buildLines(item);
        platform::splitCommandLineChecked(item->plan.encodeLine);
        // Whatever the preset holds, the output stays in its folder.
        if (item->outputFile) {
            // Canonical paths have ".." and symbolic links resolved, so the real folders are
            // compared: an output of out/../x.mp4 has the work folder as its parent and fails. The
            // canonical path of a folder that does not exist is empty, so an output in such a
            // folder fails as well.
            const QString outDir = QFileInfo(folder + QStringLiteral("/out")).canonicalFilePath();
            const QString parent = QFileInfo(QFileInfo(item->outputFile->path()).absolutePath()).canonicalFilePath();
            if (parent != outDir)
                broken("a preset led the output out of its folder", item->outputFile->path());
        }
    }
    setPresetsHost(nullptr);
    freshState();
    QDir(folder).removeRecursively();
}

// ---------------------------------------------------------------- probes

void probeOutput(const QByteArray& input)
{
    const QString text = QString::fromUtf8(input);
    // The text is first read as a whole, as for a new item. None of the results in this entry are
    // compared; the parsers only have to come through.
    const ProbeFacts facts = ReadProbeFacts(text, input.size());
    auto item = std::make_shared<BatchItem>();
    fillNewItem(*item, facts, makeFile(QStringLiteral("/media/source.mov")), Picture(), ColourFacts(), NewItemChoice());
    (void)audioSummary(*item);
    (void)videoSummary(*item);
    // Each line goes to every parser, including those meant for another kind of line, so each has
    // to cope with text that does not match it.
    for (const QString& line : linesOf(input)) {
        (void)GetStreamText(line);
        (void)GetStreamNumber(line);
        (void)GetDuration(line);
        (void)GetTotalBitrate(line);
        (void)GetVideoCodec(line);
        (void)GetAudioCodec(line);
        (void)GetPixelFormat(line);
        (void)GetResolution(line);
        (void)GetSARDAR(line);
        (void)GetVideoBitrate(line);
        (void)GetFrameRate(line);
        (void)GetAudioSampleRate(line);
        (void)GetAudioChannels(line);
        (void)GetStreamBitrate(line);
        (void)GetLanguageTag(line);
        (void)GetStreamIndexText(line);
        (void)TrimChapterLine(line);
        (void)cutCodecTag(line);
    }
    // The same text as the packet list the import reads a picture's rates
    // from (ffmpeg's framecrc lines).
    (void)timesStepBack(text);
    (void)highestFrameRate(text);
    (void)averageFrameRate(text);
}

void mediaInfoReport(const QByteArray& input)
{
    // Both readers get the same lines. Nothing is compared, so this entry fails only when a reader
    // or the filling of the item does.
    const QStringList lines = linesOf(input);
    const MediaInfoFacts facts = parseMediaInfoReport(lines);
    const ColourFacts colours = readColourFacts(lines);
    (void)colours;
    auto item = std::make_shared<BatchItem>();
    fillItemFromMediaInfo(*item, facts, makeFile(QStringLiteral("/media/source.mov")), Picture());
}

// ---------------------------------------------------------------- engine

void progressOutput(const QByteArray& input)
{
    auto item = std::make_shared<BatchItem>();
    // The one-pass and multi-pass parsers keep running values between lines, so each has counters
    // of its own. The item is shared by both.
    engine::ProgressCounters one;
    engine::ProgressCounters multi;
    // NUL bytes mark where one read of the output ends and the next begins. For "10\0frame=1" the
    // length is 10 and there are two chunks; the first is still read as console text too. A first
    // chunk that is no number gives length 0, so the parsers also meet a job of unknown length.
    const QList<QByteArray> chunks = input.split('\0');
    // The first chunk may give the job's length, in seconds.
    one.progressmax = multi.progressmax = chunks.isEmpty() ? 0 : chunks.first().trimmed().toLongLong();
    // The check's reading of the same output, line by line with its kinds,
    // as the encode gives it.
    engine::EncodeReport report;
    report.begin({QStringLiteral("-i"), QStringLiteral("/media/source.mov"), QStringLiteral("/media/out.mp4")},
                 QStringLiteral("/media/source.mov"));
    ffmpeg::ConsoleReader console;
    // Each console line is noted in both ways, with its kind and as a verbose line, so both
    // readings build up in the same report.
    const auto noteLine = [&report](const QString& line, const ffmpeg::ConsoleLine& kind) {
        report.noteLine(line, kind);
        report.noteVerboseLine(line);
    };
    // A chunk may end in the middle of a line. The one console reader is kept across the chunks,
    // and they have to be fed in order.
    for (const QByteArray& bytes : chunks) {
        const QString chunk = QString::fromUtf8(bytes);
        console.feed(chunk, noteLine);
        (void)engine::isTimestampWarningChunk(chunk);
        (void)ffmpeg::ownMessages(chunk);
        // ffmpeg ends its status lines with a carriage return so that they overwrite each other,
        // hence the split at either character. The empty pieces between "\r" and "\n" do no harm
        // to the status test.
        for (const QString& line : chunk.split(QRegularExpression(QStringLiteral("[\\r\\n]")))) {
            if (!ffmpeg::isStatusLine(line))
                continue;
            engine::parseOnePassStatus(line, *item, one);
            engine::parseMultiPassStatus(line, *item, multi, true);
            (void)engine::readPassTime(line);
            (void)engine::readProgressFields(line);
            // The condition is written as a negated range so that NaN fails too: every comparison
            // with NaN is false, and "below 0 or above 100" would let it pass. It sees the value
            // as it stands after both parsers.
            if (!(item->Encoding_Progress >= 0.0 && item->Encoding_Progress <= 100.0))
                broken("progress outside 0-100 %", line);
        }
    }
    // This has to come before the report is asked anything, so that lines the reader still hands
    // over are in its counts.
    console.finish(noteLine);
    // begin() was given a single output, so output 1 and the higher stream numbers ask for things
    // that need not exist; the report has to answer those as well.
    for (int output = 0; output < 2; ++output) {
        (void)report.outputStreams(output);
        (void)report.outputVideoRate(output);
        for (int stream = 0; stream < 3; ++stream) {
            (void)report.originOf(output, stream);
            (void)report.encodedSoundSeconds(output, stream);
            (void)report.readCounts(output, stream);
            (void)report.writtenCounts(output, stream);
        }
    }
    if (report.readErrors() < 0 || report.decodeErrors() < 0 || report.corruptPackets() < 0
        || report.seekLandingErrors() < 0)
        broken("an error count below zero");
    (void)report.firstErrorSeconds();
    (void)report.firstErrorPastSeekSeconds();
}

void analysisOutput(const QByteArray& input)
{
    const QStringList lines = linesOf(input);
    auto item = std::make_shared<BatchItem>();
    // The first four lines become the item's texts and the rest is the analysis output. value()
    // gives an empty string for a line that is not there, so short input is fine and tests empty
    // fields.
    item->VideoResolution = lines.value(0);
    item->VideoSARDAR = lines.value(1);
    item->VideoFPS = lines.value(2);
    item->PlayTime = lines.value(3);
    const QString output = lines.mid(4).join(QLatin1Char('\n'));
    const QString source = QStringLiteral("/media/source.mov");

    (void)engine::framesPerMinute(item->VideoFPS);
    (void)engine::blackStartArguments(source, item->VideoFPS);
    (void)engine::blackEndArguments(source, engine::blackEndSeek(item->PlayTime));
    // The flag is not looked at: start and end go on to the option builder even when no black was
    // found, so it has to take whatever the readers return.
    bool found = false;
    const double start = engine::readBlackStart(output, &found);
    const double end = engine::readBlackEnd(output);
    for (qint64 mode = 0; mode < 4; ++mode)
        (void)engine::blackFrameOptions(mode, start, end);
    const double loudness = engine::readIntegratedLoudness(output);
    for (qint64 row = 0; row < 8; ++row)
        (void)engine::ebur128VolumeFilter(row, loudness);
    const QString crop = engine::readDetectedCrop(output);
    CropDetection choice;
    // Two modes and three moduli give six filters. squareType follows the mode, so the mixed pairs
    // are not tried. After the loops `choice` holds mode 1, modulus 16 and squareType 1, and the
    // crop detection arguments are built from that.
    for (qint64 mode = 0; mode < 2; ++mode) {
        for (qint64 modulus : {1, 2, 16}) {
            choice.mode = mode;
            choice.modulus = modulus;
            choice.squareType = mode;
            (void)engine::buildCropFilter(crop, *item, choice);
        }
    }
    (void)engine::cropDetectArguments(source, *item, choice);
    // This runs over all lines, the first four included; a filter is built only where a volume was
    // read.
    for (const QString& line : lines) {
        if (const auto volume = engine::readMaxVolume(line))
            (void)engine::audioNormalisationFilter(*volume, 0);
    }
}

// ---------------------------------------------------------------- command texts

void commandText(const QByteArray& input)
{
    const QString text = QString::fromUtf8(input);

    // Values (NUL-separated) come back from their quoted and joined forms.
    const QStringList values = text.split(QChar(0));
    QString quoted;
    // Each value must come back as exactly one argument, whatever spaces or quotes it holds. Empty
    // input is one empty value, so the quoted form of an empty string has to split back to one
    // empty argument, not to none.
    for (const QString& value : values) {
        const QString one = platform::quoteArg(value);
        const QStringList back = platform::splitCommandLine(one);
        if (back != QStringList{value})
            broken("quoteArg does not split back to its value", value);
        // Testing `quoted` for emptiness tells the first value from the later ones, which relies
        // on quoteArg() giving some text even for an empty value.
        quoted += (quoted.isEmpty() ? QString() : QStringLiteral(" ")) + one;
    }
    // The values are joined by hand here and by joinCommandLine() below, so that a fault at the
    // border between two arguments shows in either way of joining.
    if (platform::splitCommandLine(quoted) != values)
        broken("quoted values do not split back to themselves", quoted);
    if (platform::splitCommandLine(platform::joinCommandLine(values)) != values)
        broken("joinCommandLine does not split back to its values", text);

    // Any text splits into arguments that join and split to themselves.
    const platform::SplitResult split = platform::splitCommandLineChecked(text);
    // Text with an open quote still gives arguments. The splitter and isBalanced() judge the
    // quotes separately, so they are held against each other.
    if (split.balanced != platform::isBalanced(text))
        broken("isBalanced and the splitter disagree", text);
    // The arguments must survive, not the text: "a   b" may be joined again with a single space.
    if (platform::splitCommandLine(platform::joinCommandLine(split.args)) != split.args)
        broken("split arguments do not join back", text);
    (void)platform::parseCommandWithEnv(text, QProcessEnvironment());
}

// ---------------------------------------------------------------- watch folders

void watchFolderFiles(const QByteArray& input)
{
    // The same bytes as either file: the two readers share the field rule.
    // What a reader makes of any bytes is kept as far as the program would
    // store it: rows whose fields the writer keeps (the rule of adding a
    // folder or listing a file) come back exactly.
    std::vector<StoredWatchFolder> folders;
    for (const StoredWatchFolder& folder : readWatchFoldersText(input)) {
        if (!breaksWatchFolderPath(folder.path) && !breaksWatchField(folder.preset))
            folders.push_back(folder);
    }
    const std::vector<StoredWatchFolder> foldersAgain = readWatchFoldersText(watchFoldersText(folders));
    // `same` is also the loop's condition: with different sizes the loop does not start, so
    // foldersAgain is never indexed past its end, and it stops at the first difference.
    bool same = folders.size() == foldersAgain.size();
    for (size_t i = 0; same && i < folders.size(); ++i)
        same = folders[i].path == foldersAgain[i].path && folders[i].preset == foldersAgain[i].preset;
    if (!same)
        broken("watched folders written and read again differ", QString::fromUtf8(watchFoldersText(folders)));

    std::vector<PendingFile> pending;
    // All three fields are stored as text, so one that the file format cannot hold drops the whole
    // row before the comparison.
    for (const PendingFile& row : readPendingFilesText(input)) {
        if (!breaksWatchField(row.status) && !breaksWatchField(row.path) && !breaksWatchField(row.size))
            pending.push_back(row);
    }
    const std::vector<PendingFile> pendingAgain = readPendingFilesText(pendingFilesText(pending));
    same = pending.size() == pendingAgain.size();
    for (size_t i = 0; same && i < pending.size(); ++i)
        same = pending[i].status == pendingAgain[i].status && pending[i].path == pendingAgain[i].path
            && pending[i].size == pendingAgain[i].size;
    if (!same)
        broken("pending files written and read again differ", QString::fromUtf8(pendingFilesText(pending)));
}

// ---------------------------------------------------------------- chapters

void chapterFile(const QByteArray& input)
{
    // The first writing may settle a time the file left out (a chapter
    // without START starts at 0); the titles and the number of chapters
    // stay, and from then on the chapters read back to themselves.
    const std::vector<ChapterRow> rows = readChapterMetadata(QString::fromUtf8(input));
    // There are three generations: `rows` from the input, `settled` from the first writing, and
    // the reading of the second writing. The first step compares only the count and the titles,
    // since times may still change there.
    const QString text = chapterMetadataText(rows);
    const std::vector<ChapterRow> settled = readChapterMetadata(text);
    bool same = settled.size() == rows.size();
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = settled[i].title == rows[i].title;
    if (!same)
        broken("chapters or their titles are lost when written", text);
    // Whole rows are compared here, times included, because `settled` comes from text the program
    // wrote.
    if (readChapterMetadata(chapterMetadataText(settled)) != settled)
        broken("chapters the program wrote read back to others", text);
    // The times are taken from the rows of the raw input, where odd values have not yet been
    // settled by a writing.
    for (const ChapterRow& row : rows) {
        (void)TextToChapterTime(row.start, row.timeBase);
        (void)TextToChapterTime(row.end, row.timeBase);
    }
}

// ---------------------------------------------------------------- update check

void updateReply(const QByteArray& input)
{
    // The first line is the HTTP status and the rest the body: "200\n1.2.3" gives status 200 and
    // body "1.2.3". Without a line end the whole input is the status and the body is empty. A
    // status that is no number becomes 0, which is outside 200-299 and so must not be read as a
    // version.
    const qsizetype lineEnd = input.indexOf('\n');
    const int status = input.left(lineEnd < 0 ? input.size() : lineEnd).trimmed().toInt();
    const QString body = lineEnd < 0 ? QString() : QString::fromUtf8(input.mid(lineEnd + 1));
    const UpdateAnswer answer = readVersionFile(status, body);
    if (answer.read && (status < 200 || status > 299))
        broken("a reply that is no success was read as a version", QString::number(status));
    // An answer is either read or carries a reason, so that a failed check has something to say to
    // the user.
    if (!answer.read && answer.reason.isEmpty())
        broken("a failed check without a reason", body);
    (void)isNewerThanOwn(answer);
    (void)versionNumber(body);
    (void)isSecureAddress(body);
}

// ---------------------------------------------------------------- saved presets

void savedPresetList(const QByteArray& input)
{
    platform::ensureUserDataFolder();
    const QString path = presets::savedPresetListPath();
    if (!writeFile(path, input))
        broken("the saved-preset list could not be written for the test");
    // The input is the list, not the preset. The preset is fixed, so the rules below ask whether
    // recording works on top of any existing list content.
    const QByteArray preset("FileFormat=mp4\r\n");
    (void)presets::isSavedPreset(QStringLiteral("fuzz.prf"), preset);
    // Recording may fail, and then no rule applies. Once it reports success, the same name and
    // bytes have to be found, and the same name with one byte more must not be: the content
    // counts, not the name alone.
    if (presets::recordSavedPreset(QStringLiteral("fuzz.prf"), preset)) {
        if (!presets::isSavedPreset(QStringLiteral("fuzz.prf"), preset))
            broken("a preset recorded as saved is not known afterwards");
        if (presets::isSavedPreset(QStringLiteral("fuzz.prf"), preset + "x"))
            broken("a changed preset is taken for the saved one");
    }
    QFile::remove(path);
}

// ---------------------------------------------------------------- filter graphs

namespace {

// The filter names of one ffmpeg filter graph text, read as ffmpeg's graph
// parser reads it: chains split at ";", filters at ",", a backslash escapes
// the next character and single quotes quote; link labels in [] are skipped.
QSet<QString> graphFilterNames(const QString& graph)
{
    // The result is a set, so the order of filters and how often one occurs are lost; the checks
    // built on it compare names only.
    QSet<QString> names;
    QString current;
    bool quoted = false;
    // Ends one filter: drops the link labels in front and keeps the leading run of letters, digits
    // and underscores. "[0:v][1:v]overlay=0:0[v]" gives "overlay"; arguments and trailing labels
    // are not looked at. `current` is cleared first, so a label that is never closed loses just
    // this piece.
    const auto take = [&names, &current] {
        QString text = current.trimmed();
        current.clear();
        while (text.startsWith(QLatin1Char('['))) {
            const qsizetype close = text.indexOf(QLatin1Char(']'));
            if (close < 0)
                return;
            text = text.mid(close + 1).trimmed();
        }
        qsizetype end = 0;
        while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_')))
            ++end;
        if (end > 0)
            names.insert(text.left(end));
    };
    for (qsizetype i = 0; i < graph.size(); ++i) {
        const QChar c = graph[i];
        // The escaped character is taken along at once so that the tests below do not see it:
        // "drawtext=text=a\,b,hue" gives drawtext and hue, not b. A backslash at the very end has
        // nothing to escape and is added as it is.
        if (c == QLatin1Char('\\') && i + 1 < graph.size()) {
            current += c;
            current += graph[++i];
        } else if (c == QLatin1Char('\'')) {
            // The quote stays in the text; only the state changes, so that "," and ";" between
            // quotes do not end the filter.
            quoted = !quoted;
            current += c;
        } else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            take();
        } else {
            current += c;
        }
    }
    // The last filter has no separator after it. An empty graph adds no name.
    take();
    return names;
}

// The filter names in every graph argument of an item's built lines.
QSet<QString> builtFilterNames(const BatchItem& item)
{
    QSet<QString> names;
    for (const QString& line : item.plan.runs()) {
        const QStringList args = platform::splitCommandLine(line);
        // The bound leaves room for the option's value, so a graph option that ends the line is
        // passed over.
        for (qsizetype i = 0; i + 1 < args.size(); ++i) {
            const QString& option = args[i];
            if (option == QLatin1String("-vf") || option == QLatin1String("-af")
                || option == QLatin1String("-filter_complex") || option.startsWith(QLatin1String("-filter:")))
                names.unite(graphFilterNames(args[i + 1]));
        }
    }
    return names;
}

// The item at row 0 with only the given filter records, its lines built;
// nullopt when the builder refuses them.
std::optional<QSet<QString>> namesWithFilters(const BatchItem& model, const QString& folder,
                                              const RecordArray<FilterObject>& filters)
{
    // This empties the batch, so `model` and `filters` must not refer to anything that only the
    // batch keeps alive. presetFilters() passes its own copy for that reason.
    freshState();
    BatchItemPtr item = std::make_shared<BatchItem>(model);
    // Set anew after the copy, so that each build writes to the test's own folder whatever the
    // model holds.
    item->destinationPath = makeFile(folder + QStringLiteral("/out"));
    item->EncodeFilterObjects = filters;
    BatchItems.append(item);
    batchListView().SelectedBatchIndex = 0;
    if (!buildLines(item))
        return std::nullopt;
    return builtFilterNames(*item);
}

// Both ways out of presetFilters() after its set-up end here, while its local host is still alive;
// the global pointer is cleared before the host goes.
void finishFilters(const QString& folder)
{
    setPresetsHost(nullptr);
    freshState();
    QDir(folder).removeRecursively();
}

} // namespace

// Builds the item's lines without records, with each record alone and with all together, and
// compares filter names. If the plain line has {scale} and two records alone give {scale, crop}
// and {scale, hue}, the full line must hold crop and hue and nothing beyond {scale, crop, hue}.
// With the limit of 12 records that is at most 14 builds.
void presetFilters(const QByteArray& input)
{
    platform::ensureUserDataFolder();
    const QString folder = workFolder("filters");
    freshState();
    BatchItemPtr item = sourceItem(folder);
    FakePresetsHost host;
    host.answer = true;
    setPresetsHost(&host);
    presets::forgetOptionsAnswers();
    if (applyPresetBytes(input, false, QStringLiteral("fuzz"), *item)) {
        // A copy by value, because each build below resets the batch the item sits in; `records`
        // refers into this copy.
        const BatchItem model = *item;
        const RecordArray<FilterObject>& records = model.EncodeFilterObjects;
        // Beyond a few records the check below costs too much per input.
        if (records.size() <= 12) {
            // A refused plain line counts as having no names, so everything a lone record's line
            // holds is then taken as brought by that record.
            const QSet<QString> plain = namesWithFilters(model, folder, {}).value_or(QSet<QString>());
            QSet<QString> allowed = plain;
            QSet<QString> named; // what some record brings beyond the plain line
            for (const auto& filter : records) {
                RecordArray<FilterObject> one{filter};
                const QSet<QString> own = namesWithFilters(model, folder, one).value_or(QSet<QString>());
                allowed.unite(own);
                // Names the plain line has already are left out, so they are not demanded on a
                // record's account.
                named.unite(own - plain);
            }
            // A refused line is told to the user; there is no graph to check.
            const std::optional<QSet<QString>> built = namesWithFilters(model, folder, records);
            if (!built)
                return finishFilters(folder);
            const QSet<QString>& all = *built;
            // contains() with a set asks whether all of its names are present.
            if (!all.contains(named))
                broken("a record's filters are missing from the graph beside other records",
                       QStringList(all.values()).join(QLatin1Char(' ')) + QStringLiteral(" / ")
                           + QStringList(named.values()).join(QLatin1Char(' ')));
            if (!allowed.contains(all))
                broken("the graph holds a filter no record names",
                       QStringList(all.values()).join(QLatin1Char(' ')) + QStringLiteral(" / ")
                           + QStringList(allowed.values()).join(QLatin1Char(' ')));
        }
    }
    finishFilters(folder);
}

// ---------------------------------------------------------------- the decoder

void animatedWebp(const QByteArray& input)
{
    // The decoder takes a file descriptor. A memory file gives one without touching the disk and
    // is gone once its last descriptor is closed.
    const int fd = ::memfd_create("animated-webp", MFD_CLOEXEC);
    if (fd < 0)
        broken("no memory file for the input", QString::fromLocal8Bit(std::strerror(errno)));
    if (::write(fd, input.constData(), size_t(input.size())) != input.size()) {
        ::close(fd);
        broken("the input was not written whole", QString());
    }
    const std::optional<decoder::FileFindings> found =
        decoder::decodeAnimatedWebp(decoder::InputFile{fd, "input.webp"}, true);
    ::close(fd);
    // Refusing the input is a valid answer; the rules below hold only for findings.
    if (!found)
        return;
    if (found->streams.size() != 1)
        broken("an animated WebP picture holds one stream", QString::number(found->streams.size()));
    // For the size rule, an input of 100 bytes passes with 4 packets (96 bytes) and fails with 5
    // (120). The file's first 30 bytes are not subtracted, so the limit is a generous one.
    const decoder::StreamFindings& picture = found->streams.front();
    // Each frame is a chunk of 24 bytes at least, after the file's 30.
    if (picture.packets * 24 > qint64(input.size()))
        broken("more frames than the file has room for", QString::number(picture.packets));
    // One picture a frame at most; the decoder may refuse a frame's rest
    // after its picture.
    if (picture.frames > picture.packets || picture.refused > picture.packets)
        broken("more pictures or refusals than frames",
               QStringLiteral("%1 %2 of %3").arg(picture.frames).arg(picture.refused).arg(picture.packets));
}

void decoderRequests(const QByteArray& input)
{
    // A request ends with a NUL byte, so one input can hold several; each is checked by itself.
    for (const QByteArray& piece : input.split('\0')) {
        const std::optional<decoder::Request> read = decoder::parseRequest(piece.toStdString());
        if (!read)
            continue;
        // Bytes that are no UTF-8 turn into replacement characters on the way into a QString, so
        // converting back and comparing finds such names.
        const QString file = QString::fromStdString(read->file);
        // A name that is no UTF-8 is never written by the program.
        if (file.toStdString() != read->file)
            continue;
        engine::FingerprintAsk ask;
        // The parsed times are whole millionths of a second while the writer takes seconds:
        // 1500000 becomes 1.5. The comparison below is exact, so writing and reading must arrive
        // at the same integer again.
        for (const int64_t at : read->times)
            ask.seconds.push_back(double(at) / 1e6);
        ask.windowSeconds = double(read->window) / 1e6;
        ask.lastPicture = read->lastPicture;
        // The kind of request decides the writer. The decode writer is not given times, window or
        // lastPicture, yet these are compared too, so the parser has to give them the same values
        // both times.
        const QByteArray written = read->fingerprints
            ? engine::fingerprintRequest(read->serial, file, ask, read->threads)
            : engine::decodeRequest(read->serial, file, read->picture, read->threads);
        if (written.isEmpty() || !written.endsWith('\0'))
            broken("a request read gives no request to write", QString::fromUtf8(piece));
        // The closing NUL is cut off first, as the parser was given the pieces above without
        // theirs.
        const std::optional<decoder::Request> again =
            decoder::parseRequest(written.left(written.size() - 1).toStdString());
        if (!again || again->serial != read->serial || again->picture != read->picture
            || again->threads != read->threads || again->file != read->file || again->fingerprints != read->fingerprints
            || again->times != read->times || again->window != read->window || again->lastPicture != read->lastPicture)
            broken("a written request reads back as another", QString::fromUtf8(written));
    }
}

// ---------------------------------------------------------------- names

namespace {

struct Named {
    const char* name;
    Entry entry;
};

// The one place that ties names to entries: both lookups below read it, so an entry without a row
// here cannot be reached by name. Were a name used twice, the first row would win.
const Named kEntries[] = {
    {"settings_file", settingsFile},        {"preset_file", presetFile},
    {"probe_output", probeOutput},          {"mediainfo_report", mediaInfoReport},
    {"progress_output", progressOutput},    {"analysis_output", analysisOutput},
    {"command_text", commandText},          {"watch_folder_files", watchFolderFiles},
    {"chapter_file", chapterFile},          {"update_reply", updateReply},
    {"saved_preset_list", savedPresetList}, {"preset_filters", presetFilters},
    {"animated_webp", animatedWebp},        {"decoder_requests", decoderRequests},
};

} // namespace

// The name must match exactly, case included. An unknown name gives null, so the caller has to
// test the result before calling it.
Entry entryNamed(const QString& name)
{
    for (const Named& n : kEntries) {
        if (name == QLatin1String(n.name))
            return n.entry;
    }
    return nullptr;
}

// The names come in table order, and each can be passed back to entryNamed().
QStringList entryNames()
{
    QStringList names;
    for (const Named& n : kEntries)
        names << QString::fromLatin1(n.name);
    return names;
}

} // namespace kestrova::fuzz
