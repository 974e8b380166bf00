package com.quorin.testing.burner;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * A progress target of the disc burner that records each report as "message|percent"; it can remove a
 * folder tree when a report with a given message first arrives, as a user clearing a folder during a burn.
 */
public final class ProgressRecorder {
    private final List<String> reports = new ArrayList<>();
    private String removeOn;
    private String removeTree;

    public ProgressRecorder() {}

    public ProgressRecorder(String removeOn, String removeTree) {
        this.removeOn = removeOn;
        this.removeTree = removeTree;
    }

    public void updateProgress(String message, int percent) {
        reports.add(message + "|" + percent);
        if (removeOn != null && removeOn.equals(message)) {
            removeOn = null;
            try (Stream<Path> walk = Files.walk(Paths.get(removeTree))) {
                for (Path path : (Iterable<Path>) walk.sorted(Comparator.reverseOrder())::iterator)
                    Files.delete(path);
            } catch (IOException e) {
                throw new IllegalStateException(e);
            }
        }
    }

    public String[] reports() { return reports.toArray(new String[0]); }
}
