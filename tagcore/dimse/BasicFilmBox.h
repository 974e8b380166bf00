/*
 * Adds nothing to StandardFilm except the SOP class UID given by uGetUID.
 */
#pragma once

#include "tagcore/dimse/StandardFilm.h"
#include "tagcore/foundation/TagcoreApi.h"

// The SOP class "1.2.840.10008.5.1.1.2".
class TAGCORE_API BasicFilmBox : public StandardFilm {
public:
    int uGetUID(UID& uid) const override;
};
