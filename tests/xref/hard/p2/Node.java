package p2;

// The same simple name as p1.Node, in another package.
public class Node {
    public static final String KIND = "p2";
    public static class Entry {}
}
