// The seal image queue, the input folders and automatic mode.
#include "app/qmlaserform.h"

void TQmLaserForm1::FormActivate() {}
void TQmLaserForm1::Timer1Timer() {}
void TQmLaserForm1::selectQueuedImage(int) {}
void TQmLaserForm1::deleteQueuedImage(int) {}
void TQmLaserForm1::thumbnailDelete(int) {}
void TQmLaserForm1::RadioButton1Click() {}
void TQmLaserForm1::RadioButton2Click() {}
