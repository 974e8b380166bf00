package com.quorin.renderer.presentation;

/** A colour softcopy presentation state: a presentation-state IOD without lookup tables. */
public class ColorPresentationStateIOD extends PresentationStateIOD {
    public ColorPresentationStateIOD() {}
}
