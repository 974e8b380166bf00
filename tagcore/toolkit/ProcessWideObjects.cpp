// The library's process-wide objects, defined in this one file so that they are built at load in the order
// below and destroyed at unload in the reverse order. Nothing may use them from another static initialiser.
// Plain values with fixed initial values (the defaults of sockets and PDU streams, counters) stay with
// their classes: they need no code at load.

#include <chrono>
#include <unistd.h>

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDFactory.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dimse/DIMSEMessageID.h"
#include "tagcore/element/MemoryAllocater.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/BigEndianExplicitInputTransferSyntax.h"
#include "tagcore/encoding/BigEndianExplicitOutputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitInputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitOutputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianImplicitInputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianImplicitOutputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/PixelDataFragment.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileOpener.h"
#include "tagcore/files/Part10OutputStream.h"
#include "tagcore/foundation/HighResTimer.h"
#include "tagcore/foundation/MTRandomGenerator.h"
#include "tagcore/foundation/MThreadHandler.h"
#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/foundation/UniqueTimestamp.h"
#include "tagcore/io/FileStream.h"
#include "tagcore/io/LFStream.h"
#include "tagcore/network/SocketDULStreamFactory.h"

namespace {
unsigned long long SecondsNow() {
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}
} // namespace

// Values fixed before any code runs.
unsigned MThreadHandler::itsThreadCounter = 1; // the thread that loads the library counts
unsigned short gDIMSEMessageIDCounter = 0;
unsigned MUIDFactory::itsCounter = 1;
unsigned int LFStream::itsDefaultBufferSize = 4096;
unsigned int LFStream::itsDefaultLockWaitTime = 0;
unsigned int FileStream::itsDefaultBufferSize = 4096;

// 1. The default application entity title: empty until set.
RWCString AETitle::itsDefaultAETitle;

// 2. The big-endian explicit syntax of its reader and writer.
const BigEndianExplicitTransferSyntaxType BigEndianExplicitInputTransferSyntax::itsTransferSyntaxType;
const BigEndianExplicitTransferSyntaxType BigEndianExplicitOutputTransferSyntax::itsTransferSyntaxType;

// 3. The per-object dictionary of element factories made without an object. It only keeps the addresses of
// the default data dictionary and private catalog, which are built further down.
InstanceSpecificDataDictionary gDefaultInstanceSpecificDataDictionary;

// 4. The two logs, with no output target and no flags set.
TCTrace gTCTracer;
TCTrace gTCErrorLog;

// 5. The frequency of the high-resolution counter.
double HighResTimer::itsFrequency = HighResTimer::GetFrequency();

// 6. The locks that the file streams of this process hold, and their guard.
LFStreamLockTable LFStream::itsLockTable(64);
Mutex LFStream::itsLockTableMutex;

// 7. The little-endian syntaxes of their readers and writers.
const LittleEndianExplicitTransferSyntaxType LittleEndianExplicitInputTransferSyntax::itsTransferSyntaxType;
const LittleEndianExplicitTransferSyntaxType LittleEndianExplicitOutputTransferSyntax::itsTransferSyntaxType;
const LittleEndianImplicitTransferSyntaxType LittleEndianImplicitInputTransferSyntax::itsTransferSyntaxType;
const LittleEndianImplicitTransferSyntaxType LittleEndianImplicitOutputTransferSyntax::itsTransferSyntaxType;

// 8. The default data dictionary, empty until loaded.
MDataDictionary MDataDictionary::itsDefaultDataDictionary(MDataDictionary::DefaultBuckets);

// 9. (The dictionary file's field patterns are scanners without state.)

// 10. The thread handler's guard and the thread that loaded the library.
Mutex MThreadHandler::itsMutex;
unsigned MThreadHandler::itsMainThread = static_cast<unsigned>(gettid());

// 11. The default UID dictionary, empty until loaded. (12: its field patterns are scanners without state.)
MUIDDictionary MUIDDictionary::itsDefaultUIDDictionary;

// 13. The UID factory: root, random generator, guard, last time, then the factory itself (which seeds the
// generator from the host and the clock).
RWCString MUIDFactory::itsDefaultRoot("1.2.840.987654");
MTRandomGenerator MUIDFactory::itsRandomNumberGenerator;
Mutex MUIDFactory::itsMutex;
unsigned long long MUIDFactory::itsLastTime = SecondsNow();
MUIDFactory MUIDFactory::itsInstance;

