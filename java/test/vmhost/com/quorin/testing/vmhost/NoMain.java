package com.quorin.testing.vmhost;

/** A class whose only "main" has the wrong signature, so it cannot be started. */
public final class NoMain {
    private NoMain() {
    }

    public static int main(int argument) {
        return argument;
    }
}
