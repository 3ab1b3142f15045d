package p10;

// The order of javac's findType within one class: its own member type, then its type
// parameter, then an inherited member type; a method's type parameter and a local class
// come before the class's members.
public class Order {
    static class Base {
        static class T {}
        static class U {}
    }

    static class Own<T> {
        static class T { int own; }
        T t;                                // Own.T: declared here, it wins
        int x = t.own;
    }

    static class Inherits<U> extends Base {
        U u;                                // the type variable: Base.U is only inherited
        T t;                                // Base.T
    }

    static class Member {
        static class V {}
        <V> V generic(V v) { return v; }    // the method's type variable
        void local() {
            class V {}
            V v = new V();                  // the local class
        }
        V member;                           // Member.V
    }

    record Pair(Part left, Part right) {    // Pair.Part: components see the members
        record Part() {}
    }
}
