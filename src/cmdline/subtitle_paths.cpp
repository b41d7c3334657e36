#include "cmdline/subtitle_options.h"

namespace kestrova {

// Soft subtitles from an external file (file checks, encoder, the further
// input). Not built yet: such a record adds nothing.
void AppendExternalSoftSubtitle(SubtitleRecordContext&)
{
}

// Tag, title, language and disposition of a soft subtitle stream.
// Not built yet: the stream keeps what ffmpeg gives it.
void AppendSoftSubtitleTags(SubtitleRecordContext&)
{
}

// The palette of a DVD source's subtitles. Not built yet: adds nothing.
void AppendDvdPalette(SubtitleRecordContext&)
{
}

// Burned-in subtitles (the subtitles filter or the overlay graph, the
// fontconfig file). Not built yet: such a record adds nothing.
void BuildBurnedInSubtitle(SubtitleRecordContext&)
{
}

} // namespace kestrova
