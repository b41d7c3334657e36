/*
 * Holds the fixed rows of the settings popups as static arrays of string literals and hands them
 * out as read-only spans. Three of the lists are returned as they stand. The audio languages are
 * derived from the subtitle list on first use and then kept, so the two lists share their order
 * and length and differ in the replaced rows alone. The spans own nothing, but they point at
 * static storage, so callers may keep them.
 */
#include "ui/settings/settings_lists.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace kestrova::settings_lists {

// clang-format off
const char* const kSubtitleLanguages[] = {
    "Default", "Afrikaans [afr]", "Albanian [sqi]", "Amharic [amh]", "Arabic [ara]", "Armenian [hye]",
    "Assamese [asm]", "Aymara [aym]", "Azerbaijani [aze]", "Basque [eus]", "Bengali [ben]", "Breton [bre]",
    "Bulgarian [bul]", "Burmese [mya]", "Catalan [cat]", "Chinese [chi]", "Chinese (Simplified) [chs]",
    "Croatian [hrv]", "Czech [ces]", "Danish [dan]", "Dutch [nld]", "Dzongkha [dzo]", "English [eng]",
    "Esperanto [epo]", "Estonian [est]", "Faroese [fao]", "Finnish [fin]", "French [fra]", "Galician [glg]",
    "Georgian [kat]", "German [deu]", "Greek [ell]", "Guarani [grn]", "Gujarati [guj]", "Hebrew [heb]",
    "Hindi [hin]", "Hungarian [hun]", "Icelandic [isl]", "Indonesian [ind]", "Irish [gle]", "Italian [ita]",
    "Japanese [jpn]", "Javanese [jav]", "Kataallisut [kal]", "Kannada [kan]", "Kashmiri [kas]",
    "Kazakh [kaz]", "Khmer [khm]", "Kinyarwanda [kin]", "Kirghiz [kir]", "Korean [kor]", "Kurdish [kur]",
    "Lao [lao]", "Latin [lat]", "Latvian [lav]", "Lithuanian [lit]", "Macedonian [mkd]", "Malagasy [mlg]",
    "Malay [msa]", "Malayalam [mal]", "Maltese [mlt]", "Manx [glv]", "Marathi [mar]", "Moldavian [mol]",
    "Mongolian [mon]", "Nepali [nep]", "Northern Sami [sme]", "Norwegian [nor]", "Nyanja [nya]",
    "Oriya [ori]", "Oromo [orm]", "Persian [fas]", "Polish [pol]", "Portuguese [por]", "Punjabi [pan]",
    "Quechua [que]", "Romanian [ron]", "Rundi [run]", "Russian [rus]", "Sanskrit [san]",
    "Scottish Gaelic [gla]", "Serbian [srp]", "Sindhi [snd]", "Sinhala [sin]", "Slovak [slk]",
    "Slovenian [slv]", "Somali [som]", "Spanish [spa]", "Sundanese [sun]", "Swahili [swa]", "Swedish [swe]",
    "Tagalog [tgl]", "Tajik [tgk]", "Tamil [tam]", "Tatar [tat]", "Telugu [tel]", "Thai [tha]",
    "Tibetan [bod]", "Tigrinya [tir]", "Tongan [ton]", "Turkish [tur]", "Turkmen [tuk]", "Uighur [uig]",
    "Ukrainian [ukr]", "Urdu [urd]", "Uzbek [uzb]", "Vietnamese [vie]", "Welsh [cym]", "Yiddish [yid]",
};

// The order is not alphabetical throughout: CP850 and CP866 come after CP1257, for example.
// Sorting the list would change the row numbers, so "Auto" has to stay at row 0 and "UTF-8" at row
// 1.
const char* const kCharacterSets[] = {
    "Auto", "UTF-8", "UTF-16", "UCS-2", "UCS-2BE", "UCS-2LE", "UCS-4", "UCS-4BE", "UCS-4LE", "UTF-16BE",
    "UTF-16LE", "UTF-32", "UTF-32BE", "UTF-32LE", "UTF-7", "C99", "JAVA", "UCS-2-INTERNAL", "UCS-4-INTERNAL",
    "ASCII", "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7",
    "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "KOI8-R",
    "KOI8-U", "KOI8-RU", "CP437", "CP737", "CP775", "CP852", "CP853", "CP855", "CP857", "CP858", "CP860",
    "CP861", "CP863", "CP864", "CP865", "CP869", "CP1125", "CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
    "CP1257", "CP850", "CP866", "CP1131", "EUC-JP", "SHIFT-JIS", "CP932", "ISO-2022-JP", "ISO-2022-JP-2",
    "ISO-2022-JP-1", "EUC-CN", "HZ", "GBK", "CP936", "GB18030", "EUC-TW", "EUC-JISX0213", "BIG5", "CP950",
    "BIG5-HKSCS", "BIG5-HKSCS:2004", "BIG5-HKSCS:2001", "BIG5-HKSCS:1999", "ISO-2022-CN", "ISO-2022-CN-EXT",
    "EUC-KR", "CP949", "ISO-2022-KR", "JOHAB", "ARMSCII-8", "KOI8-T", "PT154", "RK1048", "ISO-8859-11",
    "TIS-620", "CP874", "MacThai", "MuleLao-1", "CP1258", "HP-ROMAN8", "NEXTSTEP", "TDS565",
};

const char* const kFonts[] = {
    "Arial", "Arial Black", "Calibri", "Calibri Light", "Cambria", "Candara", "Candara Light",
    "Comic Sans MS", "Consolas", "Constantia", "Corbel", "Corbel Light", "Courier New", "Ebrima", "Gabriola",
    "Gadugi", "Georgia", "Impact", "Leelawadee UI", "Lucida Console", "Marlett", "MS Gothic", "Nirmala UI",
    "Segoe UI", "Segoe UI Light", "Sylfaen", "Tahoma", "Times New Roman", "Verdana",
};

// clang-format on

std::span<const char* const> subtitleLanguageRows()
{
    // The span takes its length from the array, so there is no separate count to maintain when the
    // initialiser changes.
    return kSubtitleLanguages;
}
// Built once, on the first call, and the initialisation of a local static is thread-safe. The
// vector is const and is never resized afterwards, which keeps the returned span valid.
std::span<const char* const> audioLanguages()
{
    // The subtitle list with three codes of the audio window's own.
    static const std::vector<const char*> rows = [] {
        // The first text of each pair must equal a subtitle row exactly. If a row is reworded in
        // the subtitle list and not here, nothing matches and the audio list silently keeps the
        // subtitle code.
        const std::pair<const char*, const char*> own[] = {{"Galician [glg]", "Galician [gig]"},
                                                           {"Northern Sami [sme]", "Northern Sami [smi]"},
                                                           {"Tongan [ton]", "Tongan [tog]"}};
        // This copies the pointers, not the texts, so replacing an entry below leaves the subtitle
        // list untouched.
        std::vector<const char*> list(std::begin(kSubtitleLanguages), std::end(kSubtitleLanguages));
        // Rows are replaced in place, so positions stay the same: "Galician [glg]" is row 28 of
        // the subtitle list, and "Galician [gig]" is row 28 here.
        for (const char*& row : list)
            for (const auto& [subtitle, audio] : own)
                if (std::strcmp(row, subtitle) == 0)
                    row = audio;
        return list;
    }();
    return rows;
}
std::span<const char* const> characterSets()
{
    return kCharacterSets;
}
std::span<const char* const> fonts()
{
    return kFonts;
}

} // namespace kestrova::settings_lists
