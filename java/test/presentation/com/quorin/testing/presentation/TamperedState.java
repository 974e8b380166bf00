package com.quorin.testing.presentation;

import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.IPSOverlayInterface;
import java.util.Arrays;
import java.util.HashMap;
import java.util.Map;

/** A grey-scale state whose element list a test changes: elements replaced, the list cut short, or a throw. */
public class TamperedState extends GrayscalePresentationState {
    private final Map<Integer, Object> replaced = new HashMap<>();
    private int length = 35;
    private boolean failing;

    public TamperedState replace(int index, Object value) {
        replaced.put(index, value);
        return this;
    }

    public TamperedState truncate(int newLength) {
        length = newLength;
        return this;
    }

    public TamperedState fail() {
        failing = true;
        return this;
    }

    @Override
    public Object[] getObjectsForNative(IPSOverlayInterface overlay) {
        if (failing) {
            throw new IllegalStateException("no elements");
        }
        Object[] elements = Arrays.copyOf(super.getObjectsForNative(overlay), length);
        for (Map.Entry<Integer, Object> entry : replaced.entrySet()) {
            if (entry.getKey() < elements.length) {
                elements[entry.getKey()] = entry.getValue();
            }
        }
        return elements;
    }
}
