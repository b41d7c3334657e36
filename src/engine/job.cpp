#include "engine/job.h"

namespace kestrova {

std::vector<BatchItemPtr> Job::inputItems() const
{
    if (const auto* merge = as<jobs::Merge>())
        return merge->items;
    if (const auto* disc = as<jobs::Disc>())
        return disc->sources;
    return {item};
}

} // namespace kestrova
