/*
 * Defines the object sink's virtual destructor outside its header.
 */
#include "tagcore/encoding/DICOMObjectOutputStream.h"

DICOMObjectOutputStream::~DICOMObjectOutputStream() = default;
