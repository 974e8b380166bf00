#pragma once

// Runs the entry points of the composite IODs that read outside data over one data set: create, save into an
// empty data set of the same byte order (and back over the source's copy), toString and a copy, for the three
// presentation-state IODs and the basic directory IOD. Shared by the mutation test and the fuzz target; the
// sanitizers of their builds judge every read and every block.

#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/PseudoColorSoftcopyPresentationStateCompositeIOD.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/ExceptionBase.h"

#include <memory>

namespace exercise {

// One IOD class over the data set; `thorough` also builds the IOD again from what it saved and assigns it.
// A save may refuse what the data set gives it (a value representation
// its dictionary does not allow, a type code it cannot write, a private block it cannot have): an
// exception of the toolkit, with what was written before left in the target.
template <class IOD> void OneIOD(const DICOMDataObject& dataSet, bool thorough) {
    std::unique_ptr<IOD> iod(IOD::create(dataSet));
    DICOMDataObject target(dataSet.GetEndian());
    try {
        iod->save(target);
    } catch (const ExceptionBase&) {
    }
    (void)iod->toString(0);
    IOD copy(*iod);
    if (!thorough)
        return;
    std::unique_ptr<IOD> again(IOD::create(target));
    *iod = *again;
    (void)copy.toString(1);
}

inline void PresentationStates(const DICOMDataObject& dataSet, bool thorough = true) {
    OneIOD<GrayscaleSoftcopyPresentationStateCompositeIOD>(dataSet, thorough);
    OneIOD<ColorSoftcopyPresentationStateCompositeIOD>(dataSet, thorough);
    OneIOD<PseudoColorSoftcopyPresentationStateCompositeIOD>(dataSet, thorough);
    OneIOD<BasicDirectoryCompositeIOD>(dataSet, thorough);
}

}  // namespace exercise
