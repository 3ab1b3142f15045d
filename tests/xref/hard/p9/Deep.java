package p9;

import java.util.Map;

// Member types reached through a subclass, an interface, the JDK.
public class Deep {
    static class Base {
        static class Inner {
            static int n;
        }
    }

    static class Sub extends Base {}

    int viaSub = Sub.Inner.n;               // Base.Inner through Sub

    interface Shapes {
        class Circle {}
    }

    static class Impl implements Shapes {
        Circle c;                           // Shapes.Circle
    }

    abstract static class MyMap<K, V> implements Map<K, V> {
        Entry<K, V> e;                      // Map.Entry: no link
    }

    interface Greeter {
        default String greet() { return "hi"; }
    }

    static class Polite implements Greeter {
        public String greet() { return Greeter.super.greet(); }
    }
}
