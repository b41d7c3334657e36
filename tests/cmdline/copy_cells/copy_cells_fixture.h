#pragma once

// A clip added as Add Files adds it, and the item of it under a container
// preset as the rules give it, with the windows' picks of the handler model.

#include "rules/format_matrix/matrix_fixture.h"

#include "batch/record_copies.h"
#include "media/fake_import_host.h"
#include "media/import_host.h"
#include "records/video_record.h"
#include "rules/rule_sets.h"
#include "support/import_files.h"

namespace kestrova::test {

class PresetItemTest : public MatrixTest {
protected:
    // The item the import makes of the file.
    static BatchItemPtr imported(const QString& path)
    {
        static FakeImportHost host;
        setImportHost(&host);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        BatchItemPtr item = importFileAndWait(path);
        setImportHost(nullptr);
        BatchItems.clear();
        return item;
    }

    // The item of the clip under `container` and `extension` (an audio-only
    // format's where `audioOnly`), as its rules give it, writing into a
    // folder of its own (`round`); null where the rules take no such item.
    BatchItemPtr itemUnder(const BatchItem& clip, const QString& container, const QString& extension, bool audioOnly,
                           int round = 0)
    {
        BatchItems.clear();
        const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(clip));
        m_folder = m_dir.filePath(QStringLiteral("out%1").arg(round));
        QDir().mkpath(m_folder);
        item->destinationPath = makeFile(m_folder);
        item->EncodeContainer = container;
        item->EncodeFileExtension = extension;
        BatchItems.append(item);
        giveToRules(item);
        setRulesHost(&model);
        LoadingSettings = false;
        if (audioOnly) {
            ApplyAudioOnlyFormatRules(item, item->EncodeContainer);
        } else {
            if (item->EncodeVideoStreamsObjects.empty())
                item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
            if (!ApplyContainerRules(item->EncodeContainer, false))
                return nullptr;
        }
        item->EncodeFileExtension = extension;
        return item;
    }
};

} // namespace kestrova::test
