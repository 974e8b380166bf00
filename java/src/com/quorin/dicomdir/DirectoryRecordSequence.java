package com.quorin.dicomdir;

import java.util.ArrayList;
import java.util.List;

/** The directory records of a {@link DicomDirIOD}, in the order they are written. */
public class DirectoryRecordSequence {
    private final List<DirectoryRecordSequenceItem> items = new ArrayList<>();

    public DirectoryRecordSequence add(DirectoryRecordSequenceItem item) {
        items.add(item);
        return this;
    }

    public int getItemCount() { return items.size(); }

    public DirectoryRecordSequenceItem getDirectoryRecordSequenceItem(int index) { return items.get(index); }
}
