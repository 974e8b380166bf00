package com.quorin.renderer.presentation;

/** The presentation state of a grey-scale image shown through a colour palette. */
public class PseudoColorPresentationState extends PresentationState {}
