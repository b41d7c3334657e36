#pragma once

#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "support/test_support.h"

#include "batch/state_reset.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_host.h"
#include "engine/fake_engine_host.h"
#include "engine/main_engine.h"
#include "engine/running_job_state.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/preferences.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

namespace kestrova::test {

// The engine tests record what the engine asks of the windows with the
// engine host's fake.
using RecordingHost = FakeEngineHost;

// Runs the event loop until `done` holds or `timeoutMs` has passed; true
// when it holds.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    return runEventsUntil(done, timeoutMs);
}

// Every engine test starts from the module's first values, the design-time
// preferences and a recording host; no real notification or power-off can
// be reached.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initialiseModuleState();
        batchScheduler().reset();
        prefs() = Preferences{};
        setEngineHost(&host);
        platform::setNotificationServiceForTesting(&notifications);
        platform::setPowerServiceForTesting(&power);
        platform::setFileManagerForTesting(&fileManager);
    }
    void TearDown() override
    {
        // Let released controllers and runners go before the next test.
        runUntil([] { return false; }, 20);
        setEngineHost(nullptr);
        platform::setNotificationServiceForTesting(nullptr);
        platform::setPowerServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
        initialiseModuleState();
        batchScheduler().reset();
        prefs() = Preferences{};
    }

    // An item as the command-line builder leaves it.
    static BatchItemPtr makeJobItem(const QString& line, const QString& playTime = QStringLiteral("00:00:10.00"))
    {
        auto item = std::make_shared<BatchItem>();
        item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
        item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        item->plan.encodeLine = line;
        item->PlayTime = playTime;
        item->EncodePresetName = QStringLiteral("MP4 Container [.mp4]");
        item->status = StatusQueued;
        return item;
    }

    // The item's job of `kind` queued and started at once, as a pass
    // starts it.
    static std::shared_ptr<MainEngine> schedule(const BatchItemPtr& item, JobKind kind = jobs::Encode{})
    {
        batchScheduler().queue(Job{item, item->plan, std::move(kind)});
        return std::dynamic_pointer_cast<MainEngine>(batchScheduler().start(item));
    }

    static bool ended(const BatchItemPtr& item) { return !item->Engine && !item->IsConverting; }

    RecordingHost host;
    platform::FakeNotifications notifications;
    platform::FakePower power;
    platform::FakeFileManager fileManager;
};

} // namespace kestrova::test
