// The serial link to the machine: opened by the first write, write-only.
#include "app/qmlaserform.h"

void TQmLaserForm1::openPort() {}
void TQmLaserForm1::writePort(const uint8_t *, int) {}
void TQmLaserForm1::closePort() {}
void TQmLaserForm1::ComboBox1Change() {}
