// Engraving a seal image file: vertical raster or slope engraving.
#include "app/qmlaserform.h"

void TQmLaserForm1::engraveSealImage(bool) {}
RowDirection TQmLaserForm1::rasterVerticalRow(int, RowDirection direction) { return direction; }
void TQmLaserForm1::Button4Click() {}
void TQmLaserForm1::RadioButton12Click() {}
void TQmLaserForm1::RadioButton13Click() {}
void TQmLaserForm1::RadioButton14Click() {}
void TQmLaserForm1::DoubleSpeedRClick() {}
