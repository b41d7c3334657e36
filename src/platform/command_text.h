#pragma once

// Command texts: ffmpeg command lines are kept and edited as text, then split
// into arguments here and started directly (never through a shell).
//
// The one rule:
//  - Outside double quotes, blanks (space, tab, CR, LF) separate arguments and
//    every other character is literal, backslash included. Nothing is ever
//    expanded: $, backticks, ~, globs, ; | & are plain characters.
//  - Inside double quotes, \" stands for " and \\ for \; any other backslash
//    is literal, and blanks (newlines too) belong to the argument.
//  - Quoted and unquoted parts that touch form one argument: title="a b" gives
//    title=a b. "" gives an empty argument.
//  - A quote left open runs to the end of the text.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kestrova::platform {

// Quotes one outside value (a path, a metadata text, a name) for a command
// text. Always gives one double-quoted token that splits back to `value`.
QString quoteArg(const QString& value);

struct SplitResult {
    QStringList args;
    bool balanced = true; // false when a double quote was left open
};

// Splits a command text into arguments (see the rule above).
SplitResult splitCommandLineChecked(const QString& text);
QStringList splitCommandLine(const QString& text);

// True when every double quote of the text is closed (for editor warnings).
bool isBalanced(const QString& text);

// Joins arguments into a command text, quoting only those that need it
// (empty, holding a blank or a double quote). Splits back to `args`.
QString joinCommandLine(const QStringList& args);

// A command text that may start with environment settings of the form
//   set NAME=VALUE && set NAME2="VALUE 2" && program args...
// NAME is [A-Za-z_][A-Za-z0-9_]*; VALUE is one argument under the rule above
// (normally written with quoteArg). The settings are applied on top of the
// base environment; the rest is split into arguments.
struct CommandWithEnv {
    QProcessEnvironment env;
    QStringList args;
    bool ok = true;       // false when a set segment is malformed or no command follows
    bool balanced = true; // false when a double quote was left open
    QString error;        // why ok is false
};

CommandWithEnv parseCommandWithEnv(const QString& text,
                                   const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment());

} // namespace kestrova::platform
