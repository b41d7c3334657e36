// The source stream of the audio window's record, and the external audio
// file that can take the source's place.

#include "ui/settings/window_audio_settings.h"

#include "app/file_types.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"
#include "ffmpeg/ffmpeg_args.h"
#include "media/import_host.h"
#include "media/probe_facts.h"
#include "media/probe_parsers.h"
#include "media/probe_run.h"
#include "platform/line_reader.h"
#include "platform/path_look.h"
#include "prefs/ffmpeg_capabilities.h"
#include "rules/listed_streams.h"
#include "ui/settings/channel_mapping.h"

#include <QStandardPaths>
#include <QTimer>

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
    // ffmpeg reads the file's streams beside the window: its folder may not
    // answer. Where it has not looked at the file within the look's bound,
    // the field says which folder waits. A later choice drops this read.
    m_externalRead.reset();
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    const QString path = file->path();
    const std::weak_ptr<AudioObject> target = record;
    auto answered = std::make_shared<bool>(false);
    m_externalRead = std::make_unique<platform::AsyncRun>(
        ffmpegCapabilities().CurrentFFmpegExecutable->path(), argumentsToProbe(path), ffmpeg::ProbeTimeoutMs,
        [this, target, file, path, answered](const platform::RunResult& result) {
            *answered = true;
            if (m_externalRead)
                m_externalRead.release()->deleteLater();
            const std::shared_ptr<AudioObject> record = target.lock();
            if (!record || record->ExternalFile != file)
                return;
            const ProbeOutcome outcome = readProbeOutput(result.output, path);
            if (outcome.wrongFileName) {
                importHost().showMessage(wrongFileNameMessage(file->name()));
                takeExternalFile(record, file, QString::fromLatin1(WrongFileNameText));
                return;
            }
            takeExternalFile(record, file, outcome.text);
        });
    QTimer::singleShot(platform::kPathLookBound, this, [this, answered, file, path] {
        if (!*answered && m_externalRead && Convert_AudioExternalFileDisplay->text() == file->name())
            Convert_AudioExternalFileDisplay->setText(platform::notAnsweringText(path));
    });
}

void WindowAudioSettings::takeExternalFile(const std::shared_ptr<AudioObject>& record, const File& file,
                                           const QString& report)
{
    record->AudioExternalFileFFmpegOutput = report;
    // The window may show another record by now: only the record is set.
    const bool shown = audio() == record;
    if (shown)
        Convert_AudioExternalFileDisplay->setText(file->name());
    const QStringList rows = audioStreamRows(report);
    if (rows.isEmpty()) {
        record->ExternalFile.reset();
        record->AudioExternalFileDisplay.clear();
        record->AudioExternalFileFFmpegOutput.clear();
        record->externalSource.reset();
        if (shown) {
            Convert_AudioStream->deleteAllRows();
            Convert_AudioExternalFileDisplay->setText(QString());
        }
        showMessageBox(QStringLiteral("The selected file has no audio streams!"), QString(), this);
        return;
    }
    QString collected;
    for (const QString& row : rows)
        collected += row + QStringLiteral("\r\n");
    record->streamID = 0;
    record->ExternalaudioStreams = collected;
    // Its streams' facts, read once here for the plan of the outputs.
    record->externalSource = std::make_shared<const SourceFacts>(sourceFactsOfListing(rows));
    if (!shown)
        return;
    Convert_AudioStream->deleteAllRows();
    for (const QString& row : rows)
        Convert_AudioStream->addRow(row);
    Convert_AudioStream->setSelectedRowIndex(0);
}

} // namespace kestrova
