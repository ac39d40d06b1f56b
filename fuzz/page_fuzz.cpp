// The page reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/app.h"
#include "ui/page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Reports of illegal tags stay silent once the quit flag is set.
    g_App.quit = 1;
    PAG_ResetAll();
    PAG_Select(0);
    PAG_Parse(reinterpret_cast<const char*>(data), static_cast<u32>(size));
    PAG_ApplyStyles();
    PAG_ApplyTooltips();
    return 0;
}
