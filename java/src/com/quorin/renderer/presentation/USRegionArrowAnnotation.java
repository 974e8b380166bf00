package com.quorin.renderer.presentation;

/** An arrow measured in an ultrasound region, pointing at its start, with its label. */
public class USRegionArrowAnnotation extends USRegionMeasurement {}
