// The entry point of the loadable tone output (ToneModule.h).

#include "platform/QtToneOutput.h"
#include "platform/ToneModule.h"

extern "C" __attribute__((visibility("default"))) q7::ToneGenerator* q7_make_tone_output() {
    return new q7::QtToneOutput();
}
