// The motion command stream: records in 400-record chunks, job framing.
#include "app/qmlaserform.h"

void TQmLaserForm1::openJob(int) {}
void TQmLaserForm1::closeJob() {}
void TQmLaserForm1::moveHeadTo(double, double) {}
void TQmLaserForm1::startRecords() {}
void TQmLaserForm1::addPixelMove(int, int, int) {}
void TQmLaserForm1::addPixelPowerMove(int, int, int, int) {}
void TQmLaserForm1::addSealMove(int, double, double) {}
void TQmLaserForm1::sendJob() {}
void TQmLaserForm1::Button2Click() {}
void TQmLaserForm1::Button3Click() {}
void TQmLaserForm1::BitBtn14Click() {}
