#pragma once

// An item of a generated clip (H.264 + mono AAC, 1 s) with the settings
// the format rules give it through the windows' handlers (the handler
// model) while LoadingSettings is down, as the DVD action and a codec
// picked by the user give them.

#include "cmdline/cmdline_fixture.h"
#include "presets/builtin_presets.h"
#include "records/batch_item.h"

#include "rules/format_matrix/handler_model.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "cmdline/common/output_naming.h"
#include "media/import_driver.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/working_folders.h"
#include "rules/container_rules.h"
#include "rules/rule_frames.h"
#include "rules/rule_sets.h"

#include <QFileInfo>
#include <QSize>

#include <functional>
#include <map>
#include <optional>

namespace kestrova::test {

class MatrixTest : public QuietBuildTest {
protected:
    void SetUp() override
    {
        QuietBuildTest::SetUp();
        ruleRecorder().clear();
    }
    void TearDown() override
    {
        m_given.reset();
        setRulesHost(nullptr);
        QuietBuildTest::TearDown();
        ruleRecorder().clear();
    }

    // The item of the clip, given to the rules, for `container` (a video container or
    // an audio-only format) with its first extension.
    BatchItemPtr prepareItem(const QString& container, QSize size = QSize(160, 120))
    {
        const QString source = sourceClip(size);
        if (source.isEmpty())
            return nullptr;
        const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        m_folder = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(m_folder);
        BatchItemPtr item = makeItem(source, m_folder, sizeText);
        // As the program finds the executable's encoders.
        ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
        if (const ContainerRules* rules = findVideoContainer(container))
            item->EncodeFileExtension = rules->video->extensions.toStringList().first();
        else if (const AudioOnlyRuleSet* format = findAudioOnlyFormat(container))
            item->EncodeFileExtension = format->extensions.toStringList().first();
        item->EncodeContainer = container;
        BatchItems.append(item);
        giveToRules(item);
        setRulesHost(&model);
        return item;
    }

    // The rules act on `item` from here on, as when the windows' handlers
    // give it to them.
    void giveToRules(const BatchItemPtr& item)
    {
        m_given.reset();
        m_given.emplace(item);
    }

    // `source` imported as the user adds it into a batch of its own, its
    // item given to the rules, its output written into the test's folder
    // `folder`.
    BatchItemPtr importedItem(const QString& source, const QString& folder = QStringLiteral("out"))
    {
        BatchItems.clear();
        m_folder = m_dir.filePath(folder);
        if (!QDir().mkpath(m_folder))
            return nullptr;
        workingFolders().OutputPath = makeFile(m_folder);
        ImportFilesToBatch({makeFile(source)});
        if (!runEventsUntil([] { return !importIsRunning(); }, 60000) || BatchItems.count() != 1)
            return nullptr;
        const BatchItemPtr item = BatchItems.at(0);
        giveToRules(item);
        setRulesHost(&model);
        return item;
    }

    // The same, with `container`'s settings applied.
    BatchItemPtr importFor(const QString& source, const QString& container,
                           const QString& folder = QStringLiteral("out"))
    {
        const BatchItemPtr item = importedItem(source, folder);
        if (!item)
            return nullptr;
        item->EncodeContainer = container;
        if (const ContainerRules* rules = findVideoContainer(container))
            item->EncodeFileExtension = rules->video->extensions.toStringList().first();
        applyContainer(container);
        return item;
    }

    // The container's rules with LoadingSettings down: its defaults stored.
    void applyContainer(const QString& container)
    {
        LoadingSettings = false;
        ApplyContainerRules(container, false);
    }

    // The item's line, or the refusal before the start.
    // Why Start refuses the item's line, as the starter asks: an encoder this
    // ffmpeg does not have, then the build's own refusal; empty when none.
    QString build(const BatchItemPtr& item)
    {
        if (const std::optional<QString> missing = missingEncoderRefusal(*item))
            return *missing;
        try {
            BuildFFmpegCommandLine(item);
        } catch (const CommandLineBuildError& e) {
            return e.message();
        }
        return {};
    }

    // The codec names of the output's streams of one type.
    // What ffmpeg's decoders say as they decode every picture and sound
    // stream of the file, less the words its GXF demuxer ends every file it
    // reads to the end with.
    static QString decodeErrors(const QString& path)
    {
        QString errors;
        if (runTool(ffmpegPath(), {"-v", "error", "-i", path, "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"},
                    &errors)
            != 0)
            return errors.isEmpty() ? QStringLiteral("ffmpeg failed") : errors;
        QStringList said;
        bool afterNullNote = false;
        for (const QString& line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const bool gxfEnd = path.endsWith(QLatin1String(".gxf"))
                && line.trimmed() == path + QLatin1String(": Operation not permitted");
            // The null output's muxer, not the decoder, speaks of the
            // frames a variable-rate file's decoders give at one time
            // (folded by ffmpeg's log into "Last message repeated").
            const bool nullMuxer = line.startsWith(QLatin1String("[null @"))
                || (afterNullNote && line.trimmed().startsWith(QLatin1String("Last message repeated")));
            afterNullNote = nullMuxer;
            if (!gxfEnd && !nullMuxer)
                said << line;
        }
        return said.join(QLatin1Char('\n')).trimmed();
    }

    static QStringList streamCodecs(const QString& path, const char* type)
    {
        return streamCodecs(streamsOf(path), type);
    }
    static QStringList streamCodecs(const QJsonArray& streams, const char* type)
    {
        QStringList names;
        for (const auto& s : streams) {
            const QJsonObject stream = s.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String(type))
                names << stream.value(QStringLiteral("codec_name")).toString();
        }
        return names;
    }

    // A clip made once under `name` by `make` (given the path to write) and
    // shared by all the tests of the process (the items only read it; each
    // test writes into its own folder); empty when it could not be made.
    static QString clipMadeOnce(const QString& name, const std::function<bool(const QString&)>& make)
    {
        static QTemporaryDir folder;
        static std::map<QString, QString> made;
        QString& path = made[name];
        if (path.isEmpty()) {
            const QString file = folder.filePath(name);
            QDir().mkpath(QFileInfo(file).path());
            if (make(file))
                path = file;
        }
        return path;
    }

    // One clip of each size.
    static QString sourceClip(QSize size)
    {
        const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return clipMadeOnce(sizeText + QStringLiteral("/clip.mp4"), [&](const QString& file) {
            return makeTestClip(file, 1.0, true,
                                {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                 QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                 QStringLiteral("-s"), sizeText});
        });
    }

    HandlerModel model;
    QString m_folder;

private:
    std::optional<RuleItemScope> m_given;
};

} // namespace kestrova::test
