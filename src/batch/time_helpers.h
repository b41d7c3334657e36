#pragma once

#include "records/records.h"

#include <optional>

namespace kestrova {

// "h:mm:ss.xx" (any number of hour digits, decimals optional) to whole
// seconds, the fraction dropped. A piece without a number counts as 0, so
// "N/A" and "" give 0.
Integer TimecodeToSeconds(const QString& text);

// The fixed "HH:MM:SS" form (blanks around it allowed, anything after the
// seconds ignored) to whole seconds.
Integer HMSToSeconds(const QString& text);

// Seconds to "HH:MM:SS", at least two digits per field, the fraction
// dropped; hours of 100 or more take the digits they need. A negative
// number gives "00:00:00".
QString SecondsToHMS(double seconds);

// Rounds value to the step 1/divisor (1000 keeps whole milliseconds).
double RoundToDecimals(double value, Integer divisor);

// A copy of the picture scaled to fit the box, proportions kept; enlarged as
// readily as reduced. NilObjectException for a null picture,
// std::invalid_argument when a side would shrink to 0 pixels.
Picture ScalePictureToFit(const Picture& picture, Integer boxWidth, Integer boxHeight);

// The number at the start of a text (after leading blanks), 0 when it starts
// with none: "25 fps" gives 25, "1.5x" 1.5, "N/A" 0.
double leadingNumber(const QString& text);
// The same, but nullopt when the text starts with no number.
std::optional<double> leadingNumberIfAny(const QString& text);

} // namespace kestrova
