// The built-in demo seal.
#include "app/qmlaserform.h"

void TQmLaserForm1::drawDemoSeal() {}
void TQmLaserForm1::chooseSealSize(int) {}
void TQmLaserForm1::Button1Click() {}
