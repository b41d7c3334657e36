#pragma once

// The frames every container's rules share, around their branch tables:
//
//  * video rules: nothing without a video record; on a refill the
//    container's extension and video codec lists (no row selected); then
//    the branch of the codec, if any;
//  * audio rules: for an item without audio stream, LoadingSettings is
//    raised while the branch runs (so that no handler stores) and set
//    False after it, whatever it was before; a codec the container offers
//    but has no audio branch for takes the branch of the container's
//    default codec;
//  * audio-only format rules: nothing without an audio record; the
//    format's extension list, then its steps.
//
// Each frame first makes the item the rules were given the windows' target.

#include "rules/rule_steps.h"

namespace kestrova {

struct VideoRuleSet {
    std::string_view rule; // "ApplyMP4VideoRules"
    RowList extensions;
    RowList codecs;
    Branches branches;
};

struct AudioRuleSet {
    std::string_view rule; // "ApplyMP4AudioRules"
    Branches branches;
    // The codecs the container offers (those of its video rules) and the
    // one whose branch serves an offered codec that has none.
    const VideoRuleSet* video = nullptr;
    std::string_view defaultCodec{};
};

struct AudioOnlyRuleSet {
    std::string_view rule;   // "ApplyMP3AudioOnlyRules"
    std::string_view format; // "MP3"
    RowList extensions;
    Steps steps;
};

enum class RuleOutcome : std::uint8_t {
    Applied,  // the frame ran (with or without a branch)
    NoRecord, // the item has no record of the kind the rules need; nothing changed
    Failed,   // a step could not be done; the later steps were not run
};

RuleOutcome applyVideoRules(const VideoRuleSet& rules, const QString& videoCodec, bool refill);
RuleOutcome applyAudioRules(const AudioRuleSet& rules, const QString& videoCodec);
RuleOutcome applyAudioOnlyRules(const AudioOnlyRuleSet& rules);

// The item the rules act on: the one the innermost RuleItemScope gives, while
// it is still in the batch list; null when no item was given, and the frames
// then change nothing. The rules never fall back on the selected row.
BatchItemPtr ruleItem();

// Makes `item` the one the rules act on for the scope's length (the entry
// points that take an item); the item before it comes back on every way
// out.
class RuleItemScope {
public:
    explicit RuleItemScope(const BatchItemPtr& item);
    ~RuleItemScope();
    RuleItemScope(const RuleItemScope&) = delete;
    RuleItemScope& operator=(const RuleItemScope&) = delete;

private:
    BatchItemPtr m_previous;
};

} // namespace kestrova
