package com.quorin.pixthaw;

/** A frame the decoding library cannot decode, with the reason. */
public class PixthawException extends Exception {
    private static final long serialVersionUID = 1L;

    public PixthawException(String message) {
        super(message);
    }
}
