package p7;

// p7's own Entry, hidden by the JDK's Map.Entry inside subclasses of HashMap.
public class Entry {
    public static int x;
}
