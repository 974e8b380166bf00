/*
 * Fills an error record in one step, passing each string through Text so that the getters never
 * return null. Only pointers are stored, so the strings and response objects must outlive the
 * record's use.
 */
#include "tagcore/dimse/ErrorDescription.h"

ErrorDescription::ErrorDescription(const char* file, int line, const char* className, const char* method,
                                   const char* message, ErrorType errorType, Operation operation,
                                   unsigned short status, const DICOMObject* responseCommand,
                                   const DICOMObject* responseDataset)
    : itsFile(Text(file)), itsLine(line), itsClass(Text(className)), itsMethod(Text(method)),
      itsMessage(Text(message)), itsOperation(operation), itsErrorType(errorType), itsStatus(status),
      itsResponseCommand(responseCommand), itsResponseDataset(responseDataset) {}
