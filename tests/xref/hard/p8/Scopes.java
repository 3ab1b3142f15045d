package p8;

import p1.Node;

// A nested type shadows a single-type import; a private member type is not inherited.
public class Scopes {
    static class Node {}
    Node mine;                          // Scopes.Node, not p1.Node

    static class Base {
        private static class Hidden {}
        static class Shared {}
        Hidden own;                     // Base.Hidden
    }

    static class Sub extends Base {
        Hidden h;                       // p8.Hidden: Base.Hidden is private
        Shared s;                       // Base.Shared
    }

    static class A {}
    static class B extends A {}         // the supertype is the enclosing class's member
    static class C<T> {
        class T2 {}
        T t;                            // the type variable
    }
}
