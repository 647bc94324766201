// The numeric parameter fields: commit on leaving or on Enter.
#include "app/qmlaserform.h"

void TQmLaserForm1::Edit1Exit() {}
void TQmLaserForm1::Edit2Exit() {}
void TQmLaserForm1::Edit3Exit() {}
void TQmLaserForm1::Edit4Exit() {}
void TQmLaserForm1::Edit5Exit() {}
void TQmLaserForm1::Edit6Exit() {}
void TQmLaserForm1::Edit8Exit() {}
void TQmLaserForm1::Edit9Exit() {}
void TQmLaserForm1::Edit10Exit() {}
void TQmLaserForm1::Edit11Exit() {}
