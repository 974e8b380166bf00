/*
 * Supplies the bodies the abstract fragment writer needs: a destructor, and copy operations that
 * let a derived class compile with implicit copying but throw as soon as such a copy runs, before
 * any derived member is copied.
 */
#include "tagcore/encoding/EncapsulationFragmentWriter.h"

#include "tagcore/foundation/TagcoreException.h"

EncapsulationFragmentWriter::~EncapsulationFragmentWriter() = default;

EncapsulationFragmentWriter::EncapsulationFragmentWriter(const EncapsulationFragmentWriter&) {
    throw TagcoreException("EncapsulationFragmentWriter::EncapsulationFragmentWriter(const "
                           "EncapsulationFragmentWriter&): copy construction not allowed");
}

EncapsulationFragmentWriter& EncapsulationFragmentWriter::operator=(const EncapsulationFragmentWriter&) {
    throw TagcoreException("EncapsulationFragmentWriter::operator=(const EncapsulationFragmentWriter&): assignment "
                           "not allowed");
}
