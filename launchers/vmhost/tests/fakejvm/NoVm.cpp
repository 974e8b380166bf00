// A shared library that is not a Java VM: it exports none of the invocation interface.
extern "C" __attribute__((visibility("default"))) int vmhostNotAVirtualMachine() {
    return 0;
}
