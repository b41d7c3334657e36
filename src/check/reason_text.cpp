/*
 * Finds where the first word ends, then raises its first letter only if the whole word is letters.
 */
#include "check/reason_text.h"

namespace kestrova::engine {

QString sentenceStart(QString text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char(' ') && text.at(end) != QLatin1Char(':')
           && text.at(end) != QLatin1Char(','))
        ++end;
    // Empty text must return here, since at(0) below needs a character.
    if (end == 0)
        return text;
    for (qsizetype i = 0; i < end; ++i) {
        if (!text.at(i).isLetter())
            return text;
    }
    text[0] = text.at(0).toUpper();
    return text;
}

} // namespace kestrova::engine
