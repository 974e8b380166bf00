package com.quorin.testing.vmhost;

/** A main method that fails with an exception. */
public final class ThrowingMain {
    private ThrowingMain() {
    }

    public static void main(String[] args) {
        throw new IllegalStateException("ThrowingMain fails on purpose");
    }
}
