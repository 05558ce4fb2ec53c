// The entry point of the loadable locale numbers (SystemNumberFormat.h).

#include "platform/QtNumberFormat.h"
#include "platform/SystemNumberFormat.h"

extern "C" __attribute__((visibility("default"))) q7::NumberFormat* q7_make_number_format() {
    return new q7::QtNumberFormat();
}
