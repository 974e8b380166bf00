package com.quorin.renderer.presentation;

/** The presentation state of a grey-scale image; it also names the fonts the renderer draws annotation texts in. */
public class GrayscalePresentationState extends PresentationState {
    /** Null keeps the renderer's own ("Arial", 23, weight 400). */
    public static NativeFont spineLabelFont;
    /** Null keeps the renderer's own ("Arial", 16, weight 600). */
    public static NativeFont annotationFont;

    public static NativeFont getSpineLabelFont() { return spineLabelFont; }
    public static NativeFont getAnnotationFont() { return annotationFont; }
}
