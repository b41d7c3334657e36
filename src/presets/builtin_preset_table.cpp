// The built-in presets: one row per entry of the presets menu (and seven
// rows reached only through a user preset of their name), each with the
// rules it runs and the contents of its file in the "Presets" folder.
//
// Every file carries the keys its container needs by itself, so the item
// it is loaded into encodes whatever the format rules before or after the
// load left in the settings windows.

#include "presets/builtin_presets.h"

#include "batch/text_compare.h"
#include "records/advanced_record.h"
#include "rules/container_rules.h"

namespace kestrova {

namespace {

using Variant = BuiltinPresetVariant;

// Contents of a preset file, from the "MOV Container [.mov]" settings on:
// H.264 at CRF 20 in YUV420p with the source's size and frame rate, AAC
// with the source's rate, bitrate and channels.
class Content {
public:
    // Each chain starts from a complete set, so a row names only what differs: Content(".mkv")
    // alone is H264 at CRF 20 with AAC.
    explicit Content(const char* extension)
    {
        c.extension = QString::fromLatin1(extension);
        c.video.codec = QStringLiteral("H264");
        c.video.crf = 20;
        c.audio.codec = QStringLiteral("AAC");
    }

    // The video codec, with no quality or bitrate chosen yet.
    Content& video(const char* codec)
    {
        c.video.codec = QString::fromLatin1(codec);
        // Drops the constructor's CRF of 20, so crf() must come after video():
        // video("H265").crf(26) ends at 26, the reverse order at -1. A quality or bitrate set
        // earlier is not cleared.
        c.video.crf = -1;
        return *this;
    }
    // Leaves quality and bitrate alone, so it belongs in a chain that has set neither. 0 is a real
    // value, used by the lossless AVC row, which is why -1 stands for none.
    Content& crf(qint64 value)
    {
        c.video.crf = value;
        return *this;
    }
    Content& quality(qint64 value)
    {
        c.video.crf = -1;
        c.video.quality = value;
        return *this;
    }
    // The number is text without a unit ("6000"), unlike audio bitrates such as "192kbit/s". The
    // CRF goes, a quality set before stays.
    Content& bitrate(const char* kbits)
    {
        c.video.crf = -1;
        c.video.bitrate = QString::fromLatin1(kbits);
        return *this;
    }
    // An exact output size.
    Content& size(const char* label, int width, int height)
    {
        // The label and the numbers are stored side by side and must describe the same size, so
        // change all three together.
        c.video.resolution = QString::fromLatin1(label);
        c.video.width = QString::number(width);
        c.video.height = QString::number(height);
        return *this;
    }
    // A largest size: a smaller source keeps its own.
    Content& fit(const char* label, int width, int height)
    {
        size(label, width, height);
        // size() does not clear this flag, so a size() chained after fit() would still be a
        // largest size. With 1280 x 720, a 640 x 360 source stays 640 x 360.
        c.video.noUpscale = true;
        return *this;
    }
    Content& fps(const char* text)
    {
        c.video.fps = QString::fromLatin1(text);
        return *this;
    }
    // For codecs that do not take the YUV420p a chain starts with: GIF, a palette format, passes
    // "Default".
    Content& pixels(const char* format)
    {
        c.video.pixelFormat = QString::fromLatin1(format);
        return *this;
    }
    Content& aspect(qint64 row)
    {
        c.video.aspect = row;
        return *this;
    }
    Content& noVideo()
    {
        // Starts again from a fresh record, so whatever the chain set for the video before, the
        // constructor's CRF included, is gone; a later video() would bring a codec back. The codec
        // is cleared on top, so that it is empty whatever a fresh record holds.
        c.video = BuiltinVideoContent{};
        c.video.codec.clear();
        return *this;
    }
    // Sets the bitrate in every case: audio("FLAC") puts it to "Original" even when the chain had
    // another. Sample rate and channels stay as they were.
    Content& audio(const char* codec, const char* bitrate = "Original")
    {
        c.audio.codec = QString::fromLatin1(codec);
        c.audio.bitrate = QString::fromLatin1(bitrate);
        return *this;
    }
    Content& rate(const char* text)
    {
        c.audio.sampleRate = QString::fromLatin1(text);
        return *this;
    }
    Content& channels(const char* text)
    {
        c.audio.channels = QString::fromLatin1(text);
        return *this;
    }
    Content& noAudio()
    {
        // Takes the sample rate and channels with it, so a rate() or channels() chained before has
        // no effect.
        c.audio = BuiltinAudioContent{};
        c.audio.codec.clear();
        return *this;
    }
    // Some players take H.265 in MP4 and MOV only under the tag hvc1, not hev1, so the H265 rows
    // set it.
    Content& fourcc(const char* tag)
    {
        c.fourcc = QString::fromLatin1(tag);
        return *this;
    }
    // Only one function is kept and a second call replaces the first, so options that belong
    // together need one function, as in hevcMain10Hdr. It is stored here, not run.
    Content& advanced(void (*set)(AdvancedObject&))
    {
        c.advanced = set;
        return *this;
    }