// 14. The writers' sink for elements they consume without writing; the Part 10 writers' empty text; the
// memory allocator of pixel data fragments.
NullOutputStream OutputTransferSyntax::itsNullOutputStream;
const RWCString Part10OutputStream::itsEmptyString;
MemoryAllocater PixelDataFragment::itsDefaultMemoryAllocater;

// 15. (The presentation-context usage manager is built with the association services.)

// 16. The default private dictionary catalog, empty until configured.
PrivateDataDictionaryCatalog PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog;

// 17. (The sockets start-up guard is made on first use and never destroyed: sockets may outlive unload order.)

// 18. The factory of socket transport streams.
SocketDULStreamFactory SocketDULStreamFactory::itsInstance;

// 19. The guard of the transfer-syntax registry (the registry itself is made on first use).
Mutex TransferSyntaxManager::itsMutex;

// 20. The transfer-syntax UIDs.
const RWCString TransferSyntaxType::TSLEImplicitUID("1.2.840.10008.1.2");
const RWCString TransferSyntaxType::TSLEExplicitUID("1.2.840.10008.1.2.1");
const RWCString TransferSyntaxType::TSBEExplicitUID("1.2.840.10008.1.2.2");
const RWCString TransferSyntaxType::TSJPEG50UID("1.2.840.10008.1.2.4.50");
const RWCString TransferSyntaxType::TSJPEG51UID("1.2.840.10008.1.2.4.51");
const RWCString TransferSyntaxType::TSJPEG52UID("1.2.840.10008.1.2.4.52");
const RWCString TransferSyntaxType::TSJPEG53UID("1.2.840.10008.1.2.4.53");
const RWCString TransferSyntaxType::TSJPEG54UID("1.2.840.10008.1.2.4.54");
const RWCString TransferSyntaxType::TSJPEG55UID("1.2.840.10008.1.2.4.55");
const RWCString TransferSyntaxType::TSJPEG56UID("1.2.840.10008.1.2.4.56");
const RWCString TransferSyntaxType::TSJPEG57UID("1.2.840.10008.1.2.4.57");
const RWCString TransferSyntaxType::TSJPEG58UID("1.2.840.10008.1.2.4.58");
const RWCString TransferSyntaxType::TSJPEG59UID("1.2.840.10008.1.2.4.59");
const RWCString TransferSyntaxType::TSJPEG60UID("1.2.840.10008.1.2.4.60");
const RWCString TransferSyntaxType::TSJPEG61UID("1.2.840.10008.1.2.4.61");
const RWCString TransferSyntaxType::TSJPEG62UID("1.2.840.10008.1.2.4.62");
const RWCString TransferSyntaxType::TSJPEG63UID("1.2.840.10008.1.2.4.63");
const RWCString TransferSyntaxType::TSJPEG64UID("1.2.840.10008.1.2.4.64");
const RWCString TransferSyntaxType::TSJPEG65UID("1.2.840.10008.1.2.4.65");
const RWCString TransferSyntaxType::TSJPEG66UID("1.2.840.10008.1.2.4.66");
const RWCString TransferSyntaxType::TSJPEG70UID("1.2.840.10008.1.2.4.70");
const RWCString TransferSyntaxType::TSJPEGLSUID("1.2.840.10008.1.2.4.80");
const RWCString TransferSyntaxType::TSJPEGNLSUID("1.2.840.10008.1.2.4.81");
const RWCString TransferSyntaxType::TSJPEG2KLosslessUID("1.2.840.10008.1.2.4.90");
const RWCString TransferSyntaxType::TSJPEG2KUID("1.2.840.10008.1.2.4.91");
const RWCString TransferSyntaxType::TSDeflatedUID("1.2.840.10008.1.2.4.99");
const RWCString TransferSyntaxType::TSRLEUID("1.2.840.10008.1.2.5");

// The registry itself is made on first use; when the library is unloaded it goes before the UIDs and the
// guard it uses, so that loading and unloading the library leaves nothing behind.
namespace {
struct DefaultRegistryRelease {
    ~DefaultRegistryRelease() { delete &TransferSyntaxManager::GetDefaultInstance(); }
} gDefaultRegistryRelease;
} // namespace

// 21. The guard of the DIMSE message identifier counter.
Mutex gDIMSEMessageIDMutex;

// 22. The unique timestamps' guard and state.
TimestampSequence UniqueTimestamp::itsSequence;

// 23. The default memory allocator of elements.
MemoryAllocater VR::itsDefaultMemoryAllocater;
