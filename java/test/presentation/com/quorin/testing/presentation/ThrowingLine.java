package com.quorin.testing.presentation;

import com.quorin.renderer.presentation.LineAnnotation;

/** A line whose label cannot be had: its getter throws. */
public class ThrowingLine extends LineAnnotation {
    @Override
    public String getLabel() { throw new IllegalStateException("no label"); }
}
