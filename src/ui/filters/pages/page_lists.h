/*
 * Holds popup row lists as single strings in which a newline separates one row from the next, so a
 * row's position in the string is its row number, counted from 0. Adjacent literals are joined
 * into one string, and a break between two of them does not end a row: the draw-text sizes split
 * 62 into 6 and 2 across two literals. The last row of each list has no newline after it. The two
 * stereoscopic lists open with the same macro text, which ends in a newline so that whatever
 * follows starts a new row.
 */
#pragma once

// Row lists that several pages of the video filter window share.

namespace kestrova::filter_lists {

// Font sizes: 6 to 10 by 1, 12 to 100 by 2, 110 to 200 by 10.
inline constexpr const char* kFontSizeRows =
    "6\n7\n8\n9\n10\n12\n14\n16\n18\n20\n22\n24\n26\n28\n30\n32\n34\n36\n38\n40\n42\n44\n46\n48\n50\n52\n54\n56\n"
    "58\n60\n62\n64\n66\n68\n70\n72\n74\n76\n78\n80\n82\n84\n86\n88\n90\n92\n94\n96\n98\n100\n110\n120\n130\n140\n"
    "150\n160\n170\n180\n190\n200";

// Text sizes of the draw-text page: 4 to 100 by 2.
inline constexpr const char* kDrawTextSizeRows =
    "4\n6\n8\n10\n12\n14\n16\n18\n20\n22\n24\n26\n28\n30\n32\n34\n36\n38\n40\n42\n44\n46\n48\n50\n52\n54\n56\n58\n60\n6"
    "2\n64\n66\n68\n70\n72\n74\n76\n78\n80\n82\n84\n86\n88\n90\n92\n94\n96\n98\n100";

// Stereoscopic layouts: the input layouts, and the output layouts (the
// first twelve input layouts, then the output-only ones).
#define KESTROVA_STEREO3D_SHARED_ROWS                                                                                  \
    "Side by side parallel (left eye left, right eye right)\n"                                                         \
    "Side by side crosseye (right eye left, left eye right)\n"                                                         \
    "Side by side parallel with half width resolution (left eye left, right eye right)\n"                              \
    "Side by side crosseye with half width resolution (right eye left, left eye right)\n"                              \
    "Above-below (left eye above, right eye below)\n"                                                                  \
    "Above-below (right eye above, left eye below)\n"                                                                  \
    "Above-below with half height resolution (left eye above, right eye below)\n"                                      \
    "Above-below with half height resolution (right eye above, left eye below)\n"                                      \
    "Alternating frames (left eye first, right eye second)\n"                                                          \
    "Alternating frames (right eye first, left eye second)\n"                                                          \
    "Interleaved rows (left eye has top row, right eye starts on next row)\n"                                          \
    "Interleaved rows (right eye has top row, left eye starts on next row)\n"

// The shared text supplies rows 0 to 11, so the two interleaved column layouts here are rows 12
// and 13. A row inserted into the macro would move them, and the rows after the shared text in the
// output list too, which matters to a popup that stores its choice by position, as
// Stored::RowIndex does.
inline constexpr const char* kStereo3dInputRows = KESTROVA_STEREO3D_SHARED_ROWS "Interleaved columns, left eye first\n"
                                                                                "Interleaved columns, right eye first";

// The list has 33 rows: 0 to 11 are shared, 12 to 25 are anaglyph, 26 and 27 mono, 28 and 29
// checkerboard, 30 and 31 interleaved columns, and 32 the frame pack. Interleaved columns with the
// left eye first is row 30 here but row 12 in the input list, so the two lists' row numbers agree
// only up to row 11.
inline constexpr const char* kStereo3dOutputRows = KESTROVA_STEREO3D_SHARED_ROWS
    "Anaglyph red/blue gray (red filter on left eye, blue filter on right eye)\n"
    "Anaglyph red/green gray (red filter on left eye, green filter on right eye)\n"
    "Anaglyph red/cyan gray (red filter on left eye, cyan filter on right eye)\n"
    "Anaglyph red/cyan half colored (red filter on left eye, cyan filter on right eye)\n"
    "Anaglyph red/cyan color (red filter on left eye, cyan filter on right eye)\n"
    "Anaglyph red/cyan color optimized with the least squares projection of dubois (red filter on left eye, cyan "
    "filter on right eye)\n"
    "Anaglyph green/magenta gray (green filter on left eye, magenta filter on right eye)\n"
    "Anaglyph green/magenta half colored (green filter on left eye, magenta filter on right eye)\n"
    "Anaglyph green/magenta colored (green filter on left eye, magenta filter on right eye)\n"
    "Anaglyph green/magenta color optimized with the least squares projection of dubois (green filter on left eye, "
    "magenta filter on right eye)\n"
    "Anaglyph yellow/blue gray (yellow filter on left eye, blue filter on right eye)\n"
    "Anaglyph yellow/blue half colored (yellow filter on left eye, blue filter on right eye)\n"
    "Anaglyph yellow/blue colored (yellow filter on left eye, blue filter on right eye)\n"
    "Anaglyph yellow/blue color optimized with the least squares projection of dubois (yellow filter on left eye, blue "
    "filter on right eye)\n"
    "Mono output (left eye only)\n"
    "Mono output (right eye only)\n"
    "Checkerboard, left eye first\n"
    "Checkerboard, right eye first\n"
    "Interleaved columns, left eye first\n"
    "Interleaved columns, right eye first\n"
    "HDMI frame pack";

#undef KESTROVA_STEREO3D_SHARED_ROWS

} // namespace kestrova::filter_lists
