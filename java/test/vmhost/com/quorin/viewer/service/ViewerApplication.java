package com.quorin.viewer.service;

import com.quorin.testing.vmhost.RecordingMain;

/** The viewer's main class in the launcher's test viewer: it records how it was started. */
public final class ViewerApplication {
    private ViewerApplication() {
    }

    public static void main(String[] args) {
        RecordingMain.main(args);
    }
}
