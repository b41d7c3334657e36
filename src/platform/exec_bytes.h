#pragma once

// What a child is started with, as bytes: its arguments and environment
// turned into the NUL-ended arrays of C strings that execve takes, each
// argument by nativeName (a file name's bytes that are not UTF-8 reach the
// child as they are). Made in the parent before the fork: a child touches
// nothing but these arrays between its fork and its exec.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kestrova::platform {

// A NUL-ended array of C strings over byte strings it keeps.
class ExecStrings {
public:
    ExecStrings() = default;
    explicit ExecStrings(std::vector<QByteArray> texts);
    ExecStrings(const ExecStrings&) = delete;
    ExecStrings& operator=(const ExecStrings&) = delete;
    ExecStrings(ExecStrings&&) noexcept = default;
    ExecStrings& operator=(ExecStrings&&) noexcept = default;

    char* const* data() const { return pointers_.data(); }
    const QByteArray& at(std::size_t index) const { return texts_[index]; }
    std::size_t size() const { return texts_.size(); }

private:
    std::vector<QByteArray> texts_;
    std::vector<char*> pointers_;
};

// `first` and then every argument, as bytes.
ExecStrings argumentBytes(const QString& first, const QStringList& arguments);

// A start of a program by its bytes, for a child that calls execve itself.
class NativeStart {
public:
    // `program` is found on the search path when it names no folder, as
    // QProcess finds it; `env` inheriting from this process (the default
    // QProcessEnvironment) gives the child this process's environment.
    NativeStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);

    // Replaces the child with the program; returns only when its exec
    // failed, errno telling why. Async-signal-safe.
    void exec() const;

    // The program's path, its arguments (the path first) and environment.
    const QByteArray& path() const { return argv_.at(0); }
    const ExecStrings& argv() const { return argv_; }
    const ExecStrings& envp() const { return envp_; }
    bool inheritsEnvironment() const { return inherits_; }

private:
    ExecStrings argv_;
    ExecStrings envp_;
    bool inherits_ = true;
};

// A start by bytes for a child whose program or an argument holds bytes
// that are not UTF-8 (which QProcess would give the child as other
// bytes); null when every one is UTF-8.
std::shared_ptr<const NativeStart> nativeStartFor(const QString& program, const QStringList& arguments,
                                                  const QProcessEnvironment& env);

} // namespace kestrova::platform
