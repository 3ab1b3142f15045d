package p11;

import java.util.Map;
import java.util.function.BiFunction;

// Declarators after type arguments with commas: every name is a field or parameter.
public class Declarators {
    static class Node { static int n; }
    static class Graph {}

    Object first = new java.util.HashMap<String, Node>(), Node;    // a second field, Node
    int a = Node.hashCode();                                       // that field
    BiFunction<Graph, Node, Graph> f = new BiFunction<Graph, Node, Graph>() {
        public Graph apply(Graph g, Node n) { return g; }
    };

    void params(Map<String, Integer> m, Object Graph) {
        Graph.hashCode();                                          // the second parameter
    }
}
