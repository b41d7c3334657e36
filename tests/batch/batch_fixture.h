#pragma once

#include "batch/state_reset.h"
#include "records/records.h"

#include <gtest/gtest.h>

namespace kestrova::test {

// An item as the import leaves it: one general and one advanced record, and
// the given numbers of video, audio, filter and subtitle records.
inline BatchItemPtr makeItem(int video = 1, int audio = 1, int filters = 0, int subtitles = 0)
{
    auto item = std::make_shared<BatchItem>();
    item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    for (int i = 0; i < video; ++i)
        item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    for (int i = 0; i < audio; ++i) {
        auto a = std::make_shared<AudioObject>();
        a->streamID = i;
        item->EncodeAudioStreamsObjects.push_back(a);
    }
    for (int i = 0; i < filters; ++i) {
        auto f = std::make_shared<FilterObject>();
        f->filterType = QStringLiteral("Audio Tempo");
        f->filterKind = QStringLiteral("Audio");
        f->Atempo = 100 + i;
        item->EncodeFilterObjects.push_back(f);
    }
    for (int i = 0; i < subtitles; ++i) {
        auto st = std::make_shared<SubtitleObject>();
        st->StreamID = i;
        item->EncodeSubtitleObjects.push_back(st);
    }
    return item;
}

// Starts every test from the module's first values.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override { initialiseModuleState(); }
    void TearDown() override { initialiseModuleState(); }
};

} // namespace kestrova::test
