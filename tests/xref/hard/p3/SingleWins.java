package p3;

import p1.*;
import p2.Node;

// A single-type import wins over an on-demand one.
public class SingleWins {
    Node n = new Node();            // p2.Node
    Graph g = new Graph();          // p1.Graph, on demand
    p1.Node other = p1.Node.of();   // p1.Node, fully qualified
    String kind = Node.KIND;        // p2.Node in an expression
    Node.Entry entry;               // p2.Node.Entry
    p2.Node.Entry same;             // each part that names a type
}
