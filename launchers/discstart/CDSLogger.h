#pragma once

// The launcher's log: it is handed notes on what happened and keeps none of them.
class CDSLogger {
public:
    virtual ~CDSLogger() = default;
    static CDSLogger& instance();
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
