package com.quorin.renderer;

/** A failure of the native renderer, with the renderer's message ("Rastro::getBufferRenderer ..."). */
public class RendererException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public RendererException(String message) {
        super(message);
    }
}
