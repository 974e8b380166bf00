package com.quorin.renderer.presentation;

/**
 * A colour softcopy presentation state: a presentation-state IOD without lookup tables, with the ICC profile of
 * the colours it shows (null: none known, the standard sRGB profile is saved).
 */
public class ColorPresentationStateIOD extends PresentationStateIOD {
    public byte[] iccProfile;

    public ColorPresentationStateIOD() {}

    public byte[] getICCProfile() { return iccProfile == null ? null : iccProfile.clone(); }
    public void setICCProfile(byte[] profile) { iccProfile = profile == null ? null : profile.clone(); }
}
