package com.quorin.dicomdir;

/** The viewer's description of a DICOMDIR: its directory records in order. */
public class DicomDirIOD {
    private final DirectoryRecordSequence sequence;

    public DicomDirIOD() { this(new DirectoryRecordSequence()); }

    public DicomDirIOD(DirectoryRecordSequence sequence) { this.sequence = sequence; }

    public DirectoryRecordSequence getDirectoryRecordSequence() { return sequence; }
}
