#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TCResult.h"

class DICOMDataObject;
class InputTransferSyntax;
class Part10Header;
class TransferSyntaxType;

// Reading of the images the viewer keeps as two files: a header-only DICOM file (".demo": every attribute
// but the pixel data) and a JPEG or JPEG 2000 (JP2) file with the compressed image.
class DGDatabase {
public:
    // Reads the header file's elements into the object and opens the image file, locked for shared reading,
    // at the start of its codestream. Hands back a reader of the given transfer syntax that yields the
    // codestream as an encapsulated Pixel Data element (one offset table item, one fragment), a copy of the
    // header file's meta information (null when it has none) and the header file's size; the caller owns
    // both. 1 on success; 0 with the result code (38 unless locking the image failed: 9) and the system
    // error code of a failed lock or size query. The reason of a failure goes to the error log.
    static int RetrieveFromCompressedFile(const RWCString& headerPath, const RWCString& imagePath,
                                          DICOMDataObject& object, const TransferSyntaxType& type,
                                          InputTransferSyntax*& pixelReader, Part10Header*& header,
                                          unsigned int& headerFileSize, TCResultCode& resultCode, int& systemError);
};
