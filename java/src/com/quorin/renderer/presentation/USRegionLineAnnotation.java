package com.quorin.renderer.presentation;

/** A line measured in an ultrasound region, with ticks at its ends and its label. */
public class USRegionLineAnnotation extends USRegionMeasurement {}
