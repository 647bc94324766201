// Filled in by the encoder work.
#include "QmParam.h"
