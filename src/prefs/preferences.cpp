#include "prefs/preferences.h"

#include "batch/state_reset.h"
#include "records/batch_item.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova {

QString DefaultUpdateVersionFileAddress()
{
    return QStringLiteral(KESTROVA_UPDATE_VERSION_FILE_URL);
}

QString DefaultWebSiteAddress()
{
    return QStringLiteral(KESTROVA_WEB_SITE_URL);
}

QString DefaultDownloadPageAddress()
{
    return QStringLiteral(KESTROVA_DOWNLOAD_PAGE_URL);
}

Preferences& prefs()
{
    static Preferences instance;
    return instance;
}

bool outputFolderSameAsSource(const BatchItem& item)
{
    return prefs().PrefOutputFolderSameAsSource && !item.fromWatchFolder;
}

bool editCommandLineFor(const BatchItem& item)
{
    return prefs().PrefEditCommandLine && !item.fromWatchFolder;
}

const QStringList& PrefMaxBatchThreadsRows()
{
    static const QStringList rows = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                     QStringLiteral("7"), QStringLiteral("8")};
    return rows;
}

const QStringList& PrefAfterFinishedRows()
{
    static const QStringList rows = {QStringLiteral("Do Nothing"),
                                     QStringLiteral("Show Converted File"),
                                     QStringLiteral("Show All Converted Files"),
                                     QStringLiteral("Quit Kestrova"),
                                     QStringLiteral("Shutdown System"),
                                     QStringLiteral("Shutdown System Once")};
    return rows;
}

const QStringList& PrefSubsAutoAddingRows()
{
    static const QStringList rows = {
        QStringLiteral("Ignore"), QStringLiteral("Ask to Add as Soft or Hard burning subtitles"),
        QStringLiteral("Add as Soft Subtitles"), QStringLiteral("Add as Hard burning Subtitles")};
    return rows;
}

const QStringList& PrefSubsCharsetEncodingRows()
{
    static const QStringList rows =
        QStringLiteral(
            "Auto|UTF-8|UTF-16|UCS-2|UCS-2BE|UCS-2LE|UCS-4|UCS-4BE|UCS-4LE|UTF-16BE|UTF-16LE|UTF-32|UTF-32BE|"
            "UTF-32LE|UTF-7|C99|JAVA|UCS-2-INTERNAL|UCS-4-INTERNAL|ASCII|ISO-8859-1|ISO-8859-2|ISO-8859-3|"
            "ISO-8859-4|ISO-8859-5|ISO-8859-6|ISO-8859-7|ISO-8859-9|ISO-8859-10|ISO-8859-13|ISO-8859-14|"
            "ISO-8859-15|ISO-8859-16|KOI8-R|KOI8-U|KOI8-RU|CP437|CP737|CP775|CP852|CP853|CP855|CP857|CP858|"
            "CP860|CP861|CP863|CP864|CP865|CP869|CP1125|CP1250|CP1251|CP1252|CP1253|CP1254|CP1257|CP850|CP866|"
            "CP1131|EUC-JP|SHIFT-JIS|CP932|ISO-2022-JP|ISO-2022-JP-2|ISO-2022-JP-1|EUC-CN|HZ|GBK|CP936|GB18030|"
            "EUC-TW|EUC-JISX0213|BIG5|CP950|BIG5-HKSCS|BIG5-HKSCS:2004|BIG5-HKSCS:2001|BIG5-HKSCS:1999|"
            "ISO-2022-CN|ISO-2022-CN-EXT|EUC-KR|CP949|ISO-2022-KR|JOHAB|ARMSCII-8|KOI8-T|PT154|RK1048|"
            "ISO-8859-11|TIS-620|CP874|MacThai|MuleLao-1|CP1258|HP-ROMAN8|NEXTSTEP|TDS565")
            .split(QLatin1Char('|'));
    return rows;
}

const QStringList& prefPrefixTextRows()
{
    static const QStringList rows = {QStringLiteral("<video codec>"), QStringLiteral("<encoding date>"),
                                     QStringLiteral("<preset name>")};
    return rows;
}

const QStringList& subtitleExtractFormatRows()
{
    static const QStringList rows = {QStringLiteral("ASS"), QStringLiteral("SRT"),
                                     QStringLiteral("SRT Without Styling Info"), QStringLiteral("DVD_SUBTITLE")};
    return rows;
}

namespace {

struct MachineRows {
    std::optional<QStringList> cores;
    std::optional<QStringList> players;
};

MachineRows& machineRows()
{
    static MachineRows rows;
    return rows;
}

QStringList makeCoreRows(int processorCount)
{
    QStringList rows = {QStringLiteral("FFmpeg default use of CPU Cores"),
                        QStringLiteral("Use all available CPU Cores")};
    for (int k = 1; k <= processorCount; ++k)
        rows << QStringLiteral("Use %1 Cores").arg(k);
    return rows;
}

QStringList makePlayerRows(bool vlcFound)
{
    // Row 0 plays with ffplay, which comes with ffmpeg.
    QStringList rows = {QStringLiteral("FFplay")};
    if (vlcFound)
        rows << QStringLiteral("VLC Player");
    return rows;
}

} // namespace

