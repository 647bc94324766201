// The light-spot test pattern.
#include "app/qmlaserform.h"

void TQmLaserForm1::Button5Click() {}
