#include "cmdline/audio_codec_options.h"

namespace kestrova {

// Language, title and disposition of an audio stream, and the bitstream
// filter of a copied one. Nothing is written yet: the stream keeps what
// ffmpeg gives it.
void AppendAudioStreamTags(AudioRecordContext&)
{
}

// The encoder profiles and tuning of an audio stream from the advanced
// options. Nothing is written yet: the encoders run with their defaults.
void AppendAudioEncoderTuning(AudioRecordContext&)
{
}

} // namespace kestrova
