package com.quorin.renderer.presentation;

/** The presentation state of a colour image. */
public class ColorPresentationState extends PresentationState {}
