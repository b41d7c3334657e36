#pragma once

// What a job's row says while one of its looks is held by a folder that
// does not answer: said once the look's bound has passed, and taken back
// when the folder answers, unless the row has said something else since.

#include "records/batch_item.h"

#include <QString>

namespace kestrova::engine {

// For a watched file's item, the watch log says when one of its folders
// stops answering (`notice`, the row's text) and when it answers again:
// once each for the stall.
void logFolderHeld(const BatchItem& item, const QString& notice);
void logFolderAnswers(const BatchItem& item, const QString& notice);

class HeldFolderNotice {
public:
    // The row's stage and its terminal say that `heldOn`'s folder does not
    // answer.
    void show(const BatchItemPtr& item, const QString& heldOn);
    // The stage as it was before the look (`statusBefore`), where the notice
    // still stands on it.
    void takeBack(const BatchItemPtr& item, const QString& statusBefore);

private:
    QString m_text;
};

} // namespace kestrova::engine
