/*
 * Turns three fixed tables into shared FileType objects and answers from them which files a
 * chooser offers and which files or drags match a filter text. A build function walks its table;
 * each row becomes an object that is put in its set's list and then registered under its name
 * through toName. Filter texts are split at ";" and looked up in the registry by exact name, so
 * the builds must run before a filter text can find its types. The lists and the registry are
 * plain shared state without locks, and both hold the same objects.
 */
#include "app/file_types.h"

#include "platform/native_names.h"

#include <QHash>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace kestrova {

// Splits at ";" and drops one leading dot from each part: ".aac;.adts" gives "aac", "adts", and
// ".dvr-ms" gives "dvr-ms". A part without a dot, such as "FFMPEG", is kept as it is. Empty text
// gives an empty list, which callers read as a type without extensions.
QStringList FileType::extensionList() const
{
    QStringList result;
    const QStringList parts = m_extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString part : parts) {
        if (part.startsWith(QLatin1Char('.')))
            part.remove(0, 1);
        if (!part.isEmpty())
            result << part;
    }
    return result;
}

namespace {

// Three views of the registrations, all keyed by type name in its exact letter case: the current
// object, how often the name was registered, and the names in order of first registration.
struct Registry {
    QHash<QString, FileTypePtr> types;
    QHash<QString, int> counts;
    QStringList order;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Finds the shared pointer that already owns `type` by comparing addresses across the three lists.
// A type in none of them is registered as a copy, so later changes to the caller's object do not
// reach the registry.
void registerType(FileType* type)
{
    Registry& r = registry();
    // The registry keeps the set's own object, so later lookups see it.
    FileTypePtr held;
    for (const auto* list : {&LutFileTypeList(), &MediaFileTypeList(), &ExecutableFileTypeList()}) {
        for (const FileTypePtr& candidate : *list) {
            if (candidate.get() == type)
                held = candidate;
        }
    }
    if (!held)
        held = std::make_shared<FileType>(*type);
    // Must be asked before the insert below, which would make the name known and keep it out of
    // the order. A repeated name keeps its first place, while its object is replaced by the newer
    // one and its count goes up.
    if (!r.types.contains(type->name()))
        r.order << type->name();
    r.types.insert(type->name(), held);
    r.counts[type->name()] += 1;
}

// Filled only by the build functions and emptied only by the test reset. Each entry is shared with
// the registry, so a type outlives its removal from either one.
std::vector<FileTypePtr> g_lutList;
std::vector<FileTypePtr> g_mediaList;
std::vector<FileTypePtr> g_executableList;

// One table row, in Latin-1 literals that buildType copies into QStrings. Extensions are written
// with their dots and joined by ";"; an empty text means the type matches no file by extension.
struct TypeRow {
    const char* name;
    const char* extensions;
    const char* macType;
    const char* macCreator;
};

const TypeRow kLutRows[] = {
    {"Video/Cube", ".cube", "", "TVOD"},
    {"Video/dat", ".dat", "", ""},
    {"Video/3dl", ".3dl", "", ""},
    {"Video/m3d", ".m3d", "", ""},
};

// An extension may stand in several rows: ".wma" is in "video", "video/x-ms-wmv", "audio",
// "audio/wma" and "Misc". A name here must be spelled exactly as in MediaFileTypes, odd spellings
// included, or the filter text no longer finds the type.
const TypeRow kMediaRows[] = {
    {"video",
     ".flv;.mov;.dv;.vob;.3gp;.mkv;.mka;.mod;.3g2;.mtv;.roq;.gsm;.mj2;.mpc;.mp4;.m4v;.mpe;.mpeg;.mpg;.m1s;.m1v;"
     ".m1a;.m75;.m15;.mp2;.mpm;.mpv;.mpa;.m4a;.m4r;.mp3;.swa;.aac;.adts;.wav;.bwf;.flac;.ogg;.ac3;.mp1;.ape;.wv;"
     ".dca;.ea3;.mlp;.sox;.r3d;.ogm;.aiff;.aif;.aifc;.cdda;.mm;.m2t;.m2ts;.ts;.tod;.mts;.swf;.nuv;.pva;.nsv;.mvi;"
     ".flic;.fli;.avs;.flc;.mxf;.dvd;.divx;.xvid;.h264;.h265;.264;.265;.smk;.qcp;.oma;.ogv;.trp;.webm;.rm;.vdr;"
     ".evo;.gxf;.cavs;.rmvb;.dvr-ms;.amv;.avi;.wtv;.wmv;.wma;.wm;.asf;.ass;.wvx;.wmx;.wax;.asx",
     "mpg4", "TVOD"},
    {"video/x-ms-wmv", ".wmv;.wma;.wm;.asf;.ass;.wvx;.wmx;.wax;.asx", "ASF_", "TVOD"},
    {"video/avi", ".avi;.vfw", "VfW ", "TVOD"},
    {"audio",
     ".m4a;.m4r;.mp3;.swa;.aac;.adts;.wav;.bwf;.flac;.ogg;.oga;.ac3;.mp1;.ape;.wv;.dca;.ea3;.eac3;.mpc;.mlp;.sox;"
     ".r3d;.ogm;.aiff;.aif;.aifc;.cdda;.wma;.nsa;.thd;.dts;.oma",
     "M4A ", "hook"},
    {"audio/aiff", ".aiff;.aif;.aifc;.cdda", "AIFF", "TVOD"},
    {"audio/aac", ".aac;.adts", "adts", "TVOD"},
    {"audio/mp3", ".mp3;.swa", "Mp3 ", "TVOD"},
    {"audio/wav", ".wav;.bwf", ".WAV", "TVOD"},
    {"video/mpeg", ".mpe;.mpeg;.mpg;.m1s;.m1v;.m1a;.m75;.m15;.mp2;.mpm;.mpv;.mpa;.mjpeg", "MPEG", "TVOD"},
    {"video/flv", ".flv", "FLV", "TVOD"},
    {"audio/flac", ".flac", "FLAC", "TVOD"},
    {"audio/ogg", ".ogg", "OGG", "TVOD"},
    {"video/mov", ".mov", "MOV", "TVOD"},
    {"video/dv", ".dv", "DV", "TVOD"},
    {"audio/ac3", ".ac3", "AC3", "TVOD"},
    {"audio/mp1", ".mp1", "MP1", "TVOD"},
    {"audio/ape", ".ape", "APE", "TVOD"},
    {"audio/wavpack", ".wv", "WV", "TVOD"},
    {"video/vob", ".vob", "VOB", "TVOD"},
    {"video/3gp", ".3gp", "3GP", "TVOD"},
    {"video/mkv", ".mkv", "MKV", "TVOD"},
    {"video/mod", ".mod", "MOD", "TVOD"},
    {"video/3g2", ".3g2", "3g2", "TVOD"},
    {"video/mtv", ".mtv", "MTV", "TVOD"},
    {"video/roq", ".roq", "ROQ", "TVOD"},
    {"video/gsm", ".gsm", "GSM", "TVOD"},
    {"video/mj2", ".mj2", "MJ2", "TVOD"},
    {"audio/mpc", ".mpc", "MPC", "TVOD"},
    {"audio/dca", ".dca", "DCA", "TVOD"},
    {"Audio/eac3", ".eac3", "EAC3", "TVOD"},
    {"Video/mm", ".mm", "MM", "TVOD"},
    {"Video/m2t", ".m2t", "M2T", "TVOD"},
    {"Video/m2ts", ".m2ts", "M2TS", "TVOD"},
    {"Video/tod", ".tod", "TOD", "TVOD"},
    {"Video/mts", ".mts", "MTS", "TVOD"},
    {"Video/swf", ".swf", "SWF", "TVOD"},
    {"Video/nuv", ".nuv", "NUV", "TVOD"},
    {"Video/pva", ".pva", "PVA", "TVOD"},
    {"Video/nsv", ".nsv", "NSV", "TVOD"},
    {"Video/mvi", ".mvi", "MVI", "TVOD"},
    {"Audio/mlp", ".mlp", "MLP", "TVOD"},
    {"Vidio/flic", ".flic;.fli", "FLIC", "TVOD"},
    {"Video/dxa", ".dxa", "DXA", "TVOD"},
    {"Video/avs", ".avs", "AVS", "TVOD"},
    {"Video/FLC", ".flc", "FLC", "TVOD"},
    {"Video/MXF", ".mxf", "MXF", "TVOD"},
    {"Video/TS", ".ts", "TS", "TVOD"},
    {"Video/DVD", ".dvd", "DVD", "TVOD"},
    {"Video/DIVX", ".divx", "DIVX", "TVOD"},
    {"Video/XVID", ".xvid", "XVID", "TVOD"},
    {"Video/H264", ".h264", "H264", "TVOD"},
    {"Video/SMK", ".smk", "SMK", "TVOD"},
    {"Video/QCP", ".qcp", "QCP", "TVOD"},
    {"Audio/OMA", ".oma", "OMA", "TVOD"},
    {"Audio/SOX", ".sox", "SOX", "TVOD"},
    {"Audio/OGM", ".ogm", "OGM", "TVOD"},
    {"Audio/OGV", ".ogv", "OGV", "TVOD"},
    {"Video/TRP", ".trp", "TRP", "TVOD"},
    {"Video/WEBM", ".webm", "WEBM", "TVOD"},
    {"Video/RM", ".rm", "RM", "TVOD"},
    {"Audio/R3D", ".r3d", "R3D", "TVOD"},
    {"Video/VDR", ".vdr", "VDR", "TVOD"},
    {"Video/EVO", ".evo", "EVO", "TVOD"},
    {"Video/gxf", ".gxf", "GXF", "TVOD"},
    {"FFmpeg", "FFMPEG", "FFmpeg", "TVOD"},
    {"Video/cavs", ".cavs", "CAVS", "TVOD"},
    {"special/folder", "", "fold", "MACS"},
    {"Video/264", ".264", "", "TVOD"},
    {"Video/RMVB", ".rmvb", "RMVB", "TVOD"},
    {"Video/.dvr-ms", ".dvr-ms", "DVR-MS", "TVOD"},
    {"Video/AMV", ".amv", "AMV", "TVOD"},
    {"audio/wma", ".wma", "WMA", "TVOD"},
    {"Misc", ".wma;.flac;.alac;.dts;.dpx;.thd;.aax;.pvr;.braw", "MISC", ""},
};

// Creates, fills, lists and registers one type, in that order.
FileTypePtr buildType(std::vector<FileTypePtr>& list, const TypeRow& row)
{
    // Every setter clears the registered flag, so all fields are set before toName runs; a setter
    // called after it would leave the type marked as unregistered.
    auto type = std::make_shared<FileType>();
    const QString name = QString::fromLatin1(row.name);
    type->setName(name);
    type->setExtensions(QString::fromLatin1(row.extensions));
    type->setMacType(QString::fromLatin1(row.macType));
    type->setMacCreator(QString::fromLatin1(row.macCreator));
    type->setMimeType(QString());
    type->setImported(true);
    const bool isWma = name == QLatin1String("audio/wma");
    type->setConformsTo(isWma ? QStringLiteral("public.audio") : QString());
    if (isWma)
        type->setUti(QStringLiteral("public.wma"));
    // Listed before toName, because registerType searches the lists for this very object. In the
    // other order the registry would hold a separate copy.
    list.push_back(type);
    type->toName();
    return type;
}

// Gives the first type of that name in building order, or null when the set is not built. It reads
// the list and not the registry.
FileTypePtr findInList(const std::vector<FileTypePtr>& list, const char* name)
{
    for (const FileTypePtr& type : list) {
        if (type->name() == QLatin1String(name))
            return type;
    }
    return nullptr;
}

// Compares whole names, case included, so "special/folder" is found in "video;special/folder" but
// not in "special/folders". It needs the text alone, not a registered type.
bool namesType(const QString& filterText, const char* typeName)
{
    const QStringList names = filterText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return names.contains(QLatin1String(typeName));
}

} // namespace

// The flag keeps a second call from registering again and raising the name's count. After a setter
// has cleared it, the next call registers the type under its present name; an entry under an
// earlier name stays.
QString FileType::toName()
{
    if (!m_registered) {
        registerType(this);
        m_registered = true;
    }
    return m_name;
}

namespace FileTypeRegistry {

FileTypePtr find(const QString& name)
{
    // An unknown name gives a null pointer and, unlike operator[], adds no entry to the hash.
    return registry().types.value(name);
}

int registrationCount(const QString& name)
{
    return registry().counts.value(name);
}

QStringList registeredNames()
{
    return registry().order;
}

// Types that live on elsewhere keep their registered flag, so toName would not put them back.
// resetFileTypesForTesting therefore drops the lists too, and the next build starts with new
// objects.
void clearForTesting()
{
    registry() = Registry{};
}

} // namespace FileTypeRegistry

// Hands out the live list, not a copy: a later build shows through the reference, but may
// invalidate iterators and element references taken earlier.
const std::vector<FileTypePtr>& LutFileTypeList()
{
    return g_lutList;
}

const std::vector<FileTypePtr>& MediaFileTypeList()
{
    return g_mediaList;
}

const std::vector<FileTypePtr>& ExecutableFileTypeList()
{
    return g_executableList;
}

// Appends without clearing first. A second call would list each type twice and bring its
// registration count to 2.
void BuildLutFileTypes()
{
    for (const TypeRow& row : kLutRows)
        buildType(g_lutList, row);
}

void BuildMediaFileTypes()
{
    for (const TypeRow& row : kMediaRows)
        buildType(g_mediaList, row);
}

void BuildExecutableFileType()
{
    // The ".exe" is kept as data only: the dialog filters, the file test and the drag test each
    // handle this type by its name before they look at extensions.
    buildType(g_executableList, TypeRow{ExecutableFileTypeName, ".exe", "", ""});
}

void resetFileTypesForTesting()
{
    g_lutList.clear();
    g_mediaList.clear();
    g_executableList.clear();
    FileTypeRegistry::clearForTesting();
}

// Follows the order of kMediaRows, which becomes the order of the dialog's filters. It names
// "special/folder", so this text also accepts folders.
QString MediaFileTypes()
{
    return QStringLiteral(
        "video;video/x-ms-wmv;video/avi;audio;audio/aiff;audio/aac;audio/mp3;audio/wav;video/mpeg;video/flv;"
        "audio/flac;audio/ogg;video/mov;video/dv;audio/ac3;audio/mp1;audio/ape;audio/wavpack;video/vob;video/3gp;"
        "video/mkv;video/mod;video/3g2;video/mtv;video/roq;video/gsm;video/mj2;audio/mpc;audio/dca;Audio/eac3;"
        "Video/mm;Video/m2t;Video/m2ts;Video/tod;Video/mts;Video/swf;Video/nuv;Video/pva;Video/nsv;Video/mvi;"
        "Audio/mlp;Vidio/flic;Video/dxa;Video/avs;Video/FLC;Video/MXF;Video/TS;Video/DVD;Video/DIVX;Video/XVID;"
        "Video/H264;Video/SMK;Video/QCP;Audio/OMA;Audio/SOX;Audio/OGM;Audio/OGV;Video/TRP;Video/WEBM;Video/RM;"
        "Audio/R3D;Video/VDR;Video/EVO;Video/gxf;FFmpeg;Video/cavs;special/folder;Video/264;Video/RMVB;"
        "Video/.dvr-ms;Video/AMV;audio/wma;Misc");
}

QString LutFileTypes()
{
    return QStringLiteral("Video/Cube;Video/dat;Video/3dl;Video/m3d");
}

FileTypePtr AudioFileType()
{
    return findInList(g_mediaList, "audio");
}

FileTypePtr ExecutableFileType()
{
    return findInList(g_executableList, ExecutableFileTypeName);
}

// A name repeated in the text gives its type twice. Before the sets are built the result is empty,
// as no name is found.
std::vector<FileTypePtr> typesOfFilter(const QString& filterText)
{
    std::vector<FileTypePtr> result;
    const QStringList names = filterText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (FileTypePtr type = FileTypeRegistry::find(name))
            result.push_back(type);
    }
    return result;
}

