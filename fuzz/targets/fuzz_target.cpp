// One libFuzzer target: KESTROVA_FUZZ_ENTRY names the entry function of
// fuzz/entries/fuzz_entries.h that it feeds.

#include "fuzz/entries/fuzz_entries.h"

#include "platform/user_folders.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

#ifndef KESTROVA_FUZZ_ENTRY
#error "KESTROVA_FUZZ_ENTRY must name an entry function"
#endif

extern "C" const char* __asan_default_options()
{
    // Qt and fontconfig keep caches for the life of the process.
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kestrova::fuzz::preparePrivateHome();
    static QGuiApplication app(*argc, *argv);
    QGuiApplication::setApplicationName(QStringLiteral("KestrovaFuzz"));
    kestrova::platform::ensureUserDataFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kestrova::fuzz::KESTROVA_FUZZ_ENTRY(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
