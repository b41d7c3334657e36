/*
 * Cuts text that arrives in chunks into lines, carrying the unfinished line in partial_ and a CR
 * at a chunk's end in afterCr_ from one feed() to the next; flush() gives out the rest.
 */
#include "platform/line_reader.h"

namespace kestrova::platform {

QStringList LineAssembler::feed(const QString& chunk)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = chunk.size();
    // An empty chunk leaves afterCr_ set, so the LF may still come later.
    if (afterCr_ && n > 0) {
        afterCr_ = false;
        if (chunk[0] == u'\n')
            start = 1;
    }
    for (qsizetype i = start; i < n; ++i) {
        const QChar c = chunk[i];
        if (c != u'\n' && c != u'\r')
            continue;
        partial_ += QStringView(chunk).mid(start, i - start);
        lines << partial_;
        partial_.clear();
        if (c == u'\r') {
            // In "a\r\nb" the LF is skipped at once: a is given, b stays pending.
            if (i + 1 < n) {
                if (chunk[i + 1] == u'\n')
                    ++i;
            } else {
                afterCr_ = true;
            }
        }
        start = i + 1;
    }
    if (start < n)
        partial_ += QStringView(chunk).mid(start);
    return lines;
}

QStringList LineAssembler::flush()
{
    QStringList lines;
    if (!partial_.isEmpty())
        lines << partial_;
    // Also clears afterCr_, so the next text starts afresh.
    reset();
    return lines;
}

void LineAssembler::reset()
{
    partial_.clear();
    afterCr_ = false;
}

QStringList splitLines(const QString& text)
{
    LineAssembler assembler;
    QStringList lines = assembler.feed(text);
    lines << assembler.flush();
    return lines;
}

} // namespace kestrova::platform