QStringList dialogNameFilters(const QString& filterText)
{
    QStringList filters;
    for (const FileTypePtr& type : typesOfFilter(filterText)) {
        if (type->name() == QLatin1String(ExecutableFileTypeName)) {
            // Its name says nothing to the user: it is offered for what it
            // stands for.
            filters << QStringLiteral("Executable Files (*)");
            continue;
        }
        // The "special/folder" row has no extensions, so it ends here instead of giving a filter
        // with an empty pattern list.
        const QStringList extensions = type->extensionList();
        if (extensions.isEmpty())
            continue; // folders are not offered as a file type
        QStringList patterns;
        for (const QString& extension : extensions) {
            const QString lower = QStringLiteral("*.") + extension.toLower();
            const QString upper = QStringLiteral("*.") + extension.toUpper();
            patterns << lower;
            // An extension without letters has one form only: "264" gives "*.264", while "3dl"
            // gives "*.3dl *.3DL".
            if (upper != lower)
                patterns << upper;
        }
        patterns.removeDuplicates();
        filters << type->name() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// Looks at the entry itself, so it may touch the file system, unlike dropMatchesFilter.
bool fileMatchesFilter(const QString& filterText, const QFileInfo& file)
{
    // exists() follows links and is false for a link whose target is gone. Such a link is let
    // through and can still match by its extension, though not as an executable, since isFile() is
    // false for it.
    if (!file.exists() && !file.isSymLink())
        return false;
    // A folder is decided here by the text alone: one called "trip.mov" does not match "video",
    // whatever its ending.
    if (file.isDir())
        return namesType(filterText, FolderFileTypeName);
    const std::vector<FileTypePtr> types = typesOfFilter(filterText);
    const QString suffix = file.suffix();
    for (const FileTypePtr& type : types) {
        if (type->name() == QLatin1String(ExecutableFileTypeName)) {
            if (file.isFile() && file.isExecutable())
                return true;
            // Goes on to the other types, so with "Untitled;video" a clip.mov that is not
            // executable can still match as video.
            continue;
        }
        if (suffix.isEmpty())
            continue;
        for (const QString& extension : type->extensionList()) {
            if (extension.compare(suffix, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

namespace {

// Whether an ending reads as a file's kind ("txt", "srt"): two to four
// letters. A name that ends otherwise ("Film.2020", "clips") may be a folder.
bool readsAsFileKind(const QString& suffix)
{
    // "txt" and "ts" pass; "2020" and "mp3" do not, because of their digits. An empty ending fails
    // on its size.
    return suffix.size() >= 2 && suffix.size() <= 4
        && std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

// One matching entry is enough to accept the whole drag; entries that are not local files are
// passed over.
bool dropMatchesFilter(const QString& filterText, const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    // The drag is answered at once, from the names alone: a look at the
    // entries could wait on a folder that does not answer. The drop walks
    // them beside the window and says when nothing of it was taken.
    const bool takesFolders = namesType(filterText, FolderFileTypeName);
    const std::vector<FileTypePtr> types = typesOfFilter(filterText);
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // Skipping empty sections lets a folder's path with a trailing slash give its name:
        // "/media/clips/" gives "clips".
        const QString name = platform::localFileOf(url).section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // No dot (-1) and a leading dot only (0, as in ".config") both count as no ending.
        // "Film.2020" gives "2020".
        const QString suffix = dot <= 0 ? QString() : name.mid(dot + 1);
        for (const FileTypePtr& type : types) {
            // Any file may be an executable one.
            if (type->name() == QLatin1String(ExecutableFileTypeName))
                return true;
            if (suffix.isEmpty())
                continue;
            for (const QString& extension : type->extensionList()) {
                if (extension.compare(suffix, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
        // Reached only when no type took the name. With "video;special/folder", "notes.txt" is
        // refused here as a file, while "clips" is accepted as a possible folder.
        if (takesFolders && !readsAsFileKind(suffix))
            return true;
    }
    return false;
}

} // namespace kestrova
