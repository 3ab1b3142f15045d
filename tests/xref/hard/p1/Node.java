package p1;

/** The top-level Node of p1; p2 has another. */
public class Node {
    public static Node of() { return new Node(); }
    public int weight;
}
