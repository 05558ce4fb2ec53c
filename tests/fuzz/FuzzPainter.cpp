// The metafile painter on whatever the readers accept: the first byte picks WMF or EMF,
// the rest is the file. Every accepted file is drawn to its own size, within the work
// the readers allow.
#include "FuzzTarget.h"
#include "pictures/Metafile.h"
#include "platform/MetafilePainter.h"

#include <QGuiApplication>

#include <cstdlib>

namespace {

// Text records need the font machinery of an application; no screen is used.
void NeedApplication() {
    static int argc = 1;
    static char name[] = "fuzz_painter";
    static char* argv[] = {name, nullptr};
    // Never destroyed: it lives as long as the process, and its teardown at exit would
    // race the font threads.
    static QGuiApplication* const app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

// The system's font configuration keeps its caches for the life of the process; the
// leak check must not count them as the painter's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    NeedApplication();
    const std::span<const q7::Byte> file(data + 1, size - 1);
    const q7::Result<q7::Metafile> mf = (data[0] & 1) ? q7::ReadEmf(file) : q7::ReadWmf(file);
    if (!mf)
        return 0;
    const QImage image = q7::RenderMetafile(*mf);
    if (image.width() != mf->width || image.height() != mf->height)
        __builtin_trap();
    return 0;
}
