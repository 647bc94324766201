// Slope engraving: the grade map and its raster.
#include "app/qmlaserform.h"

void TQmLaserForm1::buildGradeMap() {}
int TQmLaserForm1::gradePower(int) const { return 0; }
RowDirection TQmLaserForm1::rasterGradeRow(int, RowDirection direction) { return direction; }
void TQmLaserForm1::Edit7Exit() {}
