/*
 * Turns an item's metadata and general records into ffmpeg metadata arguments, joined as one
 * string in which each option brings its own leading space. The creation time is read from the
 * general record, apart from the tags, so that another piece can ask for it alone.
 */
#include "cmdline/metadata_options.h"

#include "platform/command_text.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/metadata_record.h"

namespace kestrova {

QString creationTimeOption(const BatchItem& item)
{
    const GeneralObject& general = requireObject(item.general(), "no general record");
    switch (general.EncodeOption_AlwaysSetEncodeandTagDate) {
    case 1:
        return QStringLiteral(" -metadata creation_time=now");
    case 2:
        // Without a known source time nothing is written, so choice 2 then gives the same empty
        // text as the default.
        if (!item.OriginalCreationDate.isEmpty())
            return QStringLiteral(" -metadata creation_time=") + platform::quoteArg(item.OriginalCreationDate);
        return QString();
    default:
        return QString();
    }
}

QString BuildMetadataOptions(CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    const auto metadataPtr = item.metadata();
    // Returning here skips the creation time too, whatever the general choice says.
    if (!metadataPtr)
        return QString();
    const MetadataObject& m = *metadataPtr;
    QString piece;
    if (m.Remove)
        piece += QLatin1String(" -map_metadata -1");
    if (m.Copy)
        piece += QLatin1String(" -map_metadata 0");

    // The table points into the record, which metadataPtr keeps reachable until the loop is done.
    const std::pair<const char*, const QString*> tags[] = {
        {" -metadata title=", &m.Title},
        {" -metadata genre=", &m.Genre},
        {" -metadata composer=", &m.Composer},
        {" -metadata comment=", &m.Comment},
        {" -metadata date=", &m.Date},
        {" -metadata copyright=", &m.Copyright},
        {" -metadata album=", &m.Album},
        {" -metadata language=", &m.Language},
        {" -metadata description=", &m.Description},
        {" -metadata track=", &m.Tracknumber},
        {" -metadata show=", &m.Show},
        {" -metadata episode_id=", &m.EpisodeID},
        {" -metadata service_name=", &m.ServiceName},
        {" -metadata service_provider=", &m.ServiceProvider},
    };
    for (const auto& [option, value] : tags) {
        // ffmpeg deletes a tag given an empty value, so an empty field writes no option and leaves
        // a copied tag alone.
        if (!value->isEmpty())
            piece += QLatin1String(option) + platform::quoteArg(*value);
    }
    piece += creationTimeOption(item);
    return piece;
}

} // namespace kestrova
