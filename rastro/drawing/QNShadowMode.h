#pragma once

// The process-wide annotation shadow switch, set from every presentation state the viewer hands over and
// read while annotations are collected and while texts are drawn. Off until first set. Any thread may read
// or set it.
class QNShadowMode {
public:
    static bool isOn();
    static void set(bool theOn);
};
