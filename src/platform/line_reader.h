#pragma once

// The line-end rule shared by every console-output parser: a line ends with
// LF, CR LF or a lone CR (ffmpeg rewrites its progress line with a lone CR).
// The line end itself is not part of the line.

#include <QString>
#include <QStringList>

namespace kestrova::platform {

// Assembles lines from decoded output chunks as they arrive.
class LineAssembler {
public:
    // Returns the lines completed by this chunk. A line ending in CR is given
    // at once; an LF at the start of the next chunk then counts as part of
    // that same CR LF and gives no extra empty line.
    QStringList feed(const QString& chunk);

    // End of output: the unfinished last line, if any text is left.
    QStringList flush();

    // Text of the line being assembled (not yet ended).
    const QString& pending() const { return partial_; }

    void reset();

private:
    QString partial_;
    bool afterCr_ = false;
};

// The same rule over a whole text. A final line end gives no trailing empty line.
QStringList splitLines(const QString& text);

} // namespace kestrova::platform
