#include "platform/line_reader.h"
#include "platform/native_names.h"
#include "platform/process_runner.h"

#include <gtest/gtest.h>

using namespace kestrova::platform;

namespace {

// Feeds the chunks one by one and returns every line, flush included.
QStringList assemble(const QStringList& chunks)
{
    LineAssembler assembler;
    QStringList lines;
    for (const QString& chunk : chunks)
        lines << assembler.feed(chunk);
    lines << assembler.flush();
    return lines;
}

} // namespace

TEST(LineReader, LineEndsInWholeTextsAndInChunks)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"frame=  1\rframe=  2\rframe=  3\n", {"frame=  1", "frame=  2", "frame=  3"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"mixed\r\nunix\nprogress\rend", {"mixed", "unix", "progress", "end"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text.toStdString();
        // Every way of cutting the text into two chunks, and one character per chunk.
        for (qsizetype cut = 0; cut <= c.text.size(); ++cut)
            EXPECT_EQ(assemble({c.text.left(cut), c.text.mid(cut)}), c.lines)
                << c.text.toStdString() << " cut at " << cut;
        QStringList single;
        for (const QChar ch : c.text)
            single << QString(ch);
        EXPECT_EQ(assemble(single), c.lines) << c.text.toStdString();
    }
}

TEST(LineReader, CrAtChunkEndGivesLineAtOnceAndNoExtraLine)
{
    LineAssembler assembler;
    EXPECT_EQ(assembler.feed("frame=1\r"), QStringList{"frame=1"});
    EXPECT_EQ(assembler.feed(""), QStringList{});
    // The LF completing CR LF is swallowed, a second one is an empty line.
    EXPECT_EQ(assembler.feed("\n\nnext"), QStringList{""});
    EXPECT_EQ(assembler.pending(), QStringLiteral("next"));
    EXPECT_EQ(assembler.feed(" part\r"), QStringList{"next part"});
    EXPECT_EQ(assembler.feed("tail"), QStringList{});
    EXPECT_EQ(assembler.flush(), QStringList{"tail"});
    EXPECT_EQ(assembler.flush(), QStringList{});
}

TEST(LineReader, DecoderKeepsCharactersSplitAcrossChunks)
{
    // "é" (2 bytes), "€" (3 bytes) and "🎬" (4 bytes), cut at every byte.
    const QByteArray bytes = QByteArray("x\xC3\xA9y\xE2\x82\xACz\xF0\x9F\x8E\xAC\r\n");
    const QString expected = QString::fromUtf8(bytes);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        Utf8StreamDecoder decoder;
        QString text = decoder.decode(bytes.left(cut));
        text += decoder.decode(bytes.mid(cut));
        EXPECT_EQ(text, expected) << "cut at " << cut;
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << "cut at " << cut;
    }
    Utf8StreamDecoder decoder;
    QString bytewise;
    for (const char b : bytes)
        bytewise += decoder.decode(QByteArray(1, b));
    EXPECT_EQ(bytewise, expected);
}

// ffmpeg prints a Latin-1 file name as its bytes: the text keeps them, so
// that the name read back from it is the file's, wherever the pieces cut.
TEST(LineReader, DecoderKeepsBytesThatAreNotUtf8)
{
    const QByteArray bytes = QByteArray("to 'caf\xe9 \xC3\xA9\xe9':\r\n\xff\xe2\x82x\n");
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        Utf8StreamDecoder decoder;
        QString text = decoder.decode(bytes.left(cut));
        text += decoder.decode(bytes.mid(cut));
        EXPECT_EQ(nativeName(text), bytes) << "cut at " << cut;
        EXPECT_EQ(text, nameOfNative(bytes)) << "cut at " << cut;
    }
}
