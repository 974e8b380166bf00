#pragma once

#include <atomic>
#include <cstdint>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/CapturingVersioningLogStream.h"
#include "tagcore/foundation/DICOMObjectDumper.h"
#include "tagcore/foundation/TagcoreApi.h"

// A capturing versioning log with 18 trace flags, all clear at first, and an object dumper that writes
// to the tracer while it is on. Code that traces tests its flag before it writes an entry:
//   if (gTCTracer.Trace(TCTrace::TCTraceSocket)) gTCTracer << startentry << ... << endentry;
class TAGCORE_API TCTrace : public CapturingVersioningLogStream {
public:
    enum TCTraceFlag : int {
        TCTraceNone = 0,
        TCTraceSocket = 1,
        TCTraceSocketErrors = 2,
        TCTraceSocketOpenClose = 3,
        TCTraceSocketEOF = 4,
        TCTraceSocketBytesRead = 5,
        TCTracePDU = 6,
        TCTracePDUDicomObjects = 7,
        TCTracePDataTF = 8,
        TCTracePDUVerbose = 9,
        TCTraceDimsec = 10,
        TCTraceDimsecDicomObjects = 11,
        TCTraceDimsen = 12,
        TCTraceAssociation = 13,
        TCTraceFileIO = 14,
        TCTraceThreads = 15,
        TCTracePresentationContextManager = 16,
        TCTraceDULStream = 17,
    };
    static const int FlagCount = 18;

    TCTrace();
    ~TCTrace() override;
    TCTrace(const TCTrace&) = delete;
    TCTrace& operator=(const TCTrace&) = delete;

    // 1 when the flag is set, else 0 (also for numbers outside 0 to 17). Reads without locking.
    int Trace(TCTraceFlag flag) const;
    int operator()(TCTraceFlag flag) const { return Trace(flag); }
    // Numbers outside 0 to 17 are ignored.
    void SetTrace(TCTraceFlag flag);
    void ClearTrace(TCTraceFlag flag);
    void Clear();
    // By name, without regard to case ("tctracepdu" names TCTracePDU); unknown names are ignored.
    void SetTrace(const RWCString& name);
    void ClearTrace(const RWCString& name);
    // Sets the flags named in a comma-separated list; runs are taken as they stand (a blank is part
    // of the name, which then matches nothing). Flags already set stay set.
    void SetList(const RWCString& list);
    // The flag of a name (without regard to case), or -1.
    static int FlagForName(const char* name, size_t length);
    // The name of a flag, or null.
    static const char* NameOfFlag(int flag);

    using CapturingVersioningLogStream::On;
    void Off() override;
    void On(LogStream& target) override;
    void On(const char* fileName, int mode, int protection) override;
    void On(std::ofstream& stream) override;
    void On(std::ostream& stream) override;
    void On(CapturingVersioningLogStream& other) override;
    void On() override;

    // The tracer's own object dumper (writing to the tracer while it is on).
    const DICOMObjectDumper& GetDumper() const { return itsDumper; }

    // Dumps through the tracer's dumper: nothing is written while the tracer is off.
    void Dump(const DICOMDataObject& object) const { itsDumper.Dump(object); }
    void Dump(const DICOMCommandObject& object) const { itsDumper.Dump(object); }
    void Dump(const DICOMObject& object) const { itsDumper.Dump(object); }
    void DumpVR(const VR& element, TCEndian::EndianType byteOrder, const InstanceSpecificDataDictionary& dictionary) const {
        itsDumper.DumpVR(element, byteOrder, dictionary);
    }
    void Dump(const VR& element, TCEndian::EndianType byteOrder, const InstanceSpecificDataDictionary& dictionary) const {
        itsDumper.DumpVR(element, byteOrder, dictionary);
    }

private:
    void ChangeFlag(TCTraceFlag flag, bool set);

    std::atomic<uint32_t> itsFlags{0};
    DICOMObjectDumper itsDumper;
};

// The process-wide tracer (gated by its flags) and error log. Both write nowhere until switched on.
extern TAGCORE_API TCTrace gTCTracer;
extern TAGCORE_API TCTrace gTCErrorLog;
