package com.quorin.dicomproxy;

/**
 * One change of an attribute: remove it (policy 0), set it (policy 1), or replace it only when present (any
 * other policy). A private attribute is named by its creator and its element byte within the creator's block.
 */
public class DICOMAttributeModification {
    public static final int REMOVE = 0;
    public static final int SET = 1;
    public static final int REPLACE_IF_PRESENT = 2;

    private final String privateCreatorID;
    private final int group;
    private final int element;
    private final int modificationPolicy;
    private final String newValue;

    public DICOMAttributeModification(int group, int element, int modificationPolicy, String newValue) {
        this(null, group, element, modificationPolicy, newValue);
    }

    public DICOMAttributeModification(String privateCreatorID, int group, int element, int modificationPolicy,
                                      String newValue) {
        this.privateCreatorID = privateCreatorID;
        this.group = group;
        this.element = element;
        this.modificationPolicy = modificationPolicy;
        this.newValue = newValue;
    }

    public String getPrivateCreatorID() { return privateCreatorID; }
    public int getGroup() { return group; }
    public int getElement() { return element; }
    public int getModificationPolicy() { return modificationPolicy; }
    public String getNewValue() { return newValue; }
}
