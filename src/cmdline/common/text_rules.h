#pragma once

// Text rules shared by the command-line builders.
//
// Texts are compared and searched without regard to letter case. Numbers are
// read from the start of a text (leadingNumber) and written back in plain
// decimal form, locale-free, never with an exponent: 25, 29.97, -0.25.
//
// Every value that comes from outside (a path, a tag text, a name) reaches a
// command text only through argText / pathArg, which give one token that the
// platform splitter turns back into exactly that value.

#include "records/records_fwd.h"

#include <QString>

#include <optional>

namespace kestrova::cmdtext {

bool contains(const QString& text, const QString& part);
qsizetype position(const QString& text, const QString& part); // 1-based, 0 when absent
QString replaceFirst(const QString& text, const QString& what, const QString& with);
QString removeFirst(const QString& text, const QString& what);

QString intText(qint64 value);
// Whole values without a point, others with their shortest exact decimals.
QString numText(double value);
double number(const QString& text);

// A frame rate as the line writes it: whole or decimal ("25", "29.97") or
// a fraction ("24000/1001"), each part read as `number` reads it.
struct RateParts {
    double numerator = 0;
    double denominator = 1;
    double perSecond() const { return numerator / denominator; }
};
// None where the text gives no rate above 0 (a name such as "ntsc", a
// zero or negative part, no number).
std::optional<RateParts> rateParts(const QString& rate);

// Field n (from 1) of a text whose lines end in CR LF; "" past the end.
QString lineAt(const QString& text, qint64 n);

// One command-text token for an outside value: bare when it holds no blank
// and no double quote (hvc1, mp42), otherwise quoted by platform::quoteArg.
// An empty value gives the quoted empty argument.
QString argText(const QString& value);
// The native path of a file as one quoted token.
QString pathArg(const File& file);
QString pathArg(const QString& path);
// " -i " and the path as one token, after the options that make ffmpeg read
// it as the one file it names (ffmpeg::literalInputOptions): a source.
QString inputArg(const File& file);
QString inputArg(const QString& path);

// A rate as one token: the number the text starts with and, when a unit
// letter (k, M or G) follows it, that letter; otherwise defaultUnit.
// Empty when the text does not start with a number.
QString rateToken(const QString& text, const QString& defaultUnit = QStringLiteral("k"));

// True when the text is a plain name token ([A-Za-z0-9_.+-]+), as pixel
// formats, target names and encoder names are.
bool isNameToken(const QString& text);

// Escapes a value for one option of a key=value:key=value list (ffmpeg's
// first level: backslash, single quote and colon get a backslash).
QString escapeOptionValue(const QString& value);

// Numbers typed or stored as text that go onto a line as numbers: the text
// must be that number and nothing else (blanks around it allowed), so that
// no other option can ride along. plainInteger: an optional sign and digits;
// plainNumber: also a fraction ("1.5", "-.25"). False for anything else.
bool plainInteger(const QString& text, qint64* value = nullptr);
bool plainNumber(const QString& text, double* value = nullptr);

// A time length as ffmpeg reads one: seconds ("1.5", "-0.25") or
// [-][HH:]MM:SS[.fraction]. The trimmed text, or empty when it is neither.
QString durationText(const QString& text);

} // namespace kestrova::cmdtext
