#pragma once

// Row lists that several pages of the video filter window share.

namespace kestrova::filter_lists {

// Font sizes: 6 to 10 by 1, 12 to 100 by 2, 110 to 200 by 10.
inline constexpr const char* kFontSizeRows =
    "6\n7\n8\n9\n10\n12\n14\n16\n18\n20\n22\n24\n26\n28\n30\n32\n34\n36\n38\n40\n42\n44\n46\n48\n50\n52\n54\n56\n"
    "58\n60\n62\n64\n66\n68\n70\n72\n74\n76\n78\n80\n82\n84\n86\n88\n90\n92\n94\n96\n98\n100\n110\n120\n130\n140\n"
    "150\n160\n170\n180\n190\n200";

} // namespace kestrova::filter_lists
