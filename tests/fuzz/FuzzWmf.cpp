// WMF reader on any bytes: it must refuse or read them without touching memory outside.
#include "FuzzTarget.h"
#include "pictures/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const q7::Result<q7::Metafile> mf = q7::ReadWmf({data, size});
    if (mf && (mf->width <= 0 || mf->height <= 0 || mf->width > q7::kMetafileMaxSide ||
               mf->height > q7::kMetafileMaxSide))
        __builtin_trap();
    return 0;
}
