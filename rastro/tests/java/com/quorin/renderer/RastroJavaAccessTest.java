package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.nativelogger.NativeLogger;
import com.quorin.renderer.presentation.Binocular;
import com.quorin.renderer.presentation.HotLight;
import com.quorin.renderer.presentation.IPSOverlayInterface;
import com.quorin.renderer.presentation.LineAnnotation;
import com.quorin.renderer.presentation.MagnifyGlass;
import java.awt.Point;
import java.awt.Rectangle;
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * The renderer's access to the viewer's Java objects, called from Java through natives (under -Xcheck:jni): the
 * identifier cache, getters by name whose Java errors are thrown when the native returns, texts both ways, and
 * the mask glasses.
 */
class RastroJavaAccessTest {
    /** Moves by (100, 50) and doubles. */
    private static final IPSOverlayInterface OVERLAY = new IPSOverlayInterface() {
        @Override
        public Point toDisplay(Point p) {
            return new Point(p.x * 2 + 100, p.y * 2 + 50);
        }

        @Override
        public Rectangle toDisplay(Rectangle r) {
            return new Rectangle(r.x * 2 + 100, r.y * 2 + 50, r.width * 2, r.height * 2);
        }
    };

    /** A Java object with a getter that throws and a text setter. */
    static final class Target {
        String value;
        int calls;

        public int getValue() {
            throw new IllegalStateException("no value");
        }

        public void setValue(String text) {
            value = text;
            ++calls;
        }
    }

    @BeforeAll
    static void fillTheCache() {
        // 149 members of 18 classes and the 4 classes held without members.
        assertEquals(153, RastroProbe.cacheJavaIDs());
    }

    @BeforeEach
    void forgetEarlierLines() {
        NativeLogger.take();
    }

    @Test
    void fillingTheCacheAgainFillsTheSameSlotsQuietly() {
        assertEquals(153, RastroProbe.cacheJavaIDs());
        assertEquals(List.of(), NativeLogger.take());
    }

    @Test
    void aGetterJavaLacksOrThatThrowsRaisesItsErrorWhenTheNativeReturns() {
        LineAnnotation line = new LineAnnotation();
        line.thickness = 3;
        assertEquals(3, RastroProbe.callIntMethod(line, "getThickness"));
        NoSuchMethodError missing = assertThrows(NoSuchMethodError.class, () -> RastroProbe.callIntMethod(line, "getLength"));
        assertTrue(missing.getMessage().contains("getLength"), missing.getMessage());
        assertThrows(NoSuchMethodError.class, () -> RastroProbe.callIntMethod(line, "isHighlight"), "no int getter");
        IllegalStateException thrown = assertThrows(IllegalStateException.class,
                                                    () -> RastroProbe.callIntMethod(new Target(), "getValue"));
        assertEquals("no value", thrown.getMessage());
        assertEquals(0, RastroProbe.callIntMethod(null, "getThickness"));
    }

    private static byte[] modifiedUtf8(String text) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        new DataOutputStream(bytes).writeUTF(text);
        byte[] withLength = bytes.toByteArray();
        return Arrays.copyOfRange(withLength, 2, withLength.length);
    }

    @Test
    void javaTextsBecomeTheirModifiedUtf8Bytes() throws IOException {
        for (String text : new String[] {"", "plain", "Gr\u00f6\u00dfe 37\u00b0", "a\0b", "\uD83D\uDE00", "\uD800 alone"}) {
            assertArrayEquals(modifiedUtf8(text), RastroProbe.textBytes(text), text);
        }
        assertArrayEquals(new byte[0], RastroProbe.textBytes(42));
        assertArrayEquals(new byte[0], RastroProbe.textBytes(null));
    }

    @Test
    void textsHandedToJavaAreUtf8OrElseLatin1UpToTheirFirstNul() {
        Object[][] cases = {
            {"Gr\u00f6\u00dfe".getBytes(StandardCharsets.UTF_8), "Gr\u00f6\u00dfe"},
            {"Gr\u00f6\u00dfe".getBytes(StandardCharsets.ISO_8859_1), "Gr\u00f6\u00dfe"},
            {"1.2.840\0tail".getBytes(StandardCharsets.US_ASCII), "1.2.840"},
            {"\uD83D\uDE00".getBytes(StandardCharsets.UTF_8), "\uD83D\uDE00"},
            {new byte[0], ""},
        };
        for (Object[] c : cases) {
            Target target = new Target();
            RastroProbe.callStringSetter(target, "setValue", (byte[]) c[0]);
            assertEquals(c[1], target.value);
            assertEquals(1, target.calls);
        }
        assertThrows(NoSuchMethodError.class, () -> RastroProbe.callStringSetter(new Target(), "setMissing", new byte[0]));
    }

    @Test
    void theGlassesAreReadWithTheAreasTheOverlayGives() {
        MagnifyGlass magnifier = new MagnifyGlass();
        magnifier.typeValue = 0;
        magnifier.area = new Rectangle(30, 40, 64, 48);
        magnifier.zoomFactor = 1.5;
        HotLight hotLight = new HotLight();
        hotLight.maskShapeValue = 0;
        hotLight.maskArea = new Rectangle(-5, 10, 40, 20);
        hotLight.maskWindow = 400;
        hotLight.maskLevel = 40;
        Binocular binocular = new Binocular();
        binocular.maskArea = new Rectangle(10, 20, 30, 40);
        assertEquals("magnifier XOffset = 160 YOffset = 130 Size = 128 ZoomFactor = 1.500000 Type = 0 "
                         + "BoundingRect(left = 160, top = 130, right = 288 bottom = 226 invert 0 interpolation 2\n"
                         + "hotlight shape 0 mask (90,70,170,110) image (-5,10,35,30) window 400 level 40\n"
                         + "binocular shape 1 mask (120,90,180,170)",
                     RastroProbe.describeGlasses(magnifier, hotLight, binocular, OVERLAY));
        assertEquals(List.of(), NativeLogger.take());
    }

    @Test
    void objectsOfOtherClassesAreNotReadAsGlasses() {
        assertEquals("none\nnone\nnone", RastroProbe.describeGlasses(new Binocular(), new MagnifyGlass(), "glass", OVERLAY));
        List<NativeLogger.Line> lines = NativeLogger.take();
        assertEquals(List.of("QNMagnifyProcessor::getMagnifyGlass : Invalid Argument theMagnifyGlass is no MagnifyGlass",
                             "QNHotlight::getMaskGlass : Invalid Argument theHotlight is no HotLight",
                             "QNBinocular::getMaskGlass : Invalid Argument theBinocular is no Binocular"),
                     lines.stream().map(NativeLogger.Line::text).toList());
        assertEquals("none\nnone\nnone", RastroProbe.describeGlasses(null, null, null, null));
    }
}
