package p1;

import java.util.ArrayList;
import java.util.List;

// A nested type shadows the package's own type of that name.
public class Graph {
    class Node {
        Node next;          // Graph.Node
    }

    Node first;             // Graph.Node
    p1.Node outer;          // p1.Node, qualified
    List<p1.Node> all = new ArrayList<p1.Node>();

    // A type parameter shadows both.
    <Node> Node pick(Node a) { return a; }

    static class Box<Node> {
        Node content;       // the type variable
    }

    void local() {
        Node before = null;  // Graph.Node: the local class is not declared yet
        class Node {
            int depth;
        }
        Node after = new Node();  // the local class
        after.depth = 1;
        before.next = null;
    }
}
