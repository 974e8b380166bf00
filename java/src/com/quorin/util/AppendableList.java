package com.quorin.util;

import java.util.ArrayList;

/** A list the native code fills through {@link #append(Object)}. */
public class AppendableList<E> extends ArrayList<E> {
    private static final long serialVersionUID = 1L;

    public void append(E element) {
        add(element);
    }
}
