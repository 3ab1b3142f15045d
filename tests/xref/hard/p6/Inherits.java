package p6;

// A field inherited from a superclass, or from an interface, wins over a type too.
public class Inherits {
    static class Base {
        protected Object Uni;
        static class Inner {
            static int n;
        }
    }

    interface Constants {
        Object Fields = null;
    }

    static class Sub extends Base implements Constants {
        int a = Uni.hashCode();         // the inherited field
        int b = Fields.hashCode();      // the interface's constant
        Inner inner;                    // Base.Inner, inherited
        int c = Inner.n;                // Base.Inner in an expression
        Uni typed;                      // p6.Uni
    }

    static class Anonymous {
        Object make() {
            return new Base() {
                Inner kept;             // Base.Inner, inherited by the anonymous class
                int d = Uni.hashCode(); // the inherited field
            };
        }
    }
}
