package com.quorin.dicomdir;

/** A failure of the disc burner, with the native library's message. */
public class BurnerException extends Exception {
    private static final long serialVersionUID = 1L;

    public BurnerException(String message) {
        super(message);
    }
}
