#pragma once

// How far two pictures' fine grids lie where they differ most: the mean of
// their 16 largest differences (the measure the tests of the check's
// decoder hold its pictures to).

#include "decoder/picture_fingerprints.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace kestrova::test {

inline double fineDistance(const decoder::PictureFingerprint& a, const decoder::PictureFingerprint& b)
{
    std::vector<int> d;
    for (size_t i = 0; i < a.fine.size(); ++i)
        d.push_back(std::abs(int(a.fine[i]) - int(b.fine[i])));
    std::partial_sort(d.begin(), d.begin() + 16, d.end(), std::greater<>());
    double sum = 0;
    for (size_t i = 0; i < 16; ++i)
        sum += d[i];
    return sum / 16;
}

} // namespace kestrova::test
