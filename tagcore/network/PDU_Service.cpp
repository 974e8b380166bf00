#include "tagcore/network/PDU_Service.h"

int PDU_Service::itsDefaultARRTimer = 180;
int PDU_Service::itsEnableCompressedTransferSyntaxFlag = 1;

int PDU_Service::GetDefaultARRTimer() { return itsDefaultARRTimer; }

void PDU_Service::SetDefaultARRTimer(int seconds) { itsDefaultARRTimer = seconds; }

int PDU_Service::GetEnableCompressedTransferSyntax() { return itsEnableCompressedTransferSyntaxFlag; }

void PDU_Service::SetEnableCompressedTransferSyntax(int flag) { itsEnableCompressedTransferSyntaxFlag = flag; }
