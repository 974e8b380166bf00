package com.quorin.renderer.presentation;

/** A font the renderer draws annotation texts with: face name, cell height and weight. */
public class NativeFont {
    public String fontName;
    public int fontSize;
    public int fontStyleValue;

    public NativeFont(String fontName, int fontSize, int fontStyleValue) {
        this.fontName = fontName;
        this.fontSize = fontSize;
        this.fontStyleValue = fontStyleValue;
    }

    public String getFontName() { return fontName; }
    public int getFontSize() { return fontSize; }
    public int getFontStyleValue() { return fontStyleValue; }
}
