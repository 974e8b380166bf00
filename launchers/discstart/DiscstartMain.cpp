// Discstart: started from a study disc, it starts the disc's viewer (installing it first when needed) or
// opens the disc's index page. One copy runs per user at a time; it always ends with 0.

#include "launchers/discstart/CDSAutoLauncher.h"
#include "platform/os/MessageSink.h"
#include "platform/os/UserLock.h"

int main() {
    try {
        if (UserLock::take("BrennCDViewer") == UserLock::Outcome::HeldElsewhere) {
            MessageSink::show("Brenn CD Viewer",
                              "An instance of the process is already running, please wait for the process to "
                              "complete or shutdown the existing instance to start this again.",
                              MessageSink::Icon::Warning);
            return 0;
        }
        CDSAutoLauncher launcher;
        launcher.run();
    } catch (...) {
    }
    return 0;
}
