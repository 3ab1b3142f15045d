package p3;

import p1.*;

// On demand only: p1.Node; the package's own types come first.
public class OnDemand {
    Node n;                 // p1.Node
    Local l;                // p3.Local, the package's own
    Object[] arr = new Node[2];
    Class<?> c = Node.class;
    Class<?> ca = Node[].class;
    java.util.function.IntFunction<Node[]> make = Node[]::new;
    java.util.function.Supplier<Node> get = Node::of;
    Object cast = (Node) null;
}
