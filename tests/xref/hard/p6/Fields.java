package p6;

import p1.Node;

// Variables and fields named like a type win in expressions.
public class Fields {
    Object Node = new Node();       // the type after new; the field's name is no use
    int h = Node.hashCode();        // the field
    Node typed;                     // a type context: p1.Node

    void params(Object Uni) {
        Uni.hashCode();             // the parameter
        Uni other = null;           // the type
    }

    void lambdas(java.util.List<Node> list) {
        list.forEach(Uni -> Uni.hashCode());    // the lambda's parameter
    }

    void labels() {
        Uni:
        for (;;) {
            break Uni;              // a label
        }
    }

    void patterns(Object o) {
        if (o instanceof Node Uni) {
            Uni.hashCode();         // the pattern variable
        }
    }

    void vars() {
        var Uni = new Uni();        // the type after new
        Uni.hashCode();             // the variable
    }
}