    // Lets a finished chain go straight into rules() and the other row helpers. It returns a copy,
    // so the row does not refer to the temporary Content afterwards.
    operator BuiltinPresetContent() const { return c; }

private:
    BuiltinPresetContent c;
};

// The advanced options some rows set.
void baseline(AdvancedObject& a)
{
    // The H.264 profile numbers are not a plain count: the functions here go from 3 to 5, so a new
    // one cannot be derived from its neighbours.
    a.EncodeOption_264Profile = 1;
}
void mainProfile(AdvancedObject& a)
{
    a.EncodeOption_264Profile = 2;
}
void highProfile(AdvancedObject& a)
{
    a.EncodeOption_264Profile = 3;
}
// 4:2:2 chroma is beyond the High profile, so the row that uses this one pairs it with YUV422p.
void high422(AdvancedObject& a)
{
    a.EncodeOption_264Profile = 5;
}
// Lossless H.264 (CRF 0) and 4:4:4 chroma both need this profile; the row that uses it has both.
void high444(AdvancedObject& a)
{
    a.EncodeOption_264Profile = 6;
}
void hevcMain(AdvancedObject& a)
{
    a.EncodeOption_265Profile = 1;
}
// Main 10 is for 10-bit samples: the rows that use it also choose YUV420p10le.
void hevcMain10(AdvancedObject& a)
{
    a.EncodeOption_265Profile = 7;
}
void hevcMain10Hdr(AdvancedObject& a)
{
    // Called from here because a chain keeps a single options function. The fields below go
    // together: HDR10 is BT.2020 colour with the SMPTE 2084 transfer, and the mastering display
    // and light level data describe the picture to the screen.
    hevcMain10(a);
    a.EncodeOption_ColorPrimaries = 7;  // bt2020
    a.EncodeOption_ColorTransfert = 14; // smpte2084
    a.EncodeOption_ColorSpace = 4;      // bt2020_ncl
    a.EncodeOption_265MasterDisplay = true;
    a.EncodeOption_265MaxCLL = true;
}
void proresProxy(AdvancedObject& a)
{
    a.EncodeOption_ProresProfile = 1;
}
void proresLight(AdvancedObject& a)
{
    a.EncodeOption_ProresProfile = 2;
}
void proresStandard(AdvancedObject& a)
{
    a.EncodeOption_ProresProfile = 3;
}
void proresHigh(AdvancedObject& a)
{
    a.EncodeOption_ProresProfile = 4;
}
// The 4444 profile is for 4:4:4 samples, so its row replaces the pixel format that prores() takes
// by default.
void prores4444(AdvancedObject& a)
{
    a.EncodeOption_ProresProfile = 5;
}
// libvpx takes quantisers up to 63.
void vpxLimits(AdvancedObject& a)
{
    // CRF for VP9 runs over the same 0 to 63, so the WEBM row's 31 lies near the middle.
    a.EncodeOption_Qmax = 63;
}
void dnxhrStandard(AdvancedObject& a)
{
    a.EncodeOption_DNXHRProfile = 1;
}
void dnxhrHigh(AdvancedObject& a)
{
    a.EncodeOption_DNXHRProfile = 2;
}
void dnxhr444(AdvancedObject& a)
{
    a.EncodeOption_DNXHRProfile = 4;
}

// Sets what every row has; wizard, offered, movCodec and audioOnlyRules keep the values a new
// BuiltinPreset starts with until a wrapper below changes them. The preset name is the entry's own
// text unless named() replaces it.
BuiltinPreset row(const char* entry, const char* format, Variant variant, BuiltinPresetContent content)
{
    BuiltinPreset p;
    p.entry = QString::fromLatin1(entry);
    p.format = QString::fromLatin1(format);
    p.variant = variant;
    p.presetName = p.entry;
    p.content = std::move(content);
    return p;
}

// The usual shape, with only the variant fixed. The container and the extension inside the content
// are given separately and can differ: "WMV2 [.wmv]" goes with "ASF".
BuiltinPreset rules(const char* entry, const char* container, BuiltinPresetContent content)
{
    return row(entry, container, Variant::RulesFirst, std::move(content));
}

// Takes the row by value and returns it changed, so that wrappers nest in makeRows(): the Matroska
// row passes through rules(), named() and withWizard() in turn.
BuiltinPreset withWizard(BuiltinPreset p)
{
    p.wizard = true;
    return p;
}

BuiltinPreset loadFirst(const char* entry, const char* container, BuiltinPresetContent content)
{
    return row(entry, container, Variant::LoadFirst, std::move(content));
}

// The format is MOV even for a ".dv" file. The codec is given twice, here for movCodec and in the
// content's video(); keep the two the same.
BuiltinPreset movCodec(const char* entry, const char* codec, BuiltinPresetContent content)
{
    BuiltinPreset p = row(entry, "MOV", Variant::MovCodecRules, std::move(content));
    p.movCodec = QString::fromLatin1(codec);
    return p;
}

// Keeps a pointer to the format's rule function without calling it, so building the table runs no
// rules.
BuiltinPreset audioOnly(const char* entry, const char* format, void (*rules)(), BuiltinPresetContent content)
{
    BuiltinPreset p = row(entry, format, Variant::AudioOnly, std::move(content));
    p.audioOnlyRules = rules;
    return p;
}

// Clears only the flag. The menu is a list of its own, so such an entry must also stay out of
// builtinPresetMenu(); findBuiltinPreset() still finds the row.
BuiltinPreset notOffered(BuiltinPreset p)
{
    p.offered = false;
    return p;
}

// Must wrap a finished row, as row() sets the name first. Searches go by entry, so "Matroska
// Container [.mkv]" as a preset name does not change what findBuiltinPreset() compares.
BuiltinPreset named(BuiltinPreset p, const char* presetName)
{
    p.presetName = QString::fromLatin1(presetName);
    return p;
}

// The frequent shapes.
Content mp4()
{
    return Content(".mp4");
}
// The size is an upper limit through fit(). Rows can go on chaining on the result: Whatsapp asks
// for CRF 26 at 640 x 480 and then replaces the 160kbit/s with 96kbit/s, keeping size and profile.
// Without a CRF argument it is 21, a little stronger compression than the 20 of a plain chain.
Content device(const char* label, int width, int height, void (*profile)(AdvancedObject&), qint64 crf = 21)
{
    Content c(".mp4");
    c.crf(crf).fit(label, width, height).audio("AAC", "160kbit/s").advanced(profile);
    return c;
}
// With no argument this is at most 1280 x 720 at CRF 21, main profile, AAC at 160kbit/s; the
// Switch row passes highProfile instead.
Content hd720(void (*profile)(AdvancedObject&) = mainProfile)
{
    return device("1280x720 (HD720)", 1280, 720, profile);
}
Content hd1080(void (*profile)(AdvancedObject&) = highProfile)
{
    return device("1920x1080 (HD1080)", 1920, 1080, profile);
}
// video() has cleared the CRF and nothing replaces it, because a ProRes profile itself sets the
// data rate. Profile and pixel format must fit each other, so they are passed together.
Content prores(void (*profile)(AdvancedObject&), const char* pixels = "YUV422p10le")
{
    Content c(".mov");
    c.video("Prores").pixels(pixels).audio("PCM_S16LE").advanced(profile);
    return c;
}
// A DNxHR profile sets the data rate for any frame size, whereas DNxHD knows only fixed
// combinations; the DNxHD row therefore spells out 1920 x 1080, 25fps, a bitrate of 120000 and
// YUV422p instead of using this.
Content dnxhr(void (*profile)(AdvancedObject&), const char* pixels = "YUV422p")
{
    Content c(".mov");
    c.video("DNxHR").pixels(pixels).audio("PCM_S16LE").advanced(profile);
    return c;
}
// Used for FLAC and ALAC as well as PCM: without a bitrate argument audio() sets "Original", which
// suits codecs that lose nothing and so have no target bitrate.
Content pcmOnly(const char* extension, const char* codec)
{
    Content c(extension);
    c.noVideo().audio(codec);
    return c;
}

// Runs once, from builtinPresets(). Entry texts must differ from each other, since a search stops
// at the first match, and an offered row needs the same text in builtinPresetMenu(). To add one,
// choose the helper for its variant, start a Content with the extension in the entry's brackets
// and chain what differs.
std::vector<BuiltinPreset> makeRows()
{
    // Several rows are bound by their format. The VOB row goes from H264 at CRF 20 to MPEG2VIDEO
    // without a CRF, then to 6000 at 720 x 576 and 25fps, with sound at 48000Hz, the rate DVD
    // video uses. DV allows only its own sizes and frame rates, with 4:1:1 chroma for NTSC, so
    // that row sets YUV411p while the PAL row keeps YUV420p. Opus works at 48000Hz, hence the WEBM
    // row's rate. GIF carries no sound, hence noAudio().
    return {
        // Containers (the first twelve end with the passthru wizard).
        withWizard(rules("MP4 Container [.mp4]", "MP4", mp4())),
        withWizard(rules("MOV Container [.mov]", "MOV", Content(".mov"))),
        withWizard(named(rules("MATROSKA Container [.mkv]", "MKV", Content(".mkv")), "Matroska Container [.mkv]")),
        withWizard(
            rules("AVI Container [.avi]", "AVI", Content(".avi").video("MPEG4").quality(3).audio("MP3", "192kbit/s"))),
        withWizard(rules("MPEG Container [.mpg]", "MPEG",
                         Content(".mpg").video("MPEG2VIDEO").quality(3).audio("MP2", "192kbit/s"))),
        withWizard(rules("MPEG TS Container [.ts]", "MPEG TS", Content(".ts"))),
        withWizard(rules("MPEG PS Container [.ps]", "MPEG PS",
                         Content(".ps").video("MPEG2VIDEO").quality(3).audio("MP2", "192kbit/s"))),
        withWizard(rules("AVCHD Container [.m2ts]", "AVCHD", Content(".m2ts").audio("AC3", "384kbit/s"))),
        withWizard(rules("VOB Container [.vob]", "VOB",
                         Content(".vob")
                             .video("MPEG2VIDEO")
                             .bitrate("6000")
                             .size("720x576 (PAL)", 720, 576)
                             .fps("25fps PAL")
                             .aspect(11)
                             .audio("AC3", "192kbit/s")
                             .rate("48000Hz"))),
        withWizard(
            rules("MXF Container [.mxf]", "MXF",
                  Content(".mxf").video("MPEG2VIDEO").quality(3).fps("25fps PAL").audio("PCM_S16LE").rate("48000Hz"))),
        withWizard(rules(
            "WEBM Container [.webm]", "WEBM",
            Content(".webm").video("VP9").crf(31).audio("OPUS", "128kbit/s").rate("48000Hz").advanced(vpxLimits))),
        withWizard(rules("GXF Container [.gxf]", "GXF",
                         Content(".gxf")
                             .video("MPEG2VIDEO")
                             .quality(3)
                             .size("720x576 (PAL)", 720, 576)
                             .fps("25fps PAL")
                             .aspect(11)
                             .audio("PCM_S16LE")
                             .rate("48000Hz")
                             .channels("Mono"))),
        loadFirst("FLV Container [.flv]", "FLV", Content(".flv")),
        rules("OGG Container [.ogg]", "OGG", Content(".ogg").video("THEORA").bitrate("2000").audio("OGG", "160kbit/s")),
        rules("3GP Container [.3gp]", "3GP", Content(".3gp").crf(23).audio("AAC", "128kbit/s")),
        rules("ASF Container [.asf]", "ASF", Content(".asf").video("WMV2").bitrate("2000").audio("WMAV2", "128kbit/s")),
        rules("RealMedia Container [.rm]", "RealMedia",
              Content(".rm").video("RV20").bitrate("1000").audio("AC3", "128kbit/s")),
        rules("AVS Container [.cavs]", "AVS", Content(".cavs").video("AVS").bitrate("2000").noAudio()),
        rules("Animated GIF [.gif]", "GIF", Content(".gif").video("GIF").pixels("Default").noAudio()),

        // Devices.
        rules("Android Phones [.mp4]", "MP4", hd720()),
        rules("Android Tablets [.mp4]", "MP4", hd1080()),
        rules("Apple TV [.mp4]", "MP4", device("960x540", 960, 540, mainProfile)),
        rules("Apple TV2 [.mp4]", "MP4", hd720()),
        notOffered(rules("Apple TV3 [.mp4]", "MP4", hd1080())),
        rules("Apple TV4 [.mp4]", "MP4", hd1080()),
        loadFirst("iPhone3G iPod Touch [.m4v]", "MP4",
                  Content(".m4v").crf(23).fit("480x320", 480, 320).audio("AAC", "128kbit/s").advanced(baseline)),
        rules("iPhone4 [.mp4]", "MP4", hd720()),
        notOffered(rules("iPhone4s [.mp4]", "MP4", hd1080())),
        rules("iPhone5 [.mp4]", "MP4", hd1080()),
        rules("iPhone7 [.mp4]", "MP4", hd1080()),
        rules("iPhone7Plus [.mp4]", "MP4", hd1080()),
        rules("iPhone8 [.mp4]", "MP4", hd1080()),
        rules("iPhone8Plus [.mp4]", "MP4", hd1080()),
        rules("iPhoneX [.mp4]", "MP4", hd1080()),
        rules("iPhoneXS [.mp4]", "MP4", hd1080()),
        rules("iPhoneXS Max [.mp4]", "MP4", hd1080()),
        rules("iPhoneXR [.mp4]", "MP4", hd1080()),
        rules("iPhone11 [.mp4]", "MP4", hd1080()),
        rules("iPhone12 [.mp4]", "MP4", hd1080()),
        rules("iPhone13 [.mp4]", "MP4", hd1080()),
        notOffered(rules("iPod [.mp4]", "MP4", device("640x480", 640, 480, baseline, 23))),
        rules("iPad Pro [.mp4]", "MP4", hd1080()),
        rules("iPad [.mp4]", "MP4", hd720()),
        notOffered(rules("iPad 3 [.mp4]", "MP4", hd1080())),
        rules("iPad Retina [.mp4]", "MP4", hd1080()),
        rules("iPad Mini [.mp4]", "MP4", hd1080()),
        rules("SONY PS3 [.mp4]", "MP4", hd1080()),
        rules("SONY PS4 [.mp4]", "MP4", hd1080()),
        rules("SONY PS5 [.mp4]", "MP4", hd1080()),
        notOffered(rules("SONY PSP [.mp4]", "MP4", device("480x272", 480, 272, mainProfile, 23))),
        rules("SONY VITA [.mp4]", "MP4", device("960x544", 960, 544, mainProfile)),
        notOffered(rules("MS X360 [.mov]", "MOV",
                         Content(".mov")
                             .crf(21)
                             .fit("1280x720 (HD720)", 1280, 720)
                             .audio("AAC", "160kbit/s")
                             .advanced(mainProfile))),
        rules("MS XBOX ONE [.mov]", "MOV",
              Content(".mov")
                  .crf(21)
                  .fit("1920x1080 (HD1080)", 1920, 1080)
                  .audio("AAC", "160kbit/s")
                  .advanced(highProfile)),
        notOffered(rules("Nintendo Wii [.avi]", "AVI",
                         Content(".avi")
                             .video("MJPEG")
                             .bitrate("5000")
                             .pixels("Default")
                             .fit("640x480", 640, 480)
                             .audio("PCM_S16LE"))),
        rules("Nintendo WiiU [.mp4]", "MP4", hd720()),
        rules("Nintendo Switch [.mp4]", "MP4", hd720(highProfile)),

        // Web sites.
        rules("Facebook [.mp4]", "MP4", device("1280x720 (HD720)", 1280, 720, highProfile)),
        rules("Vimeo [.mp4]", "MP4",
              device("1920x1080 (HD1080)", 1920, 1080, highProfile, 18).audio("AAC", "320kbit/s")),
        rules("YouTube [.mp4]", "MP4",
              device("1920x1080 (HD1080)", 1920, 1080, highProfile, 18).audio("AAC", "256kbit/s")),
        rules("Flickr [.mp4]", "MP4", device("1280x720 (HD720)", 1280, 720, mainProfile, 20)),
        rules("TikTok [.mp4]", "MP4", device("1080x1920", 1080, 1920, highProfile, 20)),
        rules("Whatsapp [.mp4]", "MP4", device("640x480", 640, 480, mainProfile, 26).audio("AAC", "96kbit/s")),

        // Codecs and profiles.
        rules("H264 Baseline Profile [.mp4]", "MP4", mp4().crf(23).audio("AAC", "128kbit/s").advanced(baseline)),
        rules("H264 Main Profile [.mp4]", "MP4", mp4().crf(22).audio("AAC", "160kbit/s").advanced(mainProfile)),
        rules("H264 High Profile [.mp4]", "MP4", mp4().crf(20).audio("AAC", "192kbit/s").advanced(highProfile)),
        rules("H265 Main Profile [.mp4]", "MP4", mp4().video("H265").crf(26).fourcc("hvc1").advanced(hevcMain)),
        rules("H265 Main Profile 10bit [.mp4]", "MP4",
              mp4().video("H265").crf(26).pixels("YUV420p10le").fourcc("hvc1").advanced(hevcMain10)),
        rules("H265 Main Profile 10bit HDR [.mov]", "MOV",
              Content(".mov").video("H265").crf(22).pixels("YUV420p10le").fourcc("hvc1").advanced(hevcMain10Hdr)),
        rules("PRORES Proxy Profile [.mov]", "MOV", prores(proresProxy)),
        rules("PRORES Light Profile [.mov]", "MOV", prores(proresLight)),
        rules("PRORES Standard Profile [.mov]", "MOV", prores(proresStandard)),
        rules("PRORES High Profile [.mov]", "MOV", prores(proresHigh)),
        rules("PRORES 4444 Profile [.mov]", "MOV", prores(prores4444, "YUV444p10le")),
        movCodec("DV PAL [.dv]", "DVVideo",
                 Content(".dv")
                     .video("DVVideo")
                     .size("720x576 (PAL)", 720, 576)
                     .fps("25fps PAL")
                     .aspect(11)
                     .audio("PCM_S16LE")
                     .rate("48000Hz")
                     .channels("Stereo")),
        movCodec("DV NTSC [.dv]", "DVVideo",
                 Content(".dv")
                     .video("DVVideo")
                     .size("720x480 (NTSC)", 720, 480)
                     .fps("29.97fps NTSC")
                     .pixels("YUV411p")
                     .aspect(11)
                     .audio("PCM_S16LE")
                     .rate("48000Hz")
                     .channels("Stereo")),
        rules("Production AVC Standard [.mov]", "MOV",
              Content(".mov").crf(16).pixels("YUV422p").audio("PCM_S16LE").advanced(high422)),
        rules("Production AVC Lossless [.mov]", "MOV",
              Content(".mov").crf(0).pixels("YUV444p").audio("PCM_S24LE").advanced(high444)),
        movCodec("DNxHD [.mov]", "DNxHD",
                 Content(".mov")
                     .video("DNxHD")
                     .bitrate("120000")
                     .size("1920x1080 (HD1080)", 1920, 1080)
                     .fps("25fps PAL")
                     .pixels("YUV422p")
                     .audio("PCM_S16LE")
                     .rate("48000Hz")),
        rules("DNxHR Standard [.mov]", "MOV", dnxhr(dnxhrStandard)),
        rules("DNxHR High [.mov]", "MOV", dnxhr(dnxhrHigh)),
        rules("DNxHR 444 [.mov]", "MOV", dnxhr(dnxhr444, "YUV444p10le")),
        rules("WMV2 [.wmv]", "ASF", Content(".wmv").video("WMV2").bitrate("2500").audio("WMAV2", "192kbit/s")),
        rules("RealMedia [.rm]", "RealMedia", Content(".rm").video("RV20").bitrate("1500").audio("AC3", "192kbit/s")),
        rules("AVS [.cavs]", "AVS", Content(".cavs").video("AVS").bitrate("3000").noAudio()),

        // Audio only.
        audioOnly("AAC [.m4a]", "AAC", &ApplyAACAudioOnlyRules, Content(".m4a").noVideo().audio("AAC", "192kbit/s")),
        audioOnly("MP3 [.mp3]", "MP3", &ApplyMP3AudioOnlyRules, Content(".mp3").noVideo().audio("MP3", "192kbit/s")),
        audioOnly("AC3 [.ac3]", "AC3", &ApplyAC3AudioOnlyRules, Content(".ac3").noVideo().audio("AC3", "384kbit/s")),
        audioOnly("OGG [.ogg]", "OGG", &ApplyOGGAudioOnlyRules, Content(".ogg").noVideo().audio("OGG", "192kbit/s")),
        audioOnly("WAV [.wav]", "WAV", &ApplyWAVAudioOnlyRules, pcmOnly(".wav", "PCM_S16LE")),
        audioOnly("FLAC [.flac]", "FLAC", &ApplyFLACAudioOnlyRules, pcmOnly(".flac", "FLAC")),
        audioOnly("ALAC [.m4a]", "ALAC", &ApplyALACAudioOnlyRules, pcmOnly(".m4a", "ALAC")),
        audioOnly("WMA2 [.wma]", "WMA2", &ApplyWMA2AudioOnlyRules,
                  Content(".wma").noVideo().audio("WMA2", "192kbit/s").rate("44100Hz").channels("Stereo")),
        audioOnly("CAF [.caf]", "CAF", &ApplyCAFAudioOnlyRules, pcmOnly(".caf", "PCM_S16LE")),
    };
}

// Converts from Latin-1 as row() does, so that a menu text and an entry written alike become equal
// strings.
QStringList texts(std::initializer_list<const char*> entries)
{
    QStringList out;
    for (const char* e : entries)
        out << QString::fromLatin1(e);
    return out;
}

} // namespace

const std::vector<BuiltinPreset>& builtinPresets()
{
    // Built on the first call and not changed afterwards, so pointers into it, such as those
    // findBuiltinPreset() returns, hold until the static is destroyed at exit.
    static const std::vector<BuiltinPreset> rows = makeRows();
    return rows;
}

// Goes through the rows in table order and compares entry texts, not preset names, with sameText.
// Rows that are not offered are found too. A text without a row gives nullptr, so check the result
// before use; the table keeps ownership of the row.
const BuiltinPreset* findBuiltinPreset(const QString& text)
{
    for (const BuiltinPreset& p : builtinPresets()) {
        if (sameText(p.entry, text))
            return &p;
    }
    return nullptr;
}

// Lists the offered entries in an order of its own: audio starts with MP3 here, with AAC in the
// table, and "Animated GIF [.gif]" stands under "Common Presets" though its row follows the
// containers. The texts are not derived from the rows, so renaming an entry means changing it in
// both places, or findBuiltinPreset() gives nullptr for the menu's text.
const std::vector<BuiltinPresetSubmenu>& builtinPresetMenu()
{
    static const std::vector<BuiltinPresetSubmenu> menu = {
        {QStringLiteral("Containers/Format    "),
         texts({"MP4 Container [.mp4]", "MOV Container [.mov]", "MATROSKA Container [.mkv]", "AVI Container [.avi]",
                "MPEG Container [.mpg]", "MPEG TS Container [.ts]", "MPEG PS Container [.ps]",
                "AVCHD Container [.m2ts]", "VOB Container [.vob]", "MXF Container [.mxf]", "WEBM Container [.webm]",
                "GXF Container [.gxf]", "FLV Container [.flv]", "OGG Container [.ogg]", "3GP Container [.3gp]",
                "ASF Container [.asf]", "RealMedia Container [.rm]", "AVS Container [.cavs]"})},
        {QStringLiteral("Common Presets"),
         texts({"H264 Baseline Profile [.mp4]",
                "H264 Main Profile [.mp4]",
                "H264 High Profile [.mp4]",
                "H265 Main Profile [.mp4]",
                "H265 Main Profile 10bit [.mp4]",
                "H265 Main Profile 10bit HDR [.mov]",
                "PRORES Proxy Profile [.mov]",
                "PRORES Light Profile [.mov]",
                "PRORES Standard Profile [.mov]",
                "PRORES High Profile [.mov]",
                "PRORES 4444 Profile [.mov]",
                "DNxHD [.mov]",
                "DNxHR Standard [.mov]",
                "DNxHR High [.mov]",
                "DNxHR 444 [.mov]",
                "DV PAL [.dv]",
                "DV NTSC [.dv]",
                "Production AVC Standard [.mov]",
                "Production AVC Lossless [.mov]",
                "WMV2 [.wmv]",
                "RealMedia [.rm]",
                "AVS [.cavs]",
                "Animated GIF [.gif]",
                "Facebook [.mp4]",
                "Vimeo [.mp4]",
                "YouTube [.mp4]",
                "Flickr [.mp4]",
                "TikTok [.mp4]",
                "Whatsapp [.mp4]"})},
        {QStringLiteral("Devices"),
         texts({"Android Phones [.mp4]", "Android Tablets [.mp4]", "Apple TV [.mp4]",
                "Apple TV2 [.mp4]",      "Apple TV4 [.mp4]",       "iPhone3G iPod Touch [.m4v]",
                "iPhone4 [.mp4]",        "iPhone5 [.mp4]",         "iPhone7 [.mp4]",
                "iPhone7Plus [.mp4]",    "iPhone8 [.mp4]",         "iPhone8Plus [.mp4]",
                "iPhoneX [.mp4]",        "iPhoneXS [.mp4]",        "iPhoneXS Max [.mp4]",
                "iPhoneXR [.mp4]",       "iPhone11 [.mp4]",        "iPhone12 [.mp4]",
                "iPhone13 [.mp4]",       "iPad Pro [.mp4]",        "iPad [.mp4]",
                "iPad Retina [.mp4]",    "iPad Mini [.mp4]",       "SONY PS3 [.mp4]",
                "SONY PS4 [.mp4]",       "SONY PS5 [.mp4]",        "SONY VITA [.mp4]",
                "MS XBOX ONE [.mov]",    "Nintendo WiiU [.mp4]",   "Nintendo Switch [.mp4]"})},
        {QStringLiteral("Audio Only"),
         texts({"MP3 [.mp3]", "OGG [.ogg]", "AAC [.m4a]", "WAV [.wav]", "FLAC [.flac]", "ALAC [.m4a]", "AC3 [.ac3]",
                "WMA2 [.wma]", "CAF [.caf]"})},
    };
    return menu;
}

} // namespace kestrova
