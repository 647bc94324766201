// Jig points, the seal origin, the measure and nudge buttons.
#include "app/qmlaserform.h"

void TQmLaserForm1::storeJigPoint() {}
void TQmLaserForm1::updateOrigin() {}
void TQmLaserForm1::choosePositionType(int) {}
void TQmLaserForm1::measureClick(int) {}
void TQmLaserForm1::nudgeClick(int, double) {}
void TQmLaserForm1::PageControl1Change() {}
void TQmLaserForm1::BitBtn14ContextPopup() {}
