#pragma once

// The renderer's log levels, as the log bridge numbers them.
enum QNRLogType {
    QNR_LOG_INFO = 0,
    QNR_LOG_WARNING = 1,
    QNR_LOG_ERROR = 2,
    QNR_LOG_FATAL = 3,
    QNR_LOG_DEBUG = 4,
};