int processorCountForRows()
{
    const int count = QThread::idealThreadCount();
    return count > 0 ? count : 0;
}

const QStringList& PrefCoreSelectingRows()
{
    auto& rows = machineRows();
    if (!rows.cores)
        rows.cores = makeCoreRows(processorCountForRows());
    return *rows.cores;
}

namespace {

// The look for VLC on the PATH, made on a thread of its own that nothing
// waits for: a folder of the PATH may be on a mount that does not answer.
// What it found is kept here for the main thread, which asks for it.
struct PlayerLook {
    std::mutex mutex;
    bool started = false;
    bool done = false;
    bool found = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    bool correctionAsked = false; // main thread
};

PlayerLook*& currentPlayerLook()
{
    // Left to the end of the program: its thread may still hold it then.
    static PlayerLook* look = new PlayerLook;
    return look;
}

PlayerLook& playerLook()
{
    return *currentPlayerLook();
}

void runWaiting(const std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& waiting)
{
    for (const auto& [context, then] : waiting) {
        if (context)
            then();
    }
}

// Once the rows are known, a stored choice of a player that is not there
// goes back to the first row, as the settings reader puts back a row that
// is gone.
void takePlayerRowsKnown()
{
    const QStringList& rows = PrefPreviewPlayerRows();
    if (prefs().PrefPreviewPlayer < 0 || prefs().PrefPreviewPlayer >= rows.size())
        prefs().PrefPreviewPlayer = PreviewPlayerDefault;
}

} // namespace

void startVlcPlayerLook()
{
    PlayerLook& look = playerLook();
    {
        const std::lock_guard lock(look.mutex);
        if (std::exchange(look.started, true))
            return;
    }
    std::thread([&look] {
        const bool found = !findVlcPlayer().isEmpty();
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
        {
            const std::lock_guard lock(look.mutex);
            look.found = found;
            look.done = true;
            waiting.swap(look.waiting);
        }
        // Only the main thread asks to be told, and it has made the
        // application by then.
        if (!waiting.empty() && QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting = std::move(waiting)] { runWaiting(waiting); },
                Qt::QueuedConnection);
        }
    }).detach();
}

bool previewPlayerRowsKnown()
{
    if (machineRows().players)
        return true;
    PlayerLook& look = playerLook();
    const std::lock_guard lock(look.mutex);
    return look.done;
}

void whenPreviewPlayerRowsKnown(QObject* context, std::function<void()> then)
{
    if (!previewPlayerRowsKnown()) {
        startVlcPlayerLook();
        PlayerLook& look = playerLook();
        const std::lock_guard lock(look.mutex);
        if (!look.done) {
            look.waiting.emplace_back(context, std::move(then));
            return;
        }
    }
    if (context)
        then();
}

const QStringList& PrefPreviewPlayerRows()
{
    auto& rows = machineRows();
    if (rows.players)
        return *rows.players;
    startVlcPlayerLook();
    PlayerLook& look = playerLook();
    bool done = false;
    bool found = false;
    {
        const std::lock_guard lock(look.mutex);
        done = look.done;
        found = look.found;
    }
    if (done) {
        rows.players = makePlayerRows(found);
        return *rows.players;
    }
    // Until the look has answered, every row a stored choice may name: the
    // settings read at the start keep a choice of VLC, and the rows known
    // put it back to FFplay where VLC is not there.
    static const QStringList everyRow = makePlayerRows(true);
    if (!std::exchange(look.correctionAsked, true) && QCoreApplication::instance())
        whenPreviewPlayerRowsKnown(QCoreApplication::instance(), takePlayerRowsKnown);
    return everyRow;
}

void setMachineRowsForTesting(int processorCount, bool vlcFound)
{
    machineRows().cores = makeCoreRows(processorCount);
    machineRows().players = makePlayerRows(vlcFound);
}

void forgetMachineRowsForTesting()
{
    machineRows() = MachineRows{};
    // A look still under way keeps the one it answers into.
    currentPlayerLook() = new PlayerLook;
}

QString rowText(const QStringList& rows, qint64 row)
{
    if (row < 0 || row >= rows.size())
        return QString();
    return rows.at(qsizetype(row));
}

QString prefSubsCharsetEncodingText()
{
    return rowText(PrefSubsCharsetEncodingRows(), prefs().PrefSubsCharsetEncoding);
}

QString findVlcPlayer()
{
    return QStandardPaths::findExecutable(QStringLiteral("vlc"));
}

SubtitleExtraction& subtitleExtraction()
{
    static SubtitleExtraction extraction;
    return extraction;
}

static const ModuleStateReset resetSubtitleExtraction([] { subtitleExtraction() = {}; });

} // namespace kestrova
