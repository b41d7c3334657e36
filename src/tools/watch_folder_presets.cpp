/*
 * Turns the preset name a watch folder keeps into the container, preset, preset name and load
 * method that an import needs, or into a reason why it can't. A name is looked up in the built-in
 * table first, and only a name with no row there is read as a ".prf" file in the per-user folder.
 * watchPresetUse takes this path for a file about to be sent, while choosePreset goes step by step
 * through findWatchFolderPreset, readUserPresetChoice and userPresetRefusal. The table also
 * decides which built-in entries the folders' menu can show. The table and the menu are built once
 * and not changed afterwards; the shared output choices are written by setWatchFolderChoice alone.
 */
#include "tools/watch_folder_presets.h"

#include "batch/text_compare.h"
#include "platform/user_folders.h"
#include "prefs/key_lines.h"
#include "prefs/output_choice.h"
#include "presets/builtin_presets.h"
#include "presets/preset_format.h"
#include "presets/preset_loader.h"

namespace kestrova {

// The row texts double as the names saved with the folders. If a text is reworded, a folder saved
// under the old one no longer finds its row, and watchPresetUse goes on to look for a user preset
// of that name.
const std::vector<WatchFolderPresetRow>& watchFolderPresetRows()
{
    // The container can't be worked out from the extension in the text, so each row states it: "DV
    // PAL [.dv]" goes with "MOV", "WMV2 [.wmv]" with "ASF" and "iPhone3G iPod Touch [.m4v]" with
    // "MP4".
    static const std::vector<WatchFolderPresetRow> rows = {
        // MP4
        {"MP4 Container [.mp4]", "MP4"},
        {"Android Phones [.mp4]", "MP4"},
        {"Android Tablets [.mp4]", "MP4"},
        {"Apple TV [.mp4]", "MP4"},
        {"Apple TV2 [.mp4]", "MP4"},
        {"Apple TV3 [.mp4]", "MP4"},
        {"Apple TV4 [.mp4]", "MP4"},
        {"iPhone3G iPod Touch [.m4v]", "MP4"},
        {"iPhone4 [.mp4]", "MP4"},
        {"iPhone4s [.mp4]", "MP4"},
        {"iPhone5 [.mp4]", "MP4"},
        {"iPhone7 [.mp4]", "MP4"},
        {"iPhone7Plus [.mp4]", "MP4"},
        {"iPhone8 [.mp4]", "MP4"},
        {"iPhoneX [.mp4]", "MP4"},
        {"iPhone6Plus [.mp4]", "MP4"},
        {"iPhone8Plus [.mp4]", "MP4"},
        {"iPhoneXS [.mp4]", "MP4"},
        {"iPhoneXS Max [.mp4]", "MP4"},
        {"iPhoneXR [.mp4]", "MP4"},
        {"iPhone11 [.mp4]", "MP4"},
        {"iPhone12 [.mp4]", "MP4"},
        {"iPhone13 [.mp4]", "MP4"},
        {"iPad Pro [.mp4]", "MP4"},
        {"iPad [.mp4]", "MP4"},
        {"iPad Retina [.mp4]", "MP4"},
        {"iPad Mini [.mp4]", "MP4"},
        {"SONY PS3 [.mp4]", "MP4"},
        {"SONY PS4 [.mp4]", "MP4"},
        {"SONY PS5 [.mp4]", "MP4"},
        {"SONY PSP [.mp4]", "MP4"},
        {"SONY VITA [.mp4]", "MP4"},
        {"Nintendo WiiU [.mp4]", "MP4"},
        {"Nintendo Switch [.mp4]", "MP4"},
        {"Facebook [.mp4]", "MP4"},
        {"Vimeo [.mp4]", "MP4"},
        {"YouTube [.mp4]", "MP4"},
        {"Flickr [.mp4]", "MP4"},
        {"H264 Baseline Profile [.mp4]", "MP4"},
        {"H264 Main Profile [.mp4]", "MP4"},
        {"H264 High Profile [.mp4]", "MP4"},
        {"H265 Main Profile [.mp4]", "MP4"},
        {"H265 Main Profile 10bit [.mp4]", "MP4"},
        {"H265 Main Profile 12bit [.mp4]", "MP4"},
        // MOV
        {"MOV Container [.mov]", "MOV"},
        {"MS X360 [.mov]", "MOV"},
        {"MS XBOX ONE [.mov]", "MOV"},
        {"PRORES Proxy Profile [.mov]", "MOV"},
        {"PRORES Light Profile [.mov]", "MOV"},
        {"PRORES Standard Profile [.mov]", "MOV"},
        {"PRORES High Profile [.mov]", "MOV"},
        {"PRORES 4444 Profile [.mov]", "MOV"},
        {"DV PAL [.dv]", "MOV"},
        {"DV NTSC [.dv]", "MOV"},
        {"Production AVC Standard [.mov]", "MOV"},
        {"Production AVC Lossless [.mov]", "MOV"},
        {"DNxHD [.mov]", "MOV"},
        {"DNxHR Standard [.mov]", "MOV"},
        {"DNxHR High [.mov]", "MOV"},
        {"DNxHR 444 [.mov]", "MOV"},
        // The other containers
        {"MATROSKA Container [.mkv]", "MKV"},
        {"AVI Container [.avi]", "AVI"},
        {"Nintendo Wii [.avi]", "AVI"},
        {"MPEG Container [.mpg]", "MPEG"},
        {"MPEG TS Container [.ts]", "MPEG TS"},
        {"MPEG PS Container [.ps]", "MPEG PS"},
        {"AVCHD Container [.m2ts]", "AVCHD"},
        {"VOB Container [.vob]", "VOB"},
        {"MXF Container [.mxf]", "MXF"},
        {"WEBM Container [.webm]", "WEBM"},
        {"GXF Container [.gxf]", "GXF"},
        {"FLV Container [.flv]", "FLV"},
        {"OGG Container [.ogg]", "OGG"},
        {"OGG [.ogg]", "OGG"},
        {"3GP Container [.3gp]", "3GP"},
        {"ASF Container [.asf]", "ASF"},
        {"WMV2 [.wmv]", "ASF"},
        {"RealMedia Container [.rm]", "RealMedia"},
        {"RealMedia [.rm]", "RealMedia"},
        {"AVS Container [.cavs]", "AVS"},
        {"AVS [.cavs]", "AVS"},
        {"Animated GIF [.gif]", "GIF"},
        // Audio only
        {"AAC [.m4a]", "AAC"},
        {"MP3 [.mp3]", "MP3"},
        {"AC3 [.ac3]", "AC3"},
        {"WAV [.wav]", "WAV"},
        {"FLAC [.flac]", "FLAC"},
        {"ALAC [.m4a]", "ALAC"},
        {"WMA2 [.wma]", "WMA"},
        {"CAF [.caf]", "CAF"},
    };
    return rows;
}

const std::vector<WatchPresetSubmenu>& watchFolderPresetMenu()
{
    // Built at the first call and kept for the rest of the run, so a later change to the presets
    // menu would not show here.
    static const std::vector<WatchPresetSubmenu> menu = [] {
        // The containers, devices and audio formats are those of the presets
        // menu; the common presets are the folders' own.
        std::vector<WatchPresetSubmenu> built;
        for (const BuiltinPresetSubmenu& submenu : builtinPresetMenu()) {
            WatchPresetSubmenu own{submenu.title, {}};
            for (const QString& entry : submenu.entries) {
                // An entry without a row is left out: when picked, it would be taken for a user
                // preset and looked for as a ".prf" file.
                if (findWatchFolderPreset(entry))
                    own.entries << entry;
            }
            // Added even when none of its entries passed, so that each submenu keeps the position
            // it has in the presets menu; the replacement below goes by position.
            built.push_back(own);
        }
        if (built.size() > 1) {
            // This list replaces whatever the loop kept for the second submenu and does not pass
            // through the row check, so a text added here needs its row in the table, spelled
            // alike.
            built[1].entries = QStringList{QStringLiteral("H264 Baseline Profile [.mp4]"),
                                           QStringLiteral("H264 Main Profile [.mp4]"),
                                           QStringLiteral("H264 High Profile [.mp4]"),
                                           QStringLiteral("H265 Main Profile [.mp4]"),
                                           QStringLiteral("H265 Main Profile 10bit [.mp4]"),
                                           QStringLiteral("H265 Main Profile 12bit [.mp4]"),
                                           QStringLiteral("PRORES Proxy Profile [.mov]"),
                                           QStringLiteral("PRORES Light Profile [.mov]"),
                                           QStringLiteral("PRORES Standard Profile [.mov]"),
                                           QStringLiteral("PRORES High Profile [.mov]"),
                                           QStringLiteral("PRORES 4444 Profile [.mov]"),
                                           QStringLiteral("DNxHD [.mov]"),
                                           QStringLiteral("DNxHR Standard [.mov]"),
                                           QStringLiteral("DNxHR High [.mov]"),
                                           QStringLiteral("DNxHR 444 [.mov]"),
                                           QStringLiteral("DV PAL [.dv]"),
                                           QStringLiteral("DV NTSC [.dv]"),
                                           QStringLiteral("Production AVC Standard [.mov]"),
                                           QStringLiteral("Production AVC Lossless [.mov]"),
                                           QStringLiteral("WMV2 [.wmv]"),
                                           QStringLiteral("RealMedia [.rm]"),
                                           QStringLiteral("AVS [.cavs]"),
                                           QStringLiteral("Animated GIF [.gif]"),
                                           QStringLiteral("Facebook [.mp4]"),
                                           QStringLiteral("Vimeo [.mp4]"),
                                           QStringLiteral("YouTube [.mp4]"),
                                           QStringLiteral("Flickr [.mp4]")};
        }
        return built;
    }();
    return menu;
}

// The pointer leads into the static table, which never changes after it is built, so it stays
// valid and the caller does not own it.
const WatchFolderPresetRow* findWatchFolderPreset(const QString& text)
{
    for (const WatchFolderPresetRow& row : watchFolderPresetRows()) {
        if (sameText(text, QLatin1String(row.text)))
            return &row;
    }
    return nullptr;
}

WatchPresetChoice builtinWatchChoice(const WatchFolderPresetRow& row)
{
    const QString text = QLatin1String(row.text);
    // The row text serves as both preset and preset name: "avi container [.avi]" finds its row in
    // spite of its case, and the choice becomes "AVI", "AVI Container [.avi]", "AVI Container
    // [.avi]".
    return {QLatin1String(row.container), text, text, PresetSource::BuiltInPreset};
}

namespace {

// The choice a user preset's bytes give.
WatchPresetChoice userPresetChoiceOf(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // The space that ends each key belongs to it: without it, "EncodePreset" would also be the
    // beginning of "EncodePresetName".
    return {GetKeyValue(text, u"EncodeContainer "), GetKeyValue(text, u"EncodePreset "),
            GetKeyValue(text, u"EncodePresetName "), PresetSource::UserPreset};
}

} // namespace

std::optional<WatchPresetChoice> readUserPresetChoice(const QString& fileName)
{
    // Checked before the name is joined to the folder's path, since a name with a "/" or ".." in
    // it could lead out of that folder.
    if (!presets::isPlainPresetName(fileName))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readPresetFile(platform::userDataFolder() + QLatin1Char('/') + fileName);
    if (!bytes)
        return std::nullopt;
    // The values are handed back unjudged, even when empty; choosePreset asks userPresetRefusal
    // before it accepts them.
    return userPresetChoiceOf(*bytes);
}

QString userPresetRefusal(const WatchPresetChoice& choice)
{
    if (choice.presetSource != PresetSource::UserPreset)
        return {};
    if (choice.presetName.isEmpty())
        return QStringLiteral("its file names no preset (\"EncodePresetName\" is empty)");
    // The name inside the file is tested, not the name of the file it was read from, because the
    // import goes by the former.
    return presetUse(choice.presetName, 0).refusal;
}

// Callers test `choice`; `refusal` has a meaning only when that is not set. Nothing is remembered
// between calls, so a preset repaired on disk is usable at the next one, and usablePreset keeps
// the answers for the length of one hand-over pass.
WatchPresetUse watchPresetUse(const QString& name)
{
    WatchPresetUse use;
    // The table comes first, so a user preset whose name equals a row text is not opened here.
    if (const WatchFolderPresetRow* row = findWatchFolderPreset(name)) {
        use.choice = builtinWatchChoice(*row);
        return use;
    }
    // The test is made on a file name, hence the added extension. A folder's preset "a/b" ends
    // here with the refusal "a/b" is no preset name.
    if (!presets::isPlainPresetName(name + QStringLiteral(".prf"))) {
        use.refusal = QStringLiteral("\"%1\" is no preset name").arg(name);
        return use;
    }
    const PresetUse file = presetUse(name, 0);
    if (!file.bytes) {
        use.refusal = file.refusal;
        return use;
    }
    const WatchPresetChoice choice = userPresetChoiceOf(*file.bytes);
    // The import loads the preset the file names, which is this one unless
    // the file was renamed.
    if (choice.presetName.compare(name, Qt::CaseInsensitive) != 0) {
        // Say "Mine.prf" names the preset "Other": "Mine" has passed its own checks above, but
        // "Other" is what gets loaded, so it has to pass too. With equal names this second look
        // would only repeat the first.
        if (const QString refused = userPresetRefusal(choice); !refused.isEmpty()) {
            // Both values go into one arg call, which fills the places in a single pass, so a "%2"
            // within a preset's name is not replaced in turn.
            use.refusal = QStringLiteral("it names the preset \"%1\", and %2").arg(choice.presetName, refused);
            return use;
        }
    }
    // For a renamed file the choice carries the name found inside it, "Other" in the example
    // above, while the folder goes on keeping "Mine".
    use.choice = choice;
    return use;
}

// The four values describe one preset and are set together. choosePreset reads the preset name
// back from here into the folder, whereas a file sent to the batch carries its choice in its own
// import request and leaves these untouched.
void setWatchFolderChoice(const WatchPresetChoice& choice)
{
    outputChoices().WatchFolderEncodeContainer = choice.container;
    outputChoices().WatchFolderEncodepreset = choice.preset;
    outputChoices().WatchFolderEncodepresetName = choice.presetName;
    // Kept as the enumerator's number, so renumbering PresetSource would change what this setting
    // means; choosePreset also writes a plain 0 to it.
    outputChoices().WatchFolderEncodeLoadMethode = qint64(choice.presetSource);
}

} // namespace kestrova
