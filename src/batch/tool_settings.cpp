/*
 * Lends a tool's settings to a batch item by swapping members between the item and the copy that
 * ToolSettings holds. lend swaps them back when its step ends; lendForJob leaves them swapped if
 * its step returns true and files the item's own settings in the shared jobLoans list.
 * returnLentSettings takes them from there at the job's end. While a loan is open the two objects
 * have changed roles, which m_lending records.
 */
#include "batch/tool_settings.h"

#include "batch/batch_list.h"
#include "batch/flag_scope.h"
#include "batch/paste_settings.h"
#include "batch/state_reset.h"
#include "records/records.h"

#include <utility>
#include <vector>

namespace kestrova {

namespace {

// The items whose jobs carry lent settings, each with its own settings
// kept aside.
struct JobLoan {
    std::weak_ptr<BatchItem> item;
    // A later item could be allocated at a dead one's address, so a match counts only while the
    // weak pointer has not expired.
    const BatchItem* address = nullptr;
    std::shared_ptr<BatchItem> own;
};

std::vector<JobLoan>& jobLoans()
{
    static std::vector<JobLoan> loans;
    return loans;
}

const ModuleStateReset resetJobLoans([] { jobLoans().clear(); });

// Gives the settings back on every way out of a step.
class LoanScope {
public:
    // Holds references only; lend and lendForJob keep both objects alive with local shared
    // pointers for as long as the scope lasts.
    LoanScope(BatchItem& item, BatchItem& settings) : m_item(item), m_settings(settings)
    {
        swapToolSettings(m_item, m_settings);
    }
    ~LoanScope()
    {
        if (m_lent)
            swapToolSettings(m_item, m_settings);
    }
    LoanScope(const LoanScope&) = delete;
    LoanScope& operator=(const LoanScope&) = delete;
    // The item keeps what it holds; the caller keeps its own settings.
    void keep() { m_lent = false; }

private:
    BatchItem& m_item;
    BatchItem& m_settings;
    bool m_lent = true;
};

} // namespace

// A second call with the same two items undoes the first, which is how a loan ends. A setting that
// a tool changes but this list leaves out would stay on the item after the loan.
void swapToolSettings(BatchItem& a, BatchItem& b)
{
    using std::swap;
    swap(a.EncodeFileExtension, b.EncodeFileExtension);
    swap(a.EncodeContainer, b.EncodeContainer);
    swap(a.EncodePreset, b.EncodePreset);
    swap(a.EncodePresetName, b.EncodePresetName);
    swap(a.EncodePresetLoadMethode, b.EncodePresetLoadMethode);
    swap(a.EncodePresetMenuCheckedNumber, b.EncodePresetMenuCheckedNumber);
    swap(a.EncodePresetSubCheckedNumber1, b.EncodePresetSubCheckedNumber1);
    swap(a.EncodePresetSubCheckedNumber2, b.EncodePresetSubCheckedNumber2);
    swap(a.EncodePresetSubCheckedNumber3, b.EncodePresetSubCheckedNumber3);
    swap(a.EncodeAudioSyncType, b.EncodeAudioSyncType);
    swap(a.EncodeAudioNormalisation, b.EncodeAudioNormalisation);
    swap(a.EncodeAudioNormalisationTreshold, b.EncodeAudioNormalisationTreshold);
    swap(a.EncodeAudioSplitChannels, b.EncodeAudioSplitChannels);
    swap(a.EncodeNeedsFONTCONFIGPATH, b.EncodeNeedsFONTCONFIGPATH);
    swap(a.checkCropDetectSize, b.checkCropDetectSize);
    swap(a.EncodeTrimming, b.EncodeTrimming);
    swap(a.EncodeTrimmingStart, b.EncodeTrimmingStart);
    swap(a.EncodeTrimmingStop, b.EncodeTrimmingStop);
    swap(a.EncodeTrimmingLength, b.EncodeTrimmingLength);
    swap(a.EncodeTrimmingStartFrame, b.EncodeTrimmingStartFrame);
    swap(a.EncodeTrimmingStopFrame, b.EncodeTrimmingStopFrame);
    swap(a.EncodeVideoStreamsObjects, b.EncodeVideoStreamsObjects);
    swap(a.EncodeAudioStreamsObjects, b.EncodeAudioStreamsObjects);
    swap(a.EncodeSubtitleObjects, b.EncodeSubtitleObjects);
    swap(a.EncodeMetadataObjects, b.EncodeMetadataObjects);
    swap(a.EncodeGeneralObject, b.EncodeGeneralObject);
    swap(a.EncodeAdvancedObject, b.EncodeAdvancedObject);
    swap(a.EncodeFilterObjects, b.EncodeFilterObjects);
    swap(a.outputFile, b.outputFile);
    swap(a.Prefix, b.Prefix);
    swap(a.Suffix, b.Suffix);
}

void ToolSettings::take(const BatchItemPtr& item)
{
    m_item = item;
    if (!item) {
        m_settings.reset();
        return;
    }
    m_settings = copyOfItemSettings(*item);
    // swapToolSettings exchanges these three as well, so the copy has to start with the item's
    // values, or a loan would alter them unasked.
    m_settings->outputFile = item->outputFile;
    m_settings->Prefix = item->Prefix;
    m_settings->Suffix = item->Suffix;
}

void ToolSettings::drop()
{
    m_item.reset();
    m_settings.reset();
}

BatchItemPtr ToolSettings::item() const
{
    BatchItemPtr item = m_item.lock();
    // Another owner may keep a removed item alive, so a live pointer is not enough: the item must
    // also still be in the batch.
    return item && BatchItems.contains(item) ? item : nullptr;
}

void ToolSettings::lend(const std::function<void(BatchItem& lent)>& step)
{
    const BatchItemPtr holder = item();
    if (!holder || !m_settings)
        return;
    // The item already holds the copy here. A second swap would put its own settings back in the
    // middle of the outer step.
    if (m_lending) {
        step(*holder);
        return;
    }
    // A settings copy that is a job's already is not lent twice.
    if (holdsLentSettings(*holder))
        return;
    // Keeps the swapped-out settings alive if the step calls take or drop, so that the scope can
    // still swap them back.
    const std::shared_ptr<BatchItem> settings = m_settings;
    // Declared before the loan and so destroyed after it: the flag stays raised until the settings
    // are back in place.
    const FlagScope lending(m_lending);
    const LoanScope loan(*holder, *settings);
    step(*holder);
}

bool ToolSettings::lendForJob(const std::function<bool(BatchItem& lent)>& step)
{
    const BatchItemPtr holder = item();
    // Unlike lend, a call from inside a running lend is refused without running the step.
    if (!holder || !m_settings || m_lending || holdsLentSettings(*holder))
        return false;
    const std::shared_ptr<BatchItem> settings = m_settings;
    const FlagScope lending(m_lending);
    LoanScope loan(*holder, *settings);
    // On false, as on an exception, the loan's destructor swaps the settings back and nothing is
    // recorded.
    if (!step(*holder))
        return false;
    // The job has them now: the item's own settings wait for its end.
    loan.keep();
    // After the swap `settings` holds the item's own values, which is what the record has to keep.
    jobLoans().push_back(JobLoan{holder, holder.get(), settings});
    // With no copy left, further lends do nothing until take is called again.
    m_settings.reset();
    return true;
}

std::function<bool(const std::function<bool()>& step, bool forJob)> ToolSettings::lender(const BatchItemPtr& item) const
{
    // m_self points to a pointer that the destructor sets to null, so the returned function can
    // outlive this object and notices when it is gone.
    return [self = std::weak_ptr<ToolSettings*>(m_self),
            held = std::weak_ptr<BatchItem>(item)](const std::function<bool()>& step, bool forJob) {
        const std::shared_ptr<ToolSettings*> alive = self.lock();
        ToolSettings* settings = alive ? *alive : nullptr;
        const BatchItemPtr item = held.lock();
        if (!settings || !item || settings->item() != item)
            return false;
        // Tells whether the step ran, not what it answered: a step that ran and returned false
        // still gives true.
        bool ran = false;
        const auto lent = [&ran, &step](BatchItem&) {
            ran = true;
            return step();
        };
        if (forJob)
            settings->lendForJob(lent);
        else
            settings->lend(lent);
        return ran;
    };
}

bool holdsLentSettings(const BatchItem& item)
{
    for (const JobLoan& loan : jobLoans()) {
        if (loan.address == &item && !loan.item.expired())
            return true;
    }
    return false;
}

void returnLentSettings(BatchItem& item)
{
    std::vector<JobLoan>& loans = jobLoans();
    for (auto it = loans.begin(); it != loans.end();) {
        // Records of items that no longer exist are dropped on the way to the match.
        if (it->item.expired()) {
            it = loans.erase(it);
            continue;
        }
        if (it->address != &item) {
            ++it;
            continue;
        }
        // Taken out first, because erasing the record would destroy the settings that are about to
        // be swapped back.
        const std::shared_ptr<BatchItem> own = std::move(it->own);
        loans.erase(it);
        swapToolSettings(item, *own);
        // lendForJob refuses an item that already has a record, so the search can end at the first
        // match.
        return;
    }
}

} // namespace kestrova
