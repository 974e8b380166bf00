#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class DICOMObject;

// What a print management request reports to its meta object's error handler: where it was raised, what
// was being done, the kind of failure and, once a response came, the response's status, command and the
// object its data set went into. The strings and objects are borrowed, never copied; a null string is kept
// as an empty one.
class TAGCORE_API ErrorDescription {
public:
    // What was being done.
    enum Operation {
        OperationUnspecified = 1,
        OperationReadCommand = 2,
        OperationActionRequest = 5,
        OperationActionResponse = 6,
        OperationCreateRequest = 9,
        OperationCreateResponse = 10,
        OperationDeleteRequest = 13,
        OperationDeleteResponse = 14,
        OperationGetRequest = 21,
        OperationGetResponse = 22,
        OperationSetRequest = 25,
        OperationSetResponse = 26,
    };
    // The kind of failure.
    enum ErrorType {
        ErrorNone = 0,
        ErrorReadFailed = 2,
        ErrorUnexpectedResponse = 4,
        ErrorWriteFailed = 5,
        ErrorWarningStatus = 7,
        ErrorFailureStatus = 8,
        ErrorUnknownStatus = 9,
    };

    ErrorDescription(const char* file = nullptr, int line = 0, const char* className = nullptr,
                     const char* method = nullptr, const char* message = nullptr,
                     ErrorType errorType = ErrorNone, Operation operation = OperationUnspecified,
                     unsigned short status = 0, const DICOMObject* responseCommand = nullptr,
                     const DICOMObject* responseDataset = nullptr);

    const char* GetFile() const { return itsFile; }
    void SetFile(const char* file) { itsFile = Text(file); }
    int GetLine() const { return itsLine; }
    void SetLine(int line) { itsLine = line; }
    const char* GetClass() const { return itsClass; }
    void SetClass(const char* className) { itsClass = Text(className); }
    const char* GetMethod() const { return itsMethod; }
    void SetMethod(const char* method) { itsMethod = Text(method); }
    const char* GetMessage() const { return itsMessage; }
    void SetMessage(const char* message) { itsMessage = Text(message); }
    ErrorType GetErrorType() const { return itsErrorType; }
    void SetErrorType(ErrorType type) { itsErrorType = type; }
    Operation GetOperation() const { return itsOperation; }
    void SetOperation(Operation operation) { itsOperation = operation; }
    unsigned short GetDICOMStatus() const { return itsStatus; }
    void SetDICOMStatus(unsigned short status) { itsStatus = status; }
    const DICOMObject* GetResponseCommand() const { return itsResponseCommand; }
    void SetResponseCommand(const DICOMObject* command) { itsResponseCommand = command; }
    const DICOMObject* GetResponseDataset() const { return itsResponseDataset; }
    void SetResponseDataset(const DICOMObject* dataset) { itsResponseDataset = dataset; }

private:
    static const char* Text(const char* text) { return text ? text : ""; }

    const char* itsFile;
    int itsLine;
    const char* itsClass;
    const char* itsMethod;
    const char* itsMessage;
    Operation itsOperation;
    ErrorType itsErrorType;
    unsigned short itsStatus;
    const DICOMObject* itsResponseCommand;
    const DICOMObject* itsResponseDataset;
};
