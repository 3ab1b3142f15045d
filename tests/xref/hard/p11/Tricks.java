package p11;

import static p11.Consts.*;
import java.util.List;
import java.util.function.Function;

// Names that look like types where the compiler sees variables, fields or constants.
public class Tricks {
    static class Node { static int n; Object hash() { return null; } }
    static class Graph {}
    static class Edge {}

    void arrays(int Node, int Graph, int Edge) {
        boolean[] flags = { Node < Graph, Edge > Node };   // comparisons of the parameters
        int[][] grid = { { Node, Graph }, { Edge } };
        take(() -> { }, Node < Graph, Edge > Node);         // after a lambda's body, still comparisons
    }

    static void take(Runnable r, boolean a, boolean b) {}

    void loops(List<Node> list) {
        for (var Node : list) {
            Node.hash();                                   // the loop variable
        }
        for (Node each : list) {
            each.hash();
        }
        try (java.io.StringReader Graph = new java.io.StringReader("")) {
            Graph.hashCode();                              // the resource
        } catch (IllegalStateException | UnsupportedOperationException Edge) {
            Edge.hashCode();                               // the catch parameter
        }
        Function<Object, Object> f = (Object Node) -> Node.hashCode();
        Object o = list;
        if (o instanceof List<?> Edge) {
            Edge.hashCode();                               // the pattern variable
        }
        if (!(o instanceof Node[] Graph)) {
            return;
        }
        Graph.hashCode();                                  // still the pattern variable
    }

    int constants() {
        return Widget.hashCode() + Tricks.Node.n;          // Consts.Widget, a field imported on demand
    }

    int ternary(boolean b, int Node) {
        return b ? Node < 3 ? 1 : 2 : Node > 4 ? 3 : 4;
    }

    Node typed;                                            // Tricks.Node
    Object qualified = Tricks.this;
    Class<?> array = Node[][].class;
}
