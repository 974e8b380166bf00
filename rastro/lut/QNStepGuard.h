#pragma once

#include "rastro/base/QNException.h"
#include "rastro/base/QNObject.h"

// How the lookup-table steps meet failures: the body runs; a QNException is logged as the error
// "<prefix>Caught exception <text>." and then passed on (theRethrow) or answered as theFallback; anything
// else is logged as the fatal "<prefix>Caught unhandled exception while <activity>." and passed on.
class QNStepGuard {
public:
    template <class Body, class Result>
    static Result run(const QNObject& theObject, const char* thePrefix, const char* theActivity, bool theRethrow,
                      Result theFallback, Body theBody) {
        try {
            return theBody();
        } catch (const QNException& caught) {
            theObject.logError("%sCaught exception %s.", thePrefix, caught.why());
            if (theRethrow)
                throw;
            return theFallback;
        } catch (...) {
            theObject.logFatal("%sCaught unhandled exception while %s.", thePrefix, theActivity);
            throw;
        }
    }
};
