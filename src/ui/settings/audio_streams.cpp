// The source stream of the audio window's record, and the external audio
// file that can take the source's place.

#include "ui/settings/window_audio_settings.h"

#include "app/file_types.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"
#include "media/probe_facts.h"
#include "media/probe_run.h"
#include "platform/line_reader.h"
#include "ui/settings/channel_mapping.h"

#include <QStandardPaths>

namespace kestrova {

QStringList audioStreamRows(const QString& probeText)
{
    // The import's own reading of the report: a title holding "Audio:" or
    // a second line that reads like a stream line is no stream.
    platform::LineAssembler lines;
    QStringList rows = lines.feed(ReadProbeFacts(probeText, 0).audioStreamList);
    return rows;
}

void WindowAudioSettings::Convert_AudioStream_Change()
{
    const auto record = audio();
    // A stored stream the list does not hold is the first one; also while
    // a loader fills the window.
    if (record && record->streamID >= Convert_AudioStream->rowCount()) {
        record->streamID = 0;
        if (Convert_AudioStream->rowCount() > 0 && Convert_AudioStream->selectedRowIndex() != 0) {
            Convert_AudioStream->setSelectedRowIndex(0);
            return;
        }
    }
    if (LoadingSettings || !record)
        return;
    record->streamID = Convert_AudioStream->selectedRowIndex();
    record->ChannelMapping = 0;
    Convert_AudioMapChannelMapping->deleteAllRows();
    FillChannelMappingPopup(Convert_AudioStream->selectedText());
}

void WindowAudioSettings::AddExternalFileButton_Action()
{
    // The record chosen now is the one the file goes to.
    const BatchItemPtr item = m_audio.item();
    const auto record = audio();
    if (!item || !record)
        return;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (item->sourcePath) {
        if (const File parent = item->sourcePath->parent())
            folder = parent->path();
    }
    const QStringList chosen = chooseFilesToOpen(this, folder, QStringLiteral("Select audio file."),
                                                 AudioFileType() ? AudioFileType()->toName() : QString(), false);
    if (chosen.isEmpty())
        return;
    const File file = makeFile(chosen.first());
    record->ExternalFile = file;
    record->AudioExternalFileDisplay = file->name();
    Convert_AudioExternalFileDisplay->setText(file->name());
    record->AudioExternalFileFFmpegOutput = ProbeMediaFile(file);

    Convert_AudioStream->deleteAllRows();
    const QStringList rows = audioStreamRows(record->AudioExternalFileFFmpegOutput);
    if (rows.isEmpty()) {
        showMessageBox(QStringLiteral("The selected file has no audio streams!"), QString(), this);
        record->ExternalFile.reset();
        record->AudioExternalFileDisplay.clear();
        Convert_AudioExternalFileDisplay->setText(QString());
        record->AudioExternalFileFFmpegOutput.clear();
        return;
    }
    QString collected;
    for (const QString& row : rows) {
        Convert_AudioStream->addRow(row);
        collected += row + QStringLiteral("\r\n");
    }
    record->streamID = 0;
    record->ExternalaudioStreams = collected;
    Convert_AudioStream->setSelectedRowIndex(0);
}

} // namespace kestrova
