#pragma once

// A stand-alone class of the renderer's debugging aids; it has no operation in use.
class QNDebug {
public:
    virtual ~QNDebug();
};
