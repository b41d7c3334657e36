#pragma once

#include "records/records_fwd.h"

#include <optional>

namespace kestrova {

// The one reader of time texts: durations and positions as "h:mm:ss.xx"
// (any number of hour digits, the fraction of a second optional, blanks
// around it allowed). The pieces between the colons are hours, minutes and
// seconds; a piece without a number counts as 0, so "N/A" and "" give 0, and
// a text without a colon is a number of seconds ("90" is 90 seconds).
//
// The seconds, with their fraction.
double timeTextSeconds(const QString& text);
// The whole seconds (the fraction dropped), held within qint64's range.
qint64 timeTextWholeSeconds(const QString& text);

// Seconds to "HH:MM:SS", at least two digits per field, the fraction
// dropped; hours of 100 or more take the digits they need. A negative
// number gives "00:00:00".
QString SecondsToHMS(double seconds);

// Rounds value to the step 1/divisor (1000 keeps whole milliseconds).
double RoundToDecimals(double value, qint64 divisor);

// A copy of the picture scaled to fit the box, proportions kept; enlarged as
// readily as reduced. NilObjectException for a null picture,
// std::invalid_argument when a side would shrink to 0 pixels.
Picture ScalePictureToFit(const Picture& picture, qint64 boxWidth, qint64 boxHeight);

// The number at the start of a text (after leading blanks), 0 when it starts
// with none: "25 fps" gives 25, "1.5x" 1.5, "N/A" 0.
double leadingNumber(const QString& text);
// The same, but nullopt when the text starts with no number.
std::optional<double> leadingNumberIfAny(const QString& text);

// A plain decimal ("12", "-0.25": digits before the point and after it if
// there is one, 15 digits at most) read in place, to the same value as
// QString::toDouble; nullopt for any other text.
std::optional<double> plainDecimalValue(QStringView text);

} // namespace kestrova
