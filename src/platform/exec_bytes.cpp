#include "platform/exec_bytes.h"

#include "platform/native_names.h"

#include <QStandardPaths>

#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere else

namespace kestrova::platform {

ExecStrings::ExecStrings(std::vector<QByteArray> texts) : texts_(std::move(texts))
{
    pointers_.reserve(texts_.size() + 1);
    for (QByteArray& text : texts_)
        pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

ExecStrings argumentBytes(const QString& first, const QStringList& arguments)
{
    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(arguments.size()) + 1);
    texts.push_back(nativeName(first));
    for (const QString& argument : arguments)
        texts.push_back(nativeName(argument));
    return ExecStrings(std::move(texts));
}

namespace {

// The bytes of a variable's value: those this process has for it when
// they read as the value (QProcessEnvironment reads a value that is not
// UTF-8 as another text), else the value's own.
QByteArray valueBytes(const QString& key, const QString& value)
{
    const QByteArray name = nativeName(key);
    if (qEnvironmentVariableIsSet(name.constData())) {
        QByteArray inherited = qgetenv(name.constData());
        if (QString::fromLocal8Bit(inherited) == value)
            return inherited;
    }
    return nativeName(value);
}

} // namespace

NativeStart::NativeStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QString path = program;
    if (!program.contains(QLatin1Char('/'))) {
        // Unfound, the name stays: the exec fails as QProcess's own does.
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            path = found;
    }
    argv_ = argumentBytes(path, arguments);
    inherits_ = env.inheritsFromParent();
    if (inherits_)
        return;
    std::vector<QByteArray> entries;
    const QStringList keys = env.keys();
    entries.reserve(std::size_t(keys.size()));
    for (const QString& key : keys)
        entries.push_back(nativeName(key) + '=' + valueBytes(key, env.value(key)));
    envp_ = ExecStrings(std::move(entries));
}

void NativeStart::exec() const
{
    ::execve(argv_.data()[0], argv_.data(), inherits_ ? environ : envp_.data());
}

std::shared_ptr<const NativeStart> nativeStartFor(const QString& program, const QStringList& arguments,
                                                  const QProcessEnvironment& env)
{
    bool raw = holdsRawBytes(program);
    for (qsizetype i = 0; !raw && i < arguments.size(); ++i)
        raw = holdsRawBytes(arguments[i]);
    if (!raw)
        return nullptr;
    return std::make_shared<const NativeStart>(program, arguments, env);
}

} // namespace kestrova::platform
